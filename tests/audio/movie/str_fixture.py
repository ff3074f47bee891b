#!/usr/bin/env python3
"""Writes a small STR movie of MDEC frames from the public layout, with XA
sound sectors between its video sectors, then has ffmpeg decode it: the
decoder tests compare their planes with ffmpeg's. The integration tests
import the writer for movies of their own.

Usage: str_fixture.py OUT_DIR
Writes OUT_DIR/movie.str and OUT_DIR/movie.yuv (ffmpeg's frames, planar
4:2:0, in the decoder's own pixel format, which the script checks), and
OUT_DIR/codes.str and codes.yuv: two frames that use every AC code;
OUT_DIR/saturate.str and saturate.yuv: three frames of high-contrast blocks.
"""
import os
import random
import subprocess
import sys

WIDTH, HEIGHT = 160, 112
# (version, quantiser scale, sectors): the sectors give the playing time.
FRAMES = [(2, 1, 4), (2, 6, 9), (3, 2, 5), (3, 10, 7)]

SECTOR = 2352
PAYLOAD = 2016

# MPEG-1 dct_coeff_next codes by (run, level), sign bit not included.
AC = {
    (0, 2): "0100", (0, 3): "00101", (0, 4): "0000110", (0, 5): "00100110",
    (0, 6): "00100001", (0, 7): "0000001010", (0, 8): "000000011101",
    (0, 9): "000000011000", (0, 10): "000000010011", (0, 11): "000000010000",
    (0, 12): "0000000011010", (0, 13): "0000000011001", (0, 14): "0000000011000",
    (0, 15): "0000000010111",
    (0, 16): "00000000011111", (0, 17): "00000000011110", (0, 18): "00000000011101",
    (0, 19): "00000000011100", (0, 20): "00000000011011", (0, 21): "00000000011010",
    (0, 22): "00000000011001", (0, 23): "00000000011000", (0, 24): "00000000010111",
    (0, 25): "00000000010110", (0, 26): "00000000010101", (0, 27): "00000000010100",
    (0, 28): "00000000010011", (0, 29): "00000000010010", (0, 30): "00000000010001",
    (0, 31): "00000000010000",
    (0, 32): "000000000011000", (0, 33): "000000000010111", (0, 34): "000000000010110",
    (0, 35): "000000000010101", (0, 36): "000000000010100", (0, 37): "000000000010011",
    (0, 38): "000000000010010", (0, 39): "000000000010001", (0, 40): "000000000010000",
    (1, 1): "011", (1, 2): "000110", (1, 3): "00100101", (1, 4): "0000001100",
    (1, 5): "000000011011", (1, 6): "0000000010110", (1, 7): "0000000010101",
    (1, 8): "000000000011111", (1, 9): "000000000011110", (1, 10): "000000000011101",
    (1, 11): "000000000011100", (1, 12): "000000000011011", (1, 13): "000000000011010",
    (1, 14): "000000000011001",
    (1, 15): "0000000000010011", (1, 16): "0000000000010010", (1, 17): "0000000000010001",
    (1, 18): "0000000000010000",
    (2, 1): "0101", (2, 2): "0000100", (2, 3): "0000001011", (2, 4): "000000010100",
    (2, 5): "0000000010100",
    (3, 1): "00111", (3, 2): "00100100", (3, 3): "000000011100", (3, 4): "0000000010011",
    (4, 1): "00110", (4, 2): "0000001111", (4, 3): "000000010010",
    (5, 1): "000111", (5, 2): "0000001001", (5, 3): "0000000010010",
    (6, 1): "000101", (6, 2): "000000011110", (6, 3): "0000000000010100",
    (7, 1): "000100", (7, 2): "000000010101",
    (8, 1): "0000111", (8, 2): "000000010001",
    (9, 1): "0000101", (9, 2): "0000000010001",
    (10, 1): "00100111", (10, 2): "0000000010000",
    (11, 1): "00100011", (11, 2): "0000000000011010",
    (12, 1): "00100010", (12, 2): "0000000000011001",
    (13, 1): "00100000", (13, 2): "0000000000011000",
    (14, 1): "0000001110", (14, 2): "0000000000010111",
    (15, 1): "0000001101", (15, 2): "0000000000010110",
    (16, 1): "0000001000", (16, 2): "0000000000010101",
    (17, 1): "000000011111", (18, 1): "000000011010", (19, 1): "000000011001",
    (20, 1): "000000010111", (21, 1): "000000010110",
    (22, 1): "0000000011111", (23, 1): "0000000011110", (24, 1): "0000000011101",
    (25, 1): "0000000011100", (26, 1): "0000000011011",
    (27, 1): "0000000000011111", (28, 1): "0000000000011110", (29, 1): "0000000000011101",
    (30, 1): "0000000000011100", (31, 1): "0000000000011011",
}


def twos(value, bits):
    return format(value & ((1 << bits) - 1), "0%db" % bits)


def ac_code(run, level):
    sign = "1" if level < 0 else "0"
    if run == 0 and abs(level) == 1:
        return "11" + sign
    if (run, abs(level)) in AC:
        return AC[(run, abs(level))] + sign
    return "000001" + format(run, "06b") + twos(level, 10)


def dc_size_code(size, luma):
    if luma:
        fixed = {0: "100", 1: "00", 2: "01", 3: "101"}
        return fixed.get(size) or "1" * (size - 2) + "0"
    fixed = {0: "00", 1: "01"}
    return fixed.get(size) or "1" * (size - 1) + "0"


def dc_diff_bits(diff):
    size = abs(diff).bit_length()
    if size == 0:
        return 0, ""
    return size, format(diff if diff > 0 else diff + (1 << size) - 1, "0%db" % size)


def block_events(rng, qscale):
    """Run/level pairs for one block: mostly small levels, some long runs and
    escapes. Level times scale stays small, as in real streams, whose
    coefficients fit the MDEC's 11 bits; beyond that decoders differ."""
    events, pos = [], 0
    for _ in range(rng.randrange(0, 14)):
        run = rng.choice([0, 0, 0, 1, 1, 2, 3, 5, 9, 17])
        if pos + run + 1 > 63:
            break
        pick = rng.random()
        if pick < 0.6:
            level = rng.choice([1, 1, 2, 3])
        elif pick < 0.9:
            level = rng.randrange(1, 18)
        else:
            level = rng.randrange(20, 60)
        level = max(1, min(level, 100 // qscale))
        events.append((run, -level if rng.random() < 0.5 else level))
        pos += run + 1
    return events


def encode_frame(version, macroblocks):
    """The bitstream of a frame. macroblocks: in stream order (down each
    column, columns left to right), each six (dc, events) for Cr, Cb and the
    four luma blocks. dc is the block's DC: -512..511 in version 2, a
    multiple of 4 in version 3 (its predictors step in fours)."""
    bits = []
    last = [0, 0, 0]  # Cr, Cb, luma predictors
    for blocks in macroblocks:
        for k, (dc, events) in enumerate(blocks):
            if version == 2:
                bits.append(twos(dc, 10))
            else:
                comp = min(k, 2)
                size, diff = dc_diff_bits((dc - last[comp]) // 4)
                last[comp] = dc
                bits.append(dc_size_code(size, k >= 2) + diff)
            for run, level in events:
                bits.append(ac_code(run, level))
            bits.append("10")
    text = "".join(bits)
    text += "0" * (-len(text) % 16)
    out = bytearray()
    for i in range(0, len(text), 16):
        out += int(text[i:i + 16], 2).to_bytes(2, "little")
    return bytes(out)


def random_frame(rng, version, qscale, width, height):
    macroblocks = []
    for _ in range((width // 16) * (height // 16)):
        blocks = []
        for _ in range(6):
            dc = rng.randrange(-300, 300) if version == 2 else 4 * rng.randrange(-70, 70)
            blocks.append((dc, block_events(rng, qscale)))
        macroblocks.append(blocks)
    return encode_frame(version, macroblocks)


def saturating_frame(rng, version, qscale, max_level, width, height):
    """A frame of high-contrast blocks: one or two escapes of large levels
    each, whose samples run far past 0 and 255. The first luma block holds
    run 6 level 100, then run 3 level 511. Two large coefficients a block
    keep ffmpeg's 16-bit coefficients and transform from wrapping."""
    macroblocks = []
    for m in range((width // 16) * (height // 16)):
        blocks = []
        for k in range(6):
            dc = rng.randrange(-300, 300) if version == 2 else 4 * rng.randrange(-70, 70)
            events, pos = [], 0
            for _ in range(rng.randrange(1, 3)):
                run = rng.randrange(0, 12)
                if pos + run + 1 > 63:
                    break
                pos += run + 1
                events.append((run, rng.randrange(-max_level, max_level + 1)))
            if m == 0 and k == 2:
                events = [(6, 100), (3, 511)]
            blocks.append((dc, events))
        macroblocks.append(blocks)
    return encode_frame(version, macroblocks)


def every_code_frame(version, width, height):
    """A frame whose blocks use every run/level code of the table, with both
    signs, and the short run-0 level-1 code, in table order; the rest DC only."""
    events = [(run, sign * level) for run, level in [(0, 1)] + sorted(AC) for sign in (1, -1)]
    blocks, current, pos = [], [], 0
    for run, level in events:
        if pos + run + 1 > 63:
            blocks.append(current)
            current, pos = [], 0
        current.append((run, level))
        pos += run + 1
    blocks.append(current)
    count = (width // 16) * (height // 16) * 6
    if len(blocks) > count:
        sys.exit("the picture is too small for every code")
    blocks += [[]] * (count - len(blocks))
    step = 4 if version == 3 else 1
    macroblocks = [[(step * (37 * i % 101 - 50), blocks[6 * m + i]) for i in range(6)] for m in range(count // 6)]
    return encode_frame(version, macroblocks)


def sector(frame_no, chunk, count, data_size, width, height, version, qscale, payload):
    s = bytearray(SECTOR)
    s[0:12] = b"\x00" + b"\xff" * 10 + b"\x00"
    s[15] = 2                       # mode 2
    s[16:24] = bytes([1, 1, 0x48, 0, 1, 1, 0x48, 0])  # data sectors
    h = bytearray(32)
    h[0:4] = (0x80010160).to_bytes(4, "little")
    h[4:6] = chunk.to_bytes(2, "little")
    h[6:8] = count.to_bytes(2, "little")
    h[8:12] = frame_no.to_bytes(4, "little")
    h[12:16] = data_size.to_bytes(4, "little")
    h[16:18] = width.to_bytes(2, "little")
    h[18:20] = height.to_bytes(2, "little")
    h[24:26] = qscale.to_bytes(2, "little")
    h[26:28] = version.to_bytes(2, "little")
    s[24:56] = h
    s[56:56 + len(payload)] = payload
    return bytes(s)


def audio_sector(rng):
    """An XA ADPCM sound sector (form 2, stereo 37.8 kHz): noise as sound
    groups. Movies interleave these with their video sectors."""
    s = bytearray(SECTOR)
    s[0:12] = b"\x00" + b"\xff" * 10 + b"\x00"
    s[15] = 2
    s[16:24] = bytes([1, 1, 0x64, 0x01, 1, 1, 0x64, 0x01])
    s[24:24 + 18 * 128] = bytes(rng.randrange(256) for _ in range(18 * 128))
    if s[24:28] == (0x80010160).to_bytes(4, "little"):
        s[24] ^= 1
    return bytes(s)


def write_movie(path, frames, width, height, rng, audio_every=0):
    """frames: (version, quantiser scale, sectors, bitstream). An audio sector
    follows every audio_every-th video sector when audio_every is set."""
    movie = bytearray()
    video = 0
    for number, (version, qscale, sectors, bitstream) in enumerate(frames, 1):
        header = ((len(bitstream) + 3) // 4).to_bytes(2, "little") + (0x3800).to_bytes(2, "little")
        header += qscale.to_bytes(2, "little") + version.to_bytes(2, "little")
        data = header + bitstream
        if len(data) > sectors * PAYLOAD:
            sys.exit("frame %d needs more than %d sectors" % (number, sectors))
        data += bytes(sectors * PAYLOAD - len(data))
        for chunk in range(sectors):
            movie += sector(number, chunk, sectors, len(data), width, height, version, qscale,
                            data[chunk * PAYLOAD:(chunk + 1) * PAYLOAD])
            video += 1
            if audio_every and video % audio_every == 0:
                movie += audio_sector(rng)
    with open(path, "wb") as f:
        f.write(movie)


def ffmpeg_decode(str_path, yuv_path, width, height):
    """ffmpeg's frames of the movie, planar 4:2:0 in the decoder's own pixel
    format, which is checked first."""
    probe = subprocess.run(["ffprobe", "-v", "fatal", "-f", "psxstr", "-select_streams", "v:0",
                            "-show_entries", "stream=pix_fmt,width,height", "-of", "csv=p=0", str_path],
                           check=True, capture_output=True, text=True).stdout.split()[0]
    if probe not in ("%d,%d,yuvj420p" % (width, height), "%d,%d,yuv420p" % (width, height)):
        sys.exit("unexpected ffmpeg stream: " + probe)
    # No -pix_fmt: the decoder's own 4:2:0 samples, with no range conversion.
    # -v fatal: the demuxer reports the end of its sectors as an I/O error.
    subprocess.run(["ffmpeg", "-v", "fatal", "-y", "-f", "psxstr", "-i", str_path, "-map", "0:v",
                    "-fps_mode", "passthrough", "-f", "rawvideo", yuv_path], check=True)


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    rng = random.Random(1107)
    frames = [(v, q, n, random_frame(rng, v, q, WIDTH, HEIGHT)) for v, q, n in FRAMES]
    str_path = os.path.join(out_dir, "movie.str")
    write_movie(str_path, frames, WIDTH, HEIGHT, rng, audio_every=3)
    ffmpeg_decode(str_path, os.path.join(out_dir, "movie.yuv"), WIDTH, HEIGHT)
    # Every code of the table, each version, compared with ffmpeg's decoder
    # (whose table is its own).
    codes = [(v, 1, 8, every_code_frame(v, WIDTH, HEIGHT)) for v in (2, 3)]
    codes_path = os.path.join(out_dir, "codes.str")
    write_movie(codes_path, codes, WIDTH, HEIGHT, rng)
    ffmpeg_decode(codes_path, os.path.join(out_dir, "codes.yuv"), WIDTH, HEIGHT)
    # Blocks that saturate, both versions.
    rng = random.Random(28)
    saturating = []
    for version, qscale, max_level in ((2, 1, 511), (3, 1, 511), (2, 2, 250)):
        bitstream = saturating_frame(rng, version, qscale, max_level, WIDTH, HEIGHT)
        saturating.append((version, qscale, (len(bitstream) + 8 + PAYLOAD - 1) // PAYLOAD, bitstream))
    saturate_path = os.path.join(out_dir, "saturate.str")
    write_movie(saturate_path, saturating, WIDTH, HEIGHT, rng)
    ffmpeg_decode(saturate_path, os.path.join(out_dir, "saturate.yuv"), WIDTH, HEIGHT)


if __name__ == "__main__":
    main()
