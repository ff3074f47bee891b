#!/usr/bin/env python3
"""Moves the picture of an Ogg Theora file inside its coded frame, as
libtheora's own encoder does for sizes that are not multiples of 16 (it
centres them): rewrites the picture fields of the identification header and
the first page's checksum. The coded frames are left alone, so a decoder
that ignores the offset shows the frame's top-left corner instead.

Usage: theora_picture.py IN.ogv OUT.ogv WIDTH HEIGHT X Y
X and Y are measured from the top-left of the frame.
"""
import struct
import sys


def ogg_crc(data):
    """Ogg's page checksum: CRC-32, polynomial 0x04c11db7, not reflected,
    initial value and final xor 0."""
    crc = 0
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else crc << 1
            crc &= 0xFFFFFFFF
    return crc


def main():
    src, dst = sys.argv[1], sys.argv[2]
    width, height, x, y = (int(v) for v in sys.argv[3:7])
    data = bytearray(open(src, "rb").read())
    if data[:4] != b"OggS" or not data[5] & 2:
        sys.exit("the file does not start with a beginning-of-stream page")
    segments = data[26]
    body = 27 + segments
    if data[body:body + 7] != b"\x80theora":
        sys.exit("the first stream is not Theora")
    head = data[body + 7:]
    frame_w = struct.unpack(">H", head[3:5])[0] * 16
    frame_h = struct.unpack(">H", head[5:7])[0] * 16
    if x + width > frame_w or y + height > frame_h:
        sys.exit("the picture does not fit the %dx%d frame" % (frame_w, frame_h))
    # PICW and PICH are 24 bits; PICY counts from the bottom of the frame.
    field = body + 7 + 7
    data[field:field + 3] = width.to_bytes(3, "big")
    data[field + 3:field + 6] = height.to_bytes(3, "big")
    data[field + 6] = x
    data[field + 7] = frame_h - height - y
    page_end = body + sum(data[27:27 + segments])
    data[22:26] = b"\0\0\0\0"
    data[22:26] = ogg_crc(data[:page_end]).to_bytes(4, "little")
    open(dst, "wb").write(data)


if __name__ == "__main__":
    main()
