#!/usr/bin/env python3
"""Folders for korvel-pack to turn into blocks for the payload tests.

small OUT: a main library and files whose sizes sit on the 32 KiB piece boundaries,
some of them in subfolders.
large OUT SOURCE MAIN: real files, about 80 MB of them, taken from SOURCE in name order
and spread over subfolders up to three levels deep, plus one empty file. MAIN, the first
name, stays at the top level as the main library.
"""
import os
import shutil
import sys

LARGE_TOTAL_BYTES = 80_000_000
# The folders that large files are spread over, in turn; "" is the top level.
LARGE_FOLDERS = ["", "lib", os.path.join("lib", "x64"), os.path.join("lib", "x64", "plugins"), "share"]


def pseudo_random_bytes(size, seed):
    """Deterministic bytes from a 6-bit alphabet: they compress, but not to nothing."""
    state = seed or 1
    out = bytearray(size)
    for i in range(size):
        state ^= (state << 13) & 0xFFFFFFFF
        state ^= state >> 17
        state ^= (state << 5) & 0xFFFFFFFF
        out[i] = state & 0x3F
    return bytes(out)


def write_file(root, name, data):
    path = os.path.join(root, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def fresh_folder(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)


def make_small(out):
    fresh_folder(out)
    sizes = {
        "main.dll": 5000,
        "empty.bin": 0,
        "piece_32768.bin": 32768,
        "piece_32769.bin": 32769,
        "piece_100000.bin": 100000,
        os.path.join("sub", "second.bin"): 1000,
        os.path.join("sub", "deeper", "deepest", "third.bin"): 70000,
    }
    for seed, (name, size) in enumerate(sorted(sizes.items()), start=1):
        write_file(out, name, pseudo_random_bytes(size, seed))


def link_or_copy(source, destination):
    os.makedirs(os.path.dirname(destination), exist_ok=True)
    try:
        os.link(source, destination)
    except OSError:
        shutil.copyfile(source, destination)


def make_large(out, source, main_library):
    fresh_folder(out)
    names = sorted(n for n in os.listdir(source) if os.path.isfile(os.path.join(source, n)))
    if names[0] != main_library:
        sys.exit(f"main library {main_library} is not the first file of {source} ({names[0]})")
    total = 0
    for index, name in enumerate(names):
        if total >= LARGE_TOTAL_BYTES:
            break
        folder = LARGE_FOLDERS[index % len(LARGE_FOLDERS)]
        link_or_copy(os.path.join(source, name), os.path.join(out, folder, name))
        total += os.path.getsize(os.path.join(source, name))
    write_file(out, os.path.join("lib", "x64", "empty.dat"), b"")


def main():
    if sys.argv[1:2] == ["small"] and len(sys.argv) == 3:
        make_small(sys.argv[2])
    elif sys.argv[1:2] == ["large"] and len(sys.argv) == 5:
        make_large(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.exit("usage: make_fixture_trees.py small OUT | large OUT SOURCE MAIN")


if __name__ == "__main__":
    main()
