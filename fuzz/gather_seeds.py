#!/usr/bin/env python3
"""Seeds the fuzz targets' corpora with real inputs made by the build: the launcher templates,
the packed test executables and their resource directories, the fixture programs and libraries,
the payload tests' blocks and streams and their file names (from a Windows build tree, when there
is one), the test icon, and the small PE files of wine's system folder. Writes OUTPUT/<target>/, replacing what an earlier run wrote there.

    gather_seeds.py OUTPUT --windows-build DIR --wine-system DIR --icon FILE --zstd TOOL
"""
import argparse
import os
import shutil
import struct
import subprocess

LARGEST_SEED = 1 << 20  # libFuzzer's longest input unless told otherwise
LARGEST_WINE_FILE = 128 << 10
BLOCK_HEADER, BLOCK_TRAILER = 3, 14  # "KAY"; six zero bytes and the length
NAMES_PER_SEED = 16  # the names of a folder as a few inputs, each quick to run


def files_in(folder, suffix):
    if not os.path.isdir(folder):
        return []
    names = sorted(name for name in os.listdir(folder) if name.endswith(suffix))
    paths = [os.path.join(folder, name) for name in names]
    return [path for path in paths if os.path.isfile(path) and os.path.getsize(path) <= LARGEST_SEED]


def wine_images(folder):
    images = []
    for path in files_in(folder, ""):
        if os.path.getsize(path) <= LARGEST_WINE_FILE:
            with open(path, "rb") as file:
                if file.read(2) == b"MZ":
                    images.append(path)
    return images


def resource_directory(image_path):
    """The resource directory of a PE32+ image as the executable_facts target takes it: its RVA
    (4 bytes, little-endian), then the bytes from it to the end of its section's data; or None."""
    with open(image_path, "rb") as file:
        image = file.read()
    try:
        pe = struct.unpack_from("<I", image, 0x3C)[0]
        sections, optional_size = struct.unpack_from("<2xH12xH", image, pe + 4)
        optional = pe + 24
        if struct.unpack_from("<H", image, optional)[0] != 0x20B:
            return None
        rva = struct.unpack_from("<I", image, optional + 112 + 2 * 8)[0]  # DataDirectory[2]
        for index in range(sections):
            virtual_size, address, raw_size, raw_at = struct.unpack_from("<4I", image, optional + optional_size + 40 * index + 8)
            size = min(virtual_size, raw_size)
            if rva and address <= rva < address + size:
                return struct.pack("<I", rva) + image[raw_at + rva - address:raw_at + size]
    except struct.error:
        pass
    return None


def decoded_stream(block_path, zstd):
    """The payload stream of a block that decodes whole, or None."""
    with open(block_path, "rb") as file:
        frame = file.read()[BLOCK_HEADER:-BLOCK_TRAILER]
    result = subprocess.run([zstd, "-q", "-d", "-c"], input=frame, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, check=False)
    if result.returncode != 0 or len(result.stdout) > LARGEST_SEED:
        return None
    return result.stdout


def tree_names(root):
    """The relative paths of a folder's files, '/' between components, as a pack sees them."""
    names = []
    for folder, _, files in os.walk(root):
        for name in files:
            names.append(os.path.relpath(os.path.join(folder, name), root))
    return sorted(names)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("output")
    parser.add_argument("--windows-build", default="")
    parser.add_argument("--wine-system", required=True)
    parser.add_argument("--icon", required=True)
    parser.add_argument("--zstd", required=True)
    arguments = parser.parse_args()

    build = arguments.windows_build
    templates = files_in(os.path.join(build, "kit/share/korvel-onefile/templates"), ".exe") if build else []
    packed_folder = os.path.join(build, "tests/e2e/packed")
    packed = [p for p in files_in(packed_folder, ".exe") if "bulky" not in os.path.basename(p)] if build else []
    payload = os.path.join(build, "tests/payload/fixtures")
    blocks = files_in(payload, ".block") if build else []
    streams = files_in(payload, ".stream") if build else []
    wine = wine_images(arguments.wine_system)
    fixtures_folder = os.path.join(build, "tests/e2e")
    fixtures = [p for p in files_in(fixtures_folder, "") if os.path.basename(p).startswith("korvel_fixture_")
                and p.endswith((".dll", ".exe"))] if build else []

    seeds = {
        "pe_headers": templates + packed + wine,
        "launcher_template": templates + packed + wine[:8],
        "packed_executable": packed + templates,
        "packed_block": blocks,
        "payload_stream": streams,
        "icon_file": [arguments.icon],
        "splash_image": files_in(os.path.join(build, "tests/window/work/images"), "") if build else [],
        "entry_names": [],
        "directory_spec": [],
        "version_texts": [],
        "pe_directories": fixtures + templates + packed + wine,
        "exclude_pattern": [],
        "executable_facts": [],
    }
    shutil.rmtree(arguments.output, ignore_errors=True)
    for target, paths in seeds.items():
        folder = os.path.join(arguments.output, target)
        os.makedirs(folder)
        for path in paths:
            shutil.copyfile(path, os.path.join(folder, os.path.basename(path)))

    for block in blocks:
        stream = decoded_stream(block, arguments.zstd)
        if stream is not None:
            name = os.path.splitext(os.path.basename(block))[0] + ".decoded"
            with open(os.path.join(arguments.output, "payload_stream", name), "wb") as file:
                file.write(stream)
    for image in packed + templates:
        directory = resource_directory(image)
        if directory is not None and len(directory) <= LARGEST_SEED:
            name = os.path.splitext(os.path.basename(image))[0] + ".rsrc"
            with open(os.path.join(arguments.output, "executable_facts", name), "wb") as file:
                file.write(directory)
    wine_names = os.listdir(arguments.wine_system) if os.path.isdir(arguments.wine_system) else []
    name_lists = {"wine_system": sorted(wine_names)}
    for tree in ("small_tree", "large_tree"):
        if build and os.path.isdir(os.path.join(payload, tree)):
            name_lists[tree] = tree_names(os.path.join(payload, tree))
    for list_name, names in name_lists.items():
        for start in range(0, len(names), NAMES_PER_SEED):
            part = names[start:start + NAMES_PER_SEED]
            with open(os.path.join(arguments.output, "entry_names", f"{list_name}_{start}"), "wb") as file:
                file.write(b"\0".join(os.fsencode(name) for name in part))


if __name__ == "__main__":
    main()
