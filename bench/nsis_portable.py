"""The peer contender: an NSIS "portable application" executable that carries the same
files, extracts them to a fresh temporary folder, runs a trivial program from there, waits
for it and deletes the folder, silently and without elevation."""
import os
import subprocess

# SetCompressor lines for the two variants; NSIS's other settings stay at its defaults
# (solid LZMA with its 8 MiB dictionary, CRC check of the executable on start).
COMPRESSORS = {
    "lzma_solid": "SetCompressor /SOLID lzma",
    "zlib": "SetCompressor zlib",
}

SCRIPT = """\
Unicode true
Target amd64-unicode
{compressor}
Name "Korvel benchmark peer"
OutFile "{output}"
RequestExecutionLevel user
SilentInstall silent
AutoCloseWindow true
ShowInstDetails nevershow
XPStyle off

Section
  ; A fresh folder: GetTempFileName makes a unique file, which becomes the folder.
  GetTempFileName $0
  Delete $0
  CreateDirectory $0
  SetOutPath $0
  File /r "{application}/*"
  File "/oname=$0\\{program_name}" "{program}"
  ExecWait '"$0\\{program_name}"' $1
  SetOutPath $TEMP
  RMDir /r $0
SectionEnd
"""


def build_nsis_portable(variant, application_folder, program, output, script_folder):
    """Writes the script for `variant` and runs makensis; returns the script's path."""
    os.makedirs(script_folder, exist_ok=True)
    script_path = os.path.join(script_folder, f"portable_{variant}.nsi")
    with open(script_path, "w") as script:
        script.write(SCRIPT.format(compressor=COMPRESSORS[variant], output=output,
                                   application=application_folder, program=program,
                                   program_name=os.path.basename(program)))
    subprocess.run(["makensis", "-V2", "-NOCD", script_path], check=True, stdout=subprocess.DEVNULL)
    return script_path
