"""The applications the benchmark packs, made afresh from files already on the machine.

The reference application is about 120 real Windows PE files (the DLLs and EXEs that wine
installs), about 84 MB, spread over subfolders up to three levels deep, plus one empty
file and the main library. The choice depends only on the file names and sizes in wine's
folder, so the same wine package gives the same application every time.
"""
import os
import shutil
from dataclasses import dataclass

WINE_PE_FOLDER = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows"
MAIN_LIBRARY = "app_main.dll"
EMPTY_FILE = "share\\data\\empty.dat"
PE_FILE_COUNT = 120
# Every fifth file in name order from the second on, none over 4.5 MiB: a spread of sizes
# and kinds rather than the alphabet's first letters, about 84 MB in all.
STRIDE = 5
STRIDE_OFFSET = 1
LARGEST_FILE = 4.5 * 2**20
# Folders the PE files go to in turn: the top, and up to three levels below it.
FOLDERS = ["", "bin", "lib", "lib\\plugins", "lib\\plugins\\codecs", "", "share\\locale", "bin\\tools\\extra"]


@dataclass
class Application:
    folder: str
    entries: list  # names relative to the folder, with backslashes, main library first
    total_bytes: int

    def describe(self):
        depths = [name.count("\\") for name in self.entries]
        empty = sum(1 for name in self.entries if os.path.getsize(self.path_of(name)) == 0)
        files = f"{len(self.entries)} file{'s' if len(self.entries) != 1 else ''}"
        return (f"{files}, {self.total_bytes:,} bytes, {empty} empty, "
                f"subfolders up to {max(depths)} levels deep")

    def path_of(self, name):
        return os.path.join(self.folder, *name.split("\\"))


def choose_pe_files(source_folder=WINE_PE_FOLDER):
    """Names of the chosen PE files, in the order they are placed."""
    names = sorted(n for n in os.listdir(source_folder) if n.lower().endswith((".dll", ".exe")))
    candidates = [n for n in names[STRIDE_OFFSET::STRIDE]
                  if os.path.getsize(os.path.join(source_folder, n)) <= LARGEST_FILE]
    return candidates[:PE_FILE_COUNT]


def _fresh_folder(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)


def _place(application_folder, name, source):
    target = os.path.join(application_folder, *name.split("\\"))
    os.makedirs(os.path.dirname(target), exist_ok=True)
    if source is None:
        open(target, "wb").close()
    else:
        shutil.copyfile(source, target)


def make_reference_application(folder, main_library_file, source_folder=WINE_PE_FOLDER):
    _fresh_folder(folder)
    entries = [MAIN_LIBRARY]
    _place(folder, MAIN_LIBRARY, main_library_file)
    for index, file_name in enumerate(choose_pe_files(source_folder)):
        subfolder = FOLDERS[index % len(FOLDERS)]
        name = f"{subfolder}\\{file_name}" if subfolder else file_name
        _place(folder, name, os.path.join(source_folder, file_name))
        entries.append(name)
    _place(folder, EMPTY_FILE, None)
    entries.append(EMPTY_FILE)
    return _summarise(folder, entries)


def make_near_empty_application(folder, main_library_file):
    _fresh_folder(folder)
    _place(folder, MAIN_LIBRARY, main_library_file)
    return _summarise(folder, [MAIN_LIBRARY])


def _summarise(folder, entries):
    total = sum(os.path.getsize(os.path.join(folder, *name.split("\\"))) for name in entries)
    return Application(folder, entries, total)


def payload_stream_size(application):
    """Bytes of the decompressed stream: per entry a UTF-16 name, its terminator and a
    64-bit size, then the content; one terminator at the end."""
    names = sum(2 * (len(name) + 1) + 8 for name in application.entries)
    return names + application.total_bytes + 2
