#!/usr/bin/env python3
"""The system DLL list against what it is made from: it is what scripts/make_system_dll_list.py
makes from the installed packages now; every DLL that an import library of mingw-w64 names is in
it unless it is a redistributable or no DLL at all; the Windows DLLs that wine lacks and real
programs import are in it, and the redistributables that programs carry are not.

    check_system_dll_sources.py WORK_DIR
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import make_system_dll_list as made  # noqa: E402

# In System32 of every 64-bit Windows 10; wine 8 has none of them.
WINDOWS_ONLY = ["bcryptprimitives.dll", "cryptbase.dll", "profapi.dll", "dbgcore.dll", "wldp.dll", "ntmarta.dll",
                "devobj.dll", "umpdc.dll", "coremessaging.dll", "textinputframework.dll", "dxcore.dll",
                "edputil.dll", "ws2help.dll"]
# What a program carries itself, though mingw-w64 has import libraries for it.
CARRIED = ["libwinpthread-1.dll", "msvcr120.dll", "msvcr90d.dll", "vcruntime140_app.dll", "msvcp120_app.dll",
           "d3dx9_43.dll", "d3dcompiler.dll", "d3dcompiler_43.dll", "xinput1_3.dll", "x3daudiod1_7.dll",
           "msoledbsql.dll"]
# Windows' own, though their names look like the redistributables'.
NOT_CARRIED = ["d3dcompiler_47.dll", "xinput1_4.dll", "xinput9_1_0.dll", "msvcrt.dll", "msvcp60.dll", "atl.dll",
               "ucrtbase.dll", "winspool.drv", "hhctrl.ocx"]


def listed_names(path):
    with open(path, encoding="utf-8") as listing:
        return [line.rstrip("\n") for line in listing if line.strip() and not line.startswith("#")]


def main():
    work = sys.argv[1]
    os.makedirs(work, exist_ok=True)
    remade = os.path.join(work, "windows_system_dlls.txt")
    sys.argv = [sys.argv[0], remade]
    made.main()
    failures = []
    with open(made.LIST, encoding="utf-8") as committed, open(remade, encoding="utf-8") as fresh:
        if committed.read() != fresh.read():
            failures.append(f"{made.LIST} is not what scripts/make_system_dll_list.py makes from the installed "
                            f"packages now (compare {remade}): run the script and commit the result")
    listed = listed_names(made.LIST)
    if listed != sorted(set(listed)):
        failures.append("the list is not sorted, or names a DLL twice")
    names = set(listed)
    mingw = made.mingw_dlls()
    if len(mingw) < 800:
        failures.append(f"only {len(mingw)} DLL names read from mingw-w64's import libraries")
    for name in sorted(mingw):
        api_set = name.startswith(("api-ms-win-", "ext-ms-win-"))
        if name not in names and not api_set and made.in_system32(name):
            failures.append(f"{name}, named by a mingw-w64 import library, is not listed")
    failures += [f"{name} is not listed" for name in WINDOWS_ONLY + NOT_CARRIED if name not in names]
    failures += [f"{name} is listed" for name in CARRIED if name in names]
    failures += [f"{name} is listed, an API set" for name in names if name.startswith(("api-ms-", "ext-ms-"))]
    if failures:
        sys.exit("FAILED:\n  " + "\n  ".join(failures))
    print(f"{len(names)} system DLLs, {len(mingw)} names from mingw-w64's import libraries: all accounted for")


if __name__ == "__main__":
    main()
