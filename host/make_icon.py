#!/usr/bin/env python3
"""Writes the program's icon (MAINICON): 16 and 32 pixel images of a dark
square with a light ring, as a Windows .ico file. Made at build time so no
binary lives in the sources."""
import struct
import sys


def image(size):
    pixels = bytearray()
    c = (size - 1) / 2
    for y in range(size - 1, -1, -1):  # bitmaps are stored bottom-up
        for x in range(size):
            d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5 / (size / 2)
            if 0.55 <= d <= 0.8:
                pixels += bytes((0xE0, 0xC8, 0x9A, 0xFF))  # blue, green, red, alpha
            else:
                pixels += bytes((0x30, 0x18, 0x10, 0xFF))
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels), 0, 0, 0, 0)
    mask = bytes(((size + 31) // 32) * 4 * size)  # AND mask: all opaque
    return header + bytes(pixels) + mask


def main(path):
    images = [image(16), image(32)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip((16, 32), images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1])
