#!/usr/bin/env python3
"""The system DLL list against real programs: the wine PE files of the benchmark's reference
application (bench/reference_app.py, about 120 DLLs and EXEs), each in a folder of its own so that
no import can resolve to another file of the payload, packed with a fixture main library; the
imports that --list shows as missing must all be DLLs that no stock Windows has in System32:
wine's own, the redistributable Visual C++ and DirectX SDK runtimes, and kernel-mode modules. A
real Windows DLL shown as missing would make korvel-pack refuse a pack that runs.

    check_system_dlls.py KORVEL_PACK MAIN_LIBRARY WORK_DIR
"""
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
import reference_app  # noqa: E402

NOT_WINDOWS = re.compile(
    r"^(wine.*|zlib1\.dll"  # wine's own
    r"|(msvcp|msvcr)\d+.*|vcruntime\d+.*|concrt\d+\.dll|vcomp\d*\.dll|atl\d+\.dll|msvcm\d+\.dll"  # Visual C++
    r"|d3dx(9|10|11)_\d+\.dll|d3dcompiler_(3\d|4[0-6])\.dll|xinput1_[123]\.dll|xaudio2_[0-7]\.dll"
    r"|x3daudio1_\d\.dll|xapofx1_\d\.dll|xactengine\d_\d\.dll"  # the DirectX SDK's
    r"|.*\.sys|ntoskrnl\.exe)$")  # kernel mode
IMPORT_LINE = re.compile(r"^  (.+): (.+?)(?: \(delay-loaded\))?, (payload|system|missing)$")


def main():
    pack, main_library, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    reference = reference_app.make_reference_application(os.path.join(work, "reference"), main_library)
    pe_files = [name for name in reference.entries[1:] if name.lower().endswith((".dll", ".exe"))]
    application = os.path.join(work, "application")
    os.makedirs(application)
    main_name = os.path.basename(main_library)
    shutil.copyfile(main_library, os.path.join(application, main_name))
    for index, name in enumerate(pe_files):
        folder = os.path.join(application, f"f{index:03d}")
        os.makedirs(folder)
        shutil.copyfile(reference.path_of(name), os.path.join(folder, name.split("\\")[-1]))
    executable = os.path.join(work, "application.exe")
    subprocess.run([pack, "--input", application, "--main", main_name, "--output", executable, "--level", "1"],
                   check=True)
    listing = subprocess.run([pack, "--list", executable], check=True, capture_output=True, text=True).stdout

    imports, unexplained, not_windows = 0, [], set()
    for line in listing[listing.index("imports "):].splitlines()[1:]:
        if line.startswith("missing: "):  # the legend after the imports
            continue
        match = IMPORT_LINE.match(line)
        if line.endswith(": no imports"):
            continue
        if not match:
            unexplained.append(f"a line that is no import: {line}")
            continue
        importer, dll, origin = match.groups()
        imports += 1
        if origin == "payload":
            unexplained.append(f"{importer} finds {dll} beside it, which no file of the payload is")
        elif origin == "missing" and not NOT_WINDOWS.match(dll.lower()):
            unexplained.append(f"{importer} imports {dll}, a Windows DLL that the list lacks")
        elif origin == "missing":
            not_windows.add(dll.lower())
    if unexplained or imports < len(pe_files):
        sys.exit("FAILED:\n  " + "\n  ".join(unexplained or [f"only {imports} imports listed"]))
    print(f"{len(pe_files)} PE files of the benchmark, {imports} imports: all of Windows' own found, "
          f"missing only {len(not_windows)} that Windows does not have ({', '.join(sorted(not_windows))})")


if __name__ == "__main__":
    main()
