#!/usr/bin/env python3
"""korvel-pack under load and on bad trees.

packer_load.py (--short | --full) --pack KORVEL_PACK --wine WINE_RUN --driver DRIVER
               --main-library DLL --work DIR

Each case either packs correctly, which the launcher's own entry loop confirms by unpacking
the block under wine (the driver's "unpack" command) into a folder that must equal the
source tree byte for byte, or ends with exactly one "korvel-pack: " line on stderr, exit
code 1, nothing on stdout and nothing left in the output folder. --full runs the campaign's
sizes (100,000 files, a file over 4 GiB); --short runs the same cases small, for ctest, where
--case picks one of them for each test. DLL, a main library that exports run_code, stands at
the top of a tree that is packed into an executable, which korvel-pack packs only around one.
The packer's peak resident memory is taken from wait4. Cases that need a mounted tmpfs are
skipped where mounting is not possible. Exit 0 when every case held, 1 when one did not, 77
when every case that ran was skipped.
"""
import argparse
import ctypes
import os
import random
import select
import shutil
import subprocess
import sys
import time

IN_OPEN = 0x20
CHUNK = 8 << 20


class Case:
    def __init__(self, name):
        self.name = name
        self.outcome = ""
        self.ok = False
        self.peak_mib = None
        self.seconds = 0.0
        self.notes = []


def fresh(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def run_packer(args, source, output, block=True, extra=(), on_start=None):
    """Runs korvel-pack; returns (exit code, stdout, stderr, seconds)."""
    option = "--block-output" if block else "--output"
    command = [args.pack, "--input", source, "--main", "main.dll", option, output, *extra]
    started = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if on_start:
        on_start(process)
    out, err = process.communicate()
    return process.returncode, out.decode(errors="replace"), err.decode(errors="replace"), time.monotonic() - started


def run_packer_measured(args, source, output, extra=()):
    """Like run_packer for a block, and also returns the run's peak resident memory in MiB,
    which wait4 reports for exactly this process."""
    command = [args.pack, "--input", source, "--main", "main.dll", "--block-output", output, *extra]
    started = time.monotonic()
    out_path, err_path = output + ".stdout", output + ".stderr"
    with open(out_path, "wb") as out_file, open(err_path, "wb") as err_file:
        process = subprocess.Popen(command, stdout=out_file, stderr=err_file)
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
    seconds = time.monotonic() - started
    with open(out_path, "rb") as f:
        out = f.read().decode(errors="replace")
    with open(err_path, "rb") as f:
        err = f.read().decode(errors="replace")
    os.remove(out_path)
    os.remove(err_path)
    return process.returncode, out, err, usage.ru_maxrss / 1024.0, seconds


def files_below(root):
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            found[os.path.relpath(path, root)] = path
    return found


def same_content(a, b):
    if os.path.getsize(a) != os.path.getsize(b):
        return False
    with open(a, "rb") as fa, open(b, "rb") as fb:
        while True:
            x, y = fa.read(CHUNK), fb.read(CHUNK)
            if x != y:
                return False
            if not x:
                return True


def unpack_and_compare(args, block, source, target, case):
    fresh(target)
    started = time.monotonic()
    result = subprocess.run([args.wine, args.driver, "unpack", block, target], capture_output=True)
    seconds = time.monotonic() - started
    if result.returncode != 0:
        case.notes.append(f"unpacking under wine ended with {result.returncode}: "
                          f"{(result.stdout + result.stderr).decode(errors='replace').strip()}")
        return False
    expected, got = files_below(source), files_below(target)
    if sorted(expected) != sorted(got):
        missing = sorted(set(expected) - set(got))[:3]
        extra = sorted(set(got) - set(expected))[:3]
        case.notes.append(f"unpacked names differ: missing {missing}, extra {extra}")
        return False
    for name in expected:
        if not same_content(expected[name], got[name]):
            case.notes.append(f"unpacked content differs: {name}")
            return False
    case.notes.append(f"unpacked {len(got)} file(s) under wine in {seconds:.1f} s, all equal to the source")
    return True


def one_clear_failure(code, out, err, output_folder, before, case):
    lines = err.splitlines()
    left = sorted(set(os.listdir(output_folder)) - before)
    clear = code == 1 and out == "" and len(lines) == 1 and lines[0].startswith("korvel-pack: ") and not left
    case.outcome = "refused: " + (lines[0] if len(lines) == 1 else f"{len(lines)} lines on stderr")
    if not clear:
        case.notes.append(f"exit code {code}, stdout {out!r}, stderr {err!r}, left in output folder {left}")
    return clear


def pack_tree(args, case, source, work, extra=(), measure=False):
    """A tree that should pack: packs it and checks the result either way."""
    out_folder = fresh(os.path.join(work, "out"))
    block = os.path.join(out_folder, "tree.block")
    if measure:
        code, out, err, peak, seconds = run_packer_measured(args, source, block, extra)
        case.peak_mib = peak
    else:
        code, out, err, seconds = run_packer(args, source, block, extra=extra)
    case.seconds = seconds
    if code == 0:
        case.outcome = "packed"
        case.ok = out == "" and unpack_and_compare(args, block, source, os.path.join(work, "unpacked"), case)
    else:
        case.ok = one_clear_failure(code, out, err, out_folder, set(), case)
    shutil.rmtree(os.path.join(work, "unpacked"), ignore_errors=True)


def many_files(args, work, count):
    case = Case(f"{count:,} small files")
    source = fresh(os.path.join(work, "source"))
    write(os.path.join(source, "main.dll"), b"MZ main library stand-in\n")
    for i in range(count):
        write(os.path.join(source, f"folder{i // 1000:03d}", f"file{i:06d}.txt"), (f"file {i}\n" * (i % 40)).encode())
    pack_tree(args, case, source, work, measure=True)
    shutil.rmtree(source)
    return case


def huge_file(args, work, size):
    case = Case(f"sparse file of {size / (1 << 30):.2f} GiB")
    source = fresh(os.path.join(work, "source"))
    write(os.path.join(source, "main.dll"), b"MZ main library stand-in\n")
    big = os.path.join(source, "big.bin")
    with open(big, "wb") as f:
        f.truncate(size)
        # A few marks, so that an offset that went wrong shows, the last one at the very end.
        for offset in (0, (1 << 32) - 3 if size > 1 << 32 else size // 2, size - 16):
            f.seek(offset)
            f.write(b"korvel mark %05d" % (offset % 100000))
    pack_tree(args, case, source, work, measure=True)
    shutil.rmtree(source)
    return case


def deep_tree(args, work, depth, component):
    case = Case(f"tree {depth} folders deep ({len(component)}-character names)")
    source = fresh(os.path.join(work, "source"))
    write(os.path.join(source, "main.dll"), b"MZ main library stand-in\n")
    path = source
    for level in range(depth):
        path = os.path.join(path, component)
        if level % 50 == 49:
            write(os.path.join(path, f"at_{level + 1}.txt"), b"level %d\n" % (level + 1))
    write(os.path.join(path, "bottom.txt"), b"the bottom\n")
    pack_tree(args, case, source, work)
    shutil.rmtree(source)
    return case


def changing_file(args, work, change):
    """The file after a large, slowly compressed one is removed or grows once the packer has
    opened the large one: after the listing, before the packer reads it."""
    case = Case(f"file that {'disappears' if change == 'remove' else 'grows'} while packing")
    source = fresh(os.path.join(work, "source"))
    write(os.path.join(source, "main.dll"), b"MZ main library stand-in\n")
    large = os.path.join(source, "a_large.bin")
    write(large, random.Random(7).randbytes(8 << 20))
    victim = os.path.join(source, "z_victim.txt")
    write(victim, b"present when listed\n")
    libc = ctypes.CDLL(None, use_errno=True)
    watch = libc.inotify_init1(os.O_CLOEXEC)
    libc.inotify_add_watch(watch, large.encode(), IN_OPEN)

    def on_start(process):
        ready, _, _ = select.select([watch], [], [], 120)
        if not ready:
            case.notes.append("the packer never opened the large file")
            return
        if change == "remove":
            os.remove(victim)
        else:
            with open(victim, "ab") as f:
                f.write(b"and more since\n")

    out_folder = fresh(os.path.join(work, "out"))
    # One worker at the highest level: compressing the large file takes seconds.
    code, out, err, case.seconds = run_packer(args, source, os.path.join(out_folder, "tree.block"),
                                                 extra=("--threads", "1", "--level", "19"), on_start=on_start)
    os.close(watch)
    case.ok = one_clear_failure(code, out, err, out_folder, set(), case) if code != 0 else False
    if code == 0:
        case.outcome = "packed"
        case.notes.append("packed although the file changed")
    shutil.rmtree(source)
    return case


def full_output_folder(args, work, block):
    case = Case(f"output folder on a full file system ({'block' if block else 'executable'})")
    source = fresh(os.path.join(work, "source"))
    # An executable is packed only around a real main library.
    with open(args.main_library, "rb") as library:
        write(os.path.join(source, "main.dll"), b"MZ main library stand-in\n" if block else library.read())
    write(os.path.join(source, "noise.bin"), random.Random(3).randbytes(2 << 20))
    mount_point = os.path.join(work, "tmpfs")
    os.makedirs(mount_point, exist_ok=True)
    if os.geteuid() != 0 or subprocess.run(["mount", "-t", "tmpfs", "-o", "size=512k", "korvel-full-output",
                                            mount_point], capture_output=True).returncode != 0:
        case.outcome = "skipped: cannot mount a tmpfs here"
        case.ok = None
        return case
    try:
        # Full but for a little room: the output starts, then a write fails.
        with open(os.path.join(mount_point, "filler"), "wb") as f:
            try:
                f.write(b"\0" * (448 << 10))
            except OSError:
                pass
        before = set(os.listdir(mount_point))
        output = os.path.join(mount_point, "app.block" if block else "app.exe")
        code, out, err, case.seconds = run_packer(args, source, output, block=block)
        if code == 0:
            case.outcome = "packed"
            case.notes.append("packed into a full file system")
        else:
            case.ok = one_clear_failure(code, out, err, mount_point, before, case)
    finally:
        subprocess.run(["umount", mount_point])
    shutil.rmtree(source)
    return case


CASE_IDS = ["many_files", "huge_file", "deep_tree", "too_deep_tree", "file_removed", "file_grown",
            "full_output_block", "full_output_executable"]


def make_case(case_id, args, work):
    files, huge = (100_000, (4 << 30) + (1 << 20) + 5) if args.full else (3_000, (64 << 20) + 5)
    folder = os.path.join(work, case_id)
    return {
        "many_files": lambda: many_files(args, folder, files),
        "huge_file": lambda: huge_file(args, folder, huge),
        "deep_tree": lambda: deep_tree(args, folder, 200, "d"),
        "too_deep_tree": lambda: deep_tree(args, folder, 200, "folder0123"),
        "file_removed": lambda: changing_file(args, folder, "remove"),
        "file_grown": lambda: changing_file(args, folder, "grow"),
        "full_output_block": lambda: full_output_folder(args, folder, block=True),
        "full_output_executable": lambda: full_output_folder(args, folder, block=False),
    }[case_id]()


def main():
    parser = argparse.ArgumentParser()
    size = parser.add_mutually_exclusive_group(required=True)
    size.add_argument("--short", action="store_true")
    size.add_argument("--full", action="store_true")
    for name in ("--pack", "--wine", "--driver", "--main-library", "--work"):
        parser.add_argument(name, required=True)
    parser.add_argument("--case", action="append", choices=CASE_IDS, help="run only these cases")
    args = parser.parse_args()
    work = fresh(os.path.abspath(args.work))
    print(f"Packer under load and on bad trees ({'full' if args.full else 'short'} sizes)")
    print(f"  {'case':52} {'held':5} {'s':>7} {'peak MiB':>9}  outcome")
    failed = skipped = 0
    for case_id in args.case or CASE_IDS:
        case = make_case(case_id, args, work)
        held = "skip" if case.ok is None else "yes" if case.ok else "NO"
        failed += case.ok is False
        skipped += case.ok is None
        peak = f"{case.peak_mib:9.1f}" if case.peak_mib is not None else " " * 9
        outcome = case.outcome if len(case.outcome) <= 160 else case.outcome[:150] + " ... " + case.outcome[-60:]
        print(f"  {case.name:52} {held:5} {case.seconds:7.1f} {peak}  {outcome}")
        for note in case.notes:
            print(f"  {'':52}   {note}")
        sys.stdout.flush()
    shutil.rmtree(work, ignore_errors=True)
    print(f"  required: every case packs correctly or ends with one clear line: "
          f"{'all met' if failed == 0 else f'{failed} NOT MET'}")
    if failed:
        return 1
    return 77 if skipped and skipped == len(args.case or CASE_IDS) else 0


if __name__ == "__main__":
    sys.exit(main())
