#!/usr/bin/env python3
"""Writes the movie that movie_bench decodes: 320 x 240 MDEC frames of both
versions, as dense as real ones, with sound sectors between them.

Usage: str_bench_movie.py OUT.str
"""
import random
import sys

import str_fixture

WIDTH, HEIGHT = 320, 240
FRAMES = 60


def main():
    rng = random.Random(4109)
    frames = []
    for f in range(FRAMES):
        version, qscale = 2 + f % 2, 1 + f % 8
        bitstream = str_fixture.random_frame(rng, version, qscale, WIDTH, HEIGHT)
        sectors = min(16, (len(bitstream) + 8 + str_fixture.PAYLOAD - 1) // str_fixture.PAYLOAD)
        frames.append((version, qscale, sectors, bitstream))
    str_fixture.write_movie(sys.argv[1], frames, WIDTH, HEIGHT, rng, audio_every=8)


if __name__ == "__main__":
    main()
