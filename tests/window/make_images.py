#!/usr/bin/env python3
"""Writes the window tests' splash images: a pattern of four coloured quarters, whose colours the
screenshots are compared with, as a PNG with and without an alpha channel and as a BMP.

    make_images.py FOLDER     writes FOLDER/pattern.png, FOLDER/pattern_alpha.png, FOLDER/pattern.bmp
"""
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 240, 160
# Top left, top right, bottom left, bottom right, as (red, green, blue).
QUARTERS = ((0xE0, 0x20, 0x20), (0x20, 0x40, 0xE0), (0xF0, 0xD0, 0x10), (0x10, 0x10, 0x10))


def colour_at(x, y):
    return QUARTERS[(2 if y >= HEIGHT // 2 else 0) + (1 if x >= WIDTH // 2 else 0)]


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(alpha):
    rows = b""
    for y in range(HEIGHT):
        rows += b"\0" + b"".join(bytes(colour_at(x, y)) + (b"\xff" if alpha else b"") for x in range(WIDTH))
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6 if alpha else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) +
            chunk(b"IEND", b""))


def bmp():
    row_size = (WIDTH * 3 + 3) // 4 * 4
    pixels = b""
    for y in reversed(range(HEIGHT)):  # bottom-up
        row = b"".join(bytes(reversed(colour_at(x, y))) for x in range(WIDTH))
        pixels += row + b"\0" * (row_size - len(row))
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(info) + len(pixels), 0, 0, 14 + len(info)) + info + pixels


def write_images(folder):
    os.makedirs(folder, exist_ok=True)
    for name, data in (("pattern.png", png(False)), ("pattern_alpha.png", png(True)), ("pattern.bmp", bmp())):
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    write_images(sys.argv[1])
