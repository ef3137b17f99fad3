"""The applications the benchmark packs, made afresh from files already on the machine.

The reference application is about 120 real Windows PE files (the DLLs and EXEs that wine
installs), about 84 MB, spread over subfolders up to three levels deep, plus one empty
file and the main library. The choice depends only on the file names and sizes in wine's
folder, so the same wine package gives the same application every time.

Two more show how the cost grows: many small files (the reference's own bytes cut into
10,000 slices of about 1-16 KiB in 100 folders, so that only the number of files differs
from the reference) and a large one (about 400 MB from several distinct sets of real files
that the bootstrap installs: mingw-w64's headers, its libraries, GCC's mingw-w64 files and
wine's PE files that the reference does not hold).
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


# Many small files: 100 folders, two levels deep, the same number of files in each.
SMALL_FILE_COUNT = 10_000
SMALL_FOLDER_GROUPS = 10
SMALL_FOLDERS_PER_GROUP = 10
SMALL_FILE_MINIMUM = 1024


def _slice_sizes(count, total, seed=0x4B4F5256):
    """`count` sizes that add up to `total`, spread evenly around total / count from about
    1 KiB up; a fixed xorshift generator, so every run cuts the same slices."""
    mean = total / count
    low = min(SMALL_FILE_MINIMUM, mean)
    state = seed
    drawn = []
    for _ in range(count):
        state ^= (state << 13) & 0xFFFFFFFF
        state ^= state >> 17
        state ^= (state << 5) & 0xFFFFFFFF
        drawn.append(low + (state / 0xFFFFFFFF) * 2 * (mean - low))
    # Cut points proportional to the drawn sizes, so the slices cover `total` exactly.
    scale = total / sum(drawn)
    cuts, running = [0], 0.0
    for size in drawn:
        running += size * scale
        cuts.append(min(total, round(running)))
    cuts[-1] = total
    return [b - a for a, b in zip(cuts, cuts[1:])]


def make_many_small_files_application(folder, main_library_file, source, count=SMALL_FILE_COUNT, share=1.0):
    """The bytes of `source`'s entries (all but its main library), in entry order, cut into
    `count` consecutive slices (`share` of them, for a quicker check of the harness)."""
    _fresh_folder(folder)
    entries = [MAIN_LIBRARY]
    _place(folder, MAIN_LIBRARY, main_library_file)
    pool = b"".join(_read(source.path_of(name)) for name in source.entries[1:])
    pool = pool[:int(len(pool) * share)]
    folders = SMALL_FOLDER_GROUPS * SMALL_FOLDERS_PER_GROUP
    per_folder = -(-count // folders)
    offset = 0
    for index, size in enumerate(_slice_sizes(count, len(pool))):
        group, subfolder = divmod(index // per_folder, SMALL_FOLDERS_PER_GROUP)
        name = f"group{group:02d}\\part{subfolder:02d}\\slice{index:05d}.bin"
        target = os.path.join(folder, *name.split("\\"))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as slice_file:
            slice_file.write(pool[offset:offset + size])
        offset += size
        entries.append(name)
    return _summarise(folder, entries)


# The large application: each set in turn, every regular file from 64 KiB to 16 MiB in name
# order (the smallest add files rather than megabytes, the largest are GCC's compilers,
# which share much of their code), until the total reaches the target. The last set, wine's
# PE files, leaves out those of the reference.
LARGE_TOTAL_BYTES = 400_000_000
LARGE_SMALLEST_FILE = 64 * 1024
LARGE_LARGEST_FILE = 16 * 2**20
LARGE_SETS = [  # (folder in the application, source folder)
    ("include", "/usr/share/mingw-w64/include"),
    ("lib", "/usr/x86_64-w64-mingw32/lib"),
    ("gcc", "/usr/lib/gcc/x86_64-w64-mingw32"),
    ("wine", WINE_PE_FOLDER),
]


def _files_below(source_folder):
    """Relative paths of the regular files below a folder, with '/', in name order."""
    found = []
    for directory, subfolders, files in os.walk(source_folder):
        subfolders.sort()
        for file_name in files:
            path = os.path.join(directory, file_name)
            if os.path.isfile(path) and not os.path.islink(path):
                found.append(os.path.relpath(path, source_folder))
    return sorted(found)


def make_large_application(folder, main_library_file, reference, total_bytes=LARGE_TOTAL_BYTES):
    _fresh_folder(folder)
    entries = [MAIN_LIBRARY]
    _place(folder, MAIN_LIBRARY, main_library_file)
    in_reference = {os.path.basename(name) for name in reference.entries}
    placed = os.path.getsize(main_library_file)
    for target_folder, source_folder in LARGE_SETS:
        for relative in _files_below(source_folder):
            if placed >= total_bytes:
                break
            source = os.path.join(source_folder, relative)
            size = os.path.getsize(source)
            if not LARGE_SMALLEST_FILE <= size <= LARGE_LARGEST_FILE:
                continue
            if source_folder == WINE_PE_FOLDER and relative in in_reference:
                continue
            name = target_folder + "\\" + relative.replace("/", "\\")
            _place(folder, name, source)
            entries.append(name)
            placed += size
    return _summarise(folder, entries)


def _read(path):
    with open(path, "rb") as source_file:
        return source_file.read()


def _summarise(folder, entries):
    total = sum(os.path.getsize(os.path.join(folder, *name.split("\\"))) for name in entries)
    return Application(folder, entries, total)


def payload_stream_size(application):
    """Bytes of the decompressed stream: per entry a UTF-16 name, its terminator and a
    64-bit size, then the content; one terminator at the end."""
    names = sum(2 * (len(name) + 1) + 8 for name in application.entries)
    return names + application.total_bytes + 2
