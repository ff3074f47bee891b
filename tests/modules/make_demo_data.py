#!/usr/bin/env python3
"""Writes the data the test modules' demo reads into a collection-shaped
folder (1\\, 2\\, 3\\): the white texture, the noise volume, a texture page,
the classic start-up font of each game and a short movie in both forms (a
classic STR file for the first game, an Ogg Theora file made by ffmpeg for
the others). Run at build time; scripts/run and the screenshot test copy
the folder beside the modules.

usage: make_demo_data.py OUTDIR
"""
import random
import subprocess
import sys
from pathlib import Path

import numpy as np
from PIL import Image, ImageDraw, ImageFont

TESTS = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(TESTS / "render"))
sys.path.insert(0, str(TESTS / "audio" / "movie"))
from make_texture_fixtures import bc7_file, bc7_solid_block, dx10_header, DXGI_BC7_UNORM, plain32_file, write  # noqa: E402
import str_fixture  # noqa: E402

# The demo's page: a 4 x 4 checker of two colours (squares of 128 texels, so
# every mip level down to 16 texels keeps whole 4 x 4 blocks of one colour).
PAGE_NUMBER = 8100
CHECKER = [(200, 120, 40, 254), (40, 100, 160, 254)]
# The font page: 16 x 16 cells of 16 texels; glyphs white, coverage in alpha.
# Cell 127 is a solid block, for a pixel that does not depend on a glyph's shape.
FONT_CELL = 16
BLOCK_GLYPH = 127
# The classic movie: flat macroblocks, left half one colour, right half another
# (Y, Cb, Cr), the same in every frame.
MOVIE_W, MOVIE_H, MOVIE_FRAMES = 320, 240, 120
MOVIE_LEFT, MOVIE_RIGHT = (150, 90, 170), (110, 170, 100)
# The Theora movie: not 320 wide, so it is shown as a studio-range picture;
# four flat quadrants (Y, Cb, Cr), top row first, the same in every frame.
THEORA_W, THEORA_H, THEORA_RATE, THEORA_SECONDS = 480, 256, 15, 4
THEORA_QUADRANTS = (((120, 100, 170), (90, 160, 110)), ((160, 140, 90), (60, 120, 140)))
NOISE_SIZE = 128


def noise_volume():
    """Ripples in x and y, the same in every layer: bytes x + 128 y + 128^2 z."""
    x = np.arange(NOISE_SIZE)
    field = 128 + 60 * np.sin(2 * np.pi * x / 32)[None, :] + 50 * np.sin(2 * np.pi * x / 64)[:, None]
    layer = np.rint(field).astype(np.uint8)
    return np.broadcast_to(layer, (NOISE_SIZE,) * 3).tobytes()


def checker_page(size=512, levels=6):
    out = b""
    for level in range(levels):
        blocks = max(size >> level, 4) // 4
        square = max(128 >> level, 4) // 4  # in blocks
        for by in range(blocks):
            for bx in range(blocks):
                out += bc7_solid_block(CHECKER[(bx // square + by // square) % 2])
    return dx10_header(size, size, levels, DXGI_BC7_UNORM) + out


def font_page():
    """R, G, B, A texels of the 256 x 256 font page."""
    image = Image.new("RGBA", (256, 256), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    font = ImageFont.load_default()
    for code in range(32, 127):
        x, y = (code % 16) * FONT_CELL, (code // 16) * FONT_CELL
        draw.text((x + 3, y + 2), chr(code), font=font, fill=(255, 255, 255, 255))
    x, y = (BLOCK_GLYPH % 16) * FONT_CELL, (BLOCK_GLYPH // 16) * FONT_CELL
    draw.rectangle((x, y, x + FONT_CELL - 1, y + FONT_CELL - 1), fill=(255, 255, 255, 255))
    return np.asarray(image)


def classic_movie(path):
    def dc(sample):
        return 4 * (sample - 128)

    frames = []
    for f in range(MOVIE_FRAMES):
        version = 2 if f % 2 == 0 else 3
        macroblocks = []
        for c in range(MOVIE_W // 16):
            y, cb, cr = (dc(v) for v in (MOVIE_LEFT if c < MOVIE_W // 32 else MOVIE_RIGHT))
            for _ in range(MOVIE_H // 16):
                macroblocks.append([(cr, []), (cb, [])] + [(y, [])] * 4)
        frames.append((version, 1, 8, str_fixture.encode_frame(version, macroblocks)))
    path.parent.mkdir(parents=True, exist_ok=True)
    str_fixture.write_movie(path, frames, MOVIE_W, MOVIE_H, random.Random(21))


def theora_movie(path):
    """Raw 4:2:0 frames through ffmpeg's Theora encoder, which keeps flat
    blocks as they are."""
    w, h = THEORA_W, THEORA_H
    luma, chroma = np.zeros((h, w), np.uint8), np.zeros((2, h // 2, w // 2), np.uint8)
    for r, row in enumerate(THEORA_QUADRANTS):
        for c, (y, cb, cr) in enumerate(row):
            luma[r * h // 2:(r + 1) * h // 2, c * w // 2:(c + 1) * w // 2] = y
            chroma[:, r * h // 4:(r + 1) * h // 4, c * w // 4:(c + 1) * w // 4] = np.array([cb, cr])[:, None, None]
    frame = luma.tobytes() + chroma.tobytes()
    path.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", f"{w}x{h}",
                    "-r", str(THEORA_RATE), "-i", "-", "-c:v", "libtheora", "-q:v", "10", str(path)],
                   input=frame * (THEORA_RATE * THEORA_SECONDS), check=True)


def main(root):
    root = Path(root)
    files = {
        "1\\TEX\\WHITE.DDS": bc7_file(512, 512, 6, [(254, 254, 254, 254)] * 6),
        f"1\\TEX\\{PAGE_NUMBER}.DDS": checker_page(),
        "1\\DATA\\NOISE.RAW": noise_volume(),
    }
    font = plain32_file(font_page()[..., [2, 1, 0, 3]].copy(), bgra=True)
    for game in "123":
        files[game + "\\TEX\\FONT0_OG.DDS"] = font
    for rel, data in files.items():
        write(str(root), rel, data)
    # The first game shows the classic movie, the others the Theora one.
    classic_movie(root / "1" / "FMV" / "OG" / "DEMO.FMV")
    for game in "23":
        theora_movie(root / game / "FMV" / "HD" / "DEMO.OGV")
    (root / ".done").write_text("")


if __name__ == "__main__":
    main(sys.argv[1])
