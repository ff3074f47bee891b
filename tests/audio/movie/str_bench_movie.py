#!/usr/bin/env python3
"""Writes a movie that movie_bench decodes: 320 x 240 MDEC frames of both
versions with sound sectors between them. By default as dense as real ones;
with --dense, every block carries escapes of large levels beside codes of the
table, taken in turn so that each frame uses every one of them, at quantiser
scales up to 63.

Usage: str_bench_movie.py OUT.str [--dense]
"""
import random
import sys

import str_fixture

WIDTH, HEIGHT = 320, 240
FRAMES = 60
TABLE_CODES = [(0, 1)] + sorted(str_fixture.AC)


def dense_frame(rng, version, start):
    """Each block: three escapes of levels 100 to 511 between four codes of
    the table, which run on from block to block."""
    macroblocks, code = [], start
    for _ in range((WIDTH // 16) * (HEIGHT // 16)):
        blocks = []
        for _ in range(6):
            events, pos = [], 0
            for i in range(7):
                if i % 2:
                    run, level = rng.randrange(8), rng.randrange(100, 512)
                else:
                    run, level = TABLE_CODES[code % len(TABLE_CODES)]
                    code += 1
                if pos + run + 1 > 63:
                    break
                pos += run + 1
                events.append((run, -level if rng.random() < 0.5 else level))
            dc = rng.randrange(-300, 300) if version == 2 else 4 * rng.randrange(-70, 70)
            blocks.append((dc, events))
        macroblocks.append(blocks)
    return str_fixture.encode_frame(version, macroblocks)


def main():
    dense = "--dense" in sys.argv[2:]
    rng = random.Random(4109)
    frames = []
    for f in range(FRAMES):
        version = 2 + f % 2
        if dense:
            qscale = 63 - (f * 8) % 63
            bitstream = dense_frame(rng, version, 37 * f)
        else:
            qscale = 1 + f % 8
            bitstream = str_fixture.random_frame(rng, version, qscale, WIDTH, HEIGHT)
        sectors = (len(bitstream) + 8 + str_fixture.PAYLOAD - 1) // str_fixture.PAYLOAD
        if sectors > 16:
            sys.exit("frame %d needs %d sectors" % (f, sectors))
        frames.append((version, qscale, sectors, bitstream))
    str_fixture.write_movie(sys.argv[1], frames, WIDTH, HEIGHT, rng, audio_every=8)


if __name__ == "__main__":
    main()
