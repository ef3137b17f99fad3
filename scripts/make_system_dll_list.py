#!/usr/bin/env python3
"""Writes packer/data/windows_system_dlls.txt from the installed packages: the DLLs of wine's
x86-64 folder, the DLLs that mingw-w64's import libraries name, and the documented ones of
packer/data/documented_system_dlls.txt, less what a stock Windows does not have in System32.

    make_system_dll_list.py [OUTPUT]   (default: the file in the source tree)
"""
import concurrent.futures
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIST = os.path.join(ROOT, "packer", "data", "windows_system_dlls.txt")
DOCUMENTED = os.path.join(ROOT, "packer", "data", "documented_system_dlls.txt")
WINE_FOLDER = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows"
MINGW_LIBRARIES = "/usr/x86_64-w64-mingw32/lib"
DLLTOOL = "x86_64-w64-mingw32-dlltool"

LOADABLE = re.compile(r"^.+\.(dll|drv|ocx|ax|acm|cpl)$")
API_SET = re.compile(r"^(api|ext)-ms-win-")  # taken as system DLLs without a list
NOT_IN_SYSTEM32 = re.compile(
    r"^(wine.*|zlib1\.dll"  # wine's own
    r"|atl(80|90|100|110)\.dll|concrt140\.dll|msvcm.*|msvcp(70|71|80|90|100|110|120|140).*"
    r"|msvcr(70|71|80|90|100|110|120).*|msvcrtd\.dll|msvcrt20\.dll|crtdll\.dll|vcomp.*|vcruntime140.*"
    r"|d3dx(9|10|11)_.*|d3dcompiler(_3\d|_4[0-6])?\.dll|d3dcsxd?_\d+\.dll|xinput1_[123]\.dll"
    r"|xaudio2_[0-7]\.dll|x3daudiod?1_.*|xapofxd?1_.*|xactengine.*"
    r"|vulkan-1\.dll|opencl\.dll|wintab32\.dll|twain_32\.dll|capi2032\.dll|ctapi32\.dll|wnaspi32\.dll"
    r"|wpcap\.dll|unicows\.dll|mscorwks\.dll|dx8vb\.dll|msxml4\.dll|d3drm\.dll|wing32\.dll"
    r"|libwinpthread-1\.dll|msoledbsql\.dll|hgfs\.dll|vmx_mode\.dll)$")

HEADER = """\
# The DLLs that a stock 64-bit Windows 10 has in System32, one lower-case name a line: what
# korvel-pack takes as found by the loader when the main program or a DLL of the payload imports
# it, so that it need not be in the application folder (API-set names, api-ms-win-* and
# ext-ms-win-*, count as system DLLs without being listed). Lines starting with '#' and empty
# lines are ignored. Both packers compile this file in, so they decide alike.
#
# Made by scripts/make_system_dll_list.py from the installed packages; run it again to remake it.
# It joins, in lower case and keeping the loadable kinds (.dll, .drv, .ocx, .ax, .acm, .cpl):
#   - the x86-64 PE DLLs that Debian's wine installs in /usr/lib/x86_64-linux-gnu/wine/x86_64-windows;
#   - the DLLs that the import libraries of Debian's mingw-w64-x86-64-dev name (each lib*.a in
#     /usr/x86_64-w64-mingw32/lib, as x86_64-w64-mingw32-dlltool --identify reads it);
#   - packer/data/documented_system_dlls.txt: DLLs that neither has, each with the function whose
#     documentation names it;
# leaving out what a stock Windows does not have in System32:
#   - wine's own: wine*.dll, wine*.drv, zlib1.dll;
#   - the Visual C++ runtimes that applications install themselves: atl80-atl110, concrt140,
#     msvcm*, msvcp70-msvcp140*, msvcr70-msvcr120*, msvcrtd, msvcrt20, crtdll, vcomp*,
#     vcruntime140*;
#   - the DirectX SDK's redistributable runtime: d3dx9_*, d3dx10_*, d3dx11_*, d3dcompiler and
#     d3dcompiler_33-46, d3dcsx*, xinput1_1-1_3, xaudio2_0-2_7, x3daudio1_*, xapofx1_* (and their
#     debug builds), xactengine*;
#   - what drivers or other products bring, or older Windows had: vulkan-1, opencl, wintab32,
#     twain_32 (in the Windows folder, where the loader does not look), capi2032, ctapi32,
#     wnaspi32, wpcap, unicows, mscorwks, dx8vb, msxml4, d3drm, wing32, msoledbsql (SQL Server's
#     OLE DB driver), hgfs and vmx_mode (a virtual machine's guest tools), libwinpthread-1
#     (mingw-w64's own runtime, which a program carries);
#   - kernel-mode modules (*.sys, ntoskrnl.exe) and programs, which are not of a loadable kind.
# Checked against the imports of the programs that the tests and the benchmark pack
# (tests/dlls/check_system_dlls.py): every DLL they import that is not listed is one of those.
# A name that is missing here is refused by a pack; --assume-system NAME accepts it for one pack.
"""


def wine_dlls():
    return {name.lower() for name in os.listdir(WINE_FOLDER)}


def import_library_dlls(library):
    """The DLL names that one archive's import members name; none for an archive of code."""
    result = subprocess.run([DLLTOOL, "--identify", library], capture_output=True, text=True)
    return result.stdout.split() if result.returncode == 0 else []


def mingw_dlls():
    libraries = [os.path.join(MINGW_LIBRARIES, name) for name in sorted(os.listdir(MINGW_LIBRARIES))
                 if name.startswith("lib") and name.endswith(".a")]
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        return {name.lower() for names in pool.map(import_library_dlls, libraries) for name in names}


def documented_dlls():
    with open(DOCUMENTED, encoding="utf-8") as facts:
        return {line.split()[0] for line in facts if line.strip() and not line.startswith("#")}


def in_system32(name):
    return bool(LOADABLE.match(name)) and not API_SET.match(name) and not NOT_IN_SYSTEM32.match(name)


def system_dll_names(mingw=None):
    every = wine_dlls() | (mingw_dlls() if mingw is None else mingw) | documented_dlls()
    return sorted(name for name in every if in_system32(name))


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else LIST
    with open(output, "w", encoding="utf-8", newline="\n") as listing:
        listing.write(HEADER + "".join(name + "\n" for name in system_dll_names()))


if __name__ == "__main__":
    main()
