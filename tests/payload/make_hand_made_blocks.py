#!/usr/bin/env python3
"""Attached data blocks that korvel-pack does not write, for the payload tests.

Each block is "KAY", one zstd frame made by the zstd command-line tool (no content size, as
korvel-pack's frames, and no checksum, which the launcher does not require), six zero bytes
and the block length minus 8.
Raw streams are written next to their blocks (NAME.stream) where a test compares bytes,
and long entry names (NAME.name, UTF-8) where a test looks for the file.
"""
import hashlib
import os
import struct
import subprocess
import sys

from make_fixture_trees import pseudo_random_bytes

OUTPUT_BUFFER_BYTES = 131072  # the reader's output buffer


def entry(name, content):
    return name.encode("utf-16-le") + b"\0\0" + struct.pack("<Q", len(content)) + content


END_MARKER = b"\0\0"


def long_name(units):
    """A relative name of exactly `units` code units, in components of at most 200."""
    components = []
    left = units
    while left > 0:
        size = min(200, left)
        if left - size == 1:  # a lone unit left over would need a separator of its own
            size -= 1
        components.append(chr(ord("a") + len(components)) * size)
        left -= size + 1 if left > size else size
    name = "\\".join(components)
    assert len(name) == units, (len(name), units)
    return name


def incompressible_bytes(size, seed):
    """Deterministic bytes that zstd cannot shrink, so it stores them in raw blocks."""
    out = bytearray()
    counter = 0
    while len(out) < size:
        out += hashlib.sha256(b"%d:%d" % (seed, counter)).digest()
        counter += 1
    return bytes(out[:size])


def compress(stream, zstd_tool, checksum=False):
    result = subprocess.run(
        [zstd_tool, "-q", "-c", "--single-thread", "--check" if checksum else "--no-check",
         "--no-content-size"],
        input=stream, stdout=subprocess.PIPE, check=True)
    return result.stdout


def block_of(stream, zstd_tool, checksum=False):
    frame = compress(stream, zstd_tool, checksum)
    length = 3 + len(frame) + 6 + 8
    return b"KAY" + frame + b"\0" * 6 + struct.pack("<Q", length - 8)


def first_blocks_of_frame(frame, count):
    """The frame header and its first `count` blocks: a frame that stops between blocks."""
    descriptor = frame[4]
    assert descriptor == 0x00, "expected a window descriptor and no optional fields"
    offset = 6  # magic number, frame header descriptor, window descriptor
    for _ in range(count):
        header = int.from_bytes(frame[offset:offset + 3], "little")
        block_type, block_size = (header >> 1) & 3, header >> 3
        offset += 3 + (1 if block_type == 1 else block_size)  # an RLE block stores one byte
    return frame[:offset]


def cut_block_of(stream, blocks, zstd_tool):
    """A block whose frame and input end after its first `blocks` zstd blocks, no trailer."""
    return b"KAY" + first_blocks_of_frame(compress(stream, zstd_tool), blocks)


def streams():
    main_content = pseudo_random_bytes(3000, 7)
    return {
        # Plain byte streams for the reader: one ends exactly on an output buffer boundary,
        # the other 100 bytes past one, in a third zstd block.
        "buffer_boundary": (pseudo_random_bytes(2 * OUTPUT_BUFFER_BYTES, 11), True),
        "past_boundary": (pseudo_random_bytes(2 * OUTPUT_BUFFER_BYTES + 100, 13), True),
        "no_end_marker": (entry("main.dll", main_content), False),
        "end_marker_only": (END_MARKER, False),
        "name_1023": (entry(long_name(1023), main_content) + END_MARKER, False),
        "name_1024": (entry(long_name(1024), main_content) + END_MARKER, False),
        # A second entry that climbs out of the target directory, and a first one that does.
        "unsafe_second_name": (entry("main.dll", main_content) + entry("..\\escaped.txt", b"out")
                               + END_MARKER, False),
        "unsafe_first_name": (entry("..\\main.dll", main_content) + END_MARKER, False),
    }


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: make_hand_made_blocks.py OUT_DIR [ZSTD_TOOL]")
    out = sys.argv[1]
    zstd_tool = sys.argv[2] if len(sys.argv) == 3 else "zstd"
    os.makedirs(out, exist_ok=True)
    all_streams = streams()
    # Raw blocks and a content checksum, as korvel-pack writes it: a changed content byte
    # still decodes, and only the checksum at the frame's end shows the damage. The frame
    # goes on for 300 KiB after the end marker, so the entries are handed out long before
    # the decoder gets to the checksum.
    with open(os.path.join(out, "stored_with_checksum.block"), "wb") as f:
        stream = entry("main.dll", incompressible_bytes(5000, 17)) + END_MARKER + incompressible_bytes(300 << 10, 19)
        f.write(block_of(stream, zstd_tool, checksum=True))
    for name, (stream, keep_stream) in all_streams.items():
        with open(os.path.join(out, name + ".block"), "wb") as f:
            f.write(block_of(stream, zstd_tool))
        if keep_stream:
            with open(os.path.join(out, name + ".stream"), "wb") as f:
                f.write(stream)
    with open(os.path.join(out, "name_1023.name"), "w", encoding="utf-8") as f:
        f.write(long_name(1023))
    # Two of past_boundary's three zstd blocks (128 KiB each): the input ends while the
    # decoder still holds the second block's output.
    with open(os.path.join(out, "two_of_three_blocks.block"), "wb") as f:
        f.write(cut_block_of(all_streams["past_boundary"][0], 2, zstd_tool))


if __name__ == "__main__":
    main()
