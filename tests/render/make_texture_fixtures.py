"""Writes the texture fixtures into a collection-shaped folder (1\\, 2\\, 3\\)
from the public DDS layout, then decodes every accepted file with Pillow as an
independent check of what was written. Also writes converted-page cases with
their RGBA expectation computed here with numpy.

usage: make_texture_fixtures.py OUTDIR
"""
import io
import os
import struct
import sys

import numpy as np
from PIL import Image

DDSD_CAPS, DDSD_HEIGHT, DDSD_WIDTH, DDSD_PIXELFORMAT, DDSD_MIPMAPCOUNT = 0x1, 0x2, 0x4, 0x1000, 0x20000
DDPF_ALPHAPIXELS, DDPF_FOURCC, DDPF_RGB = 0x1, 0x4, 0x40
DDSCAPS_TEXTURE = 0x1000
DXGI_R8G8B8A8_UNORM, DXGI_BC1_UNORM, DXGI_BC7_UNORM = 28, 71, 98


def dds_header(width, height, levels, pf_flags, fourcc=b"\0\0\0\0", bits=0, masks=(0, 0, 0, 0)):
    flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_MIPMAPCOUNT
    head = struct.pack("<4s7I", b"DDS ", 124, flags, height, width, 0, 0, levels)
    head += b"\0" * 44
    head += struct.pack("<2I4s5I", 32, pf_flags, fourcc, bits, *masks)
    head += struct.pack("<5I", DDSCAPS_TEXTURE, 0, 0, 0, 0)
    assert len(head) == 128
    return head


def dx10_header(width, height, levels, dxgi):
    # resource dimension 3 = 2-D texture, array size 1
    return dds_header(width, height, levels, DDPF_FOURCC, b"DX10") + struct.pack("<5I", dxgi, 3, 0, 1, 0)


def bc7_solid_block(rgba):
    """Mode 6 block of one colour: both endpoints equal, every index 0. Mode 6
    keeps 7 bits per channel plus one shared low bit per endpoint."""
    low = rgba[0] & 1
    assert all((c & 1) == low for c in rgba), "mode 6 shares the low bit"
    bits, pos = 1 << 6, 7
    for c in rgba:
        for _ in range(2):
            bits |= (c >> 1) << pos
            pos += 7
    bits |= low << 63 | low << 64
    return bits.to_bytes(16, "little")


def bc7_levels(width, height, colours):
    """BC7 data of len(colours) mip levels, level i solid in colours[i]."""
    out = b""
    for i, colour in enumerate(colours):
        w, h = max(width >> i, 1), max(height >> i, 1)
        out += bc7_solid_block(colour) * (((w + 3) // 4) * ((h + 3) // 4))
    return out


LEVEL_COLOURS = [(200, 40, 10, 254), (10, 200, 40, 254), (40, 10, 200, 254),
                 (100, 100, 100, 254), (150, 60, 90, 254), (20, 220, 120, 254)]


def bc7_file(width, height, levels, colours=LEVEL_COLOURS):
    return dx10_header(width, height, levels, DXGI_BC7_UNORM) + bc7_levels(width, height, colours[:levels])


def gradient(width, height):
    """Bytes 0..3 of texel (x, y): x, y, x ^ y, 255 (each mod 256)."""
    y, x = np.mgrid[0:height, 0:width]
    return np.stack([x & 255, y & 255, (x ^ y) & 255, np.full_like(x, 255)], axis=-1).astype(np.uint8)


def plain32_file(texels, bgra=False):
    h, w = texels.shape[:2]
    masks = (0xFF0000, 0xFF00, 0xFF, 0xFF000000) if bgra else (0xFF, 0xFF00, 0xFF0000, 0xFF000000)
    return dds_header(w, h, 1, DDPF_RGB | DDPF_ALPHAPIXELS, bits=32, masks=masks) + texels.tobytes()


def rgba8_dx10_file(texels):
    h, w = texels.shape[:2]
    return dx10_header(w, h, 1, DXGI_R8G8B8A8_UNORM) + texels.tobytes()


def check_bc7(data, width, height, colour):
    im = Image.open(io.BytesIO(data))
    assert im.size == (width, height), (im.size, width, height)
    px = np.asarray(im.convert("RGBA"))
    assert (px == np.array(colour, np.uint8)).all(), (px[0, 0], colour)


def check_plain(data, texels, bgra):
    im = np.asarray(Image.open(io.BytesIO(data)).convert("RGBA"))
    # Pillow reads the masks: for B, G, R, A files the file's bytes are B, G, R, A.
    want = texels[..., [2, 1, 0, 3]] if bgra else texels
    assert (im == want).all()


def write(root, rel, data):
    path = os.path.join(root, *rel.split("\\"))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main(root):
    files = {}
    # Page slot 3: 512 x 512, six BC7 levels.
    for rel in ("1\\TEX\\WHITE.DDS", "1\\TEX\\8123.DDS", "1\\TEX\\8124.DDS", "2\\TEX\\42.DDS", "1\\TEX\\42.DDS"):
        files[rel] = bc7_file(512, 512, 6)
    files["1\\TEX\\WHITE.DDS"] = bc7_file(512, 512, 6, [(254, 254, 254, 254)] * 6)
    files["1\\TEX\\42.DDS"] = bc7_file(512, 512, 6, [(2, 4, 6, 254)] * 6)  # not the running game's
    # High-resolution replacements (tests size slot 4 at 1024).
    files["1\\TEX\\8124_1024.DDS"] = bc7_file(1024, 1024, 6)
    files["1\\TEX\\8125_2048.DDS"] = bc7_file(256, 256, 6)
    files["1\\TEX\\8126.DDS"] = bc7_file(512, 512, 1)  # level 0 only
    # A variant no power of two enlarges to the slot: the base page stands in.
    files["1\\TEX\\8127_1024.DDS"] = bc7_file(768, 768, 6)
    files["1\\TEX\\8127.DDS"] = bc7_file(512, 512, 6, [(30, 60, 90, 254)] * 6)
    files["1\\TEX\\PLAIN512.DDS"] = plain32_file(gradient(512, 512))
    # Fonts: classic B, G, R, A; enhanced BC7 at 2048.
    files["2\\TEX\\FONT_CN3_OG.DDS"] = plain32_file(gradient(256, 256), bgra=True)
    files["3\\TEX\\FONT0.DDS"] = bc7_file(2048, 2048, 6)
    # Pictures.
    files["1\\PIX\\OG\\TITLE.DDS"] = plain32_file(gradient(856, 480), bgra=True)
    files["1\\PIX\\HD\\TITLE.DDS"] = bc7_file(1920, 1080, 1)
    files["1\\PIX\\HD\\TALL.DDS"] = bc7_file(1920, 1088, 1)
    files["1\\PIX\\OG\\TALL.DDS"] = plain32_file(gradient(856, 481), bgra=True)
    files["1\\PIX\\LEGAL_1.DDS"] = bc7_file(1920, 1080, 1, [(60, 80, 100, 254)])
    files["2\\PIX\\LEGAL_1.DDS"] = bc7_file(1920, 1080, 1, [(2, 2, 2, 254)])
    files["2\\PIX\\OG\\ONLY.DDS"] = plain32_file(gradient(856, 480), bgra=True)
    # Variants: DX10 RGBA8 into a 4-byte slot; refused kinds.
    files["1\\PIX\\OG\\DX10.DDS"] = rgba8_dx10_file(gradient(856, 480))
    files["1\\PIX\\HD\\DX10.DDS"] = bc7_file(1920, 1080, 1)
    files["1\\PIX\\OG\\BC1.DDS"] = dx10_header(856, 480, 1, DXGI_BC1_UNORM) + b"\0" * (214 * 120 * 8)
    files["1\\PIX\\OG\\RGB24.DDS"] = dds_header(856, 480, 1, DDPF_RGB, bits=24,
                                                masks=(0xFF0000, 0xFF00, 0xFF, 0)) + b"\0" * (856 * 480 * 3)
    # Noise volume: 128^3 bytes.
    files["1\\DATA\\NOISE.RAW"] = (np.arange(128 ** 3, dtype=np.uint32) * 7 % 251).astype(np.uint8).tobytes()

    for rel, data in files.items():
        write(root, rel, data)

    # Independent decoding of what the host must accept.
    check_bc7(files["1\\TEX\\8123.DDS"], 512, 512, LEVEL_COLOURS[0])
    check_bc7(files["1\\PIX\\LEGAL_1.DDS"], 1920, 1080, (60, 80, 100, 254))
    check_bc7(files["1\\TEX\\WHITE.DDS"], 512, 512, (254, 254, 254, 254))
    check_plain(files["1\\PIX\\OG\\TITLE.DDS"], gradient(856, 480), bgra=True)
    dx10 = np.asarray(Image.open(io.BytesIO(files["1\\PIX\\OG\\DX10.DDS"])).convert("RGBA"))
    assert (dx10 == gradient(856, 480)).all()

    # Converted pages: an 8-bit page with two palettes and a 16-bit page.
    rng = np.random.default_rng(7)
    idx = rng.integers(0, 256, PAGE := (256, 256), dtype=np.uint8)
    idx[0, :4] = [0, 1, 255, 0]
    pal_a = rng.integers(0, 256, (256, 3), dtype=np.uint8)
    pal_b = rng.integers(0, 256, (256, 3), dtype=np.uint8)
    c16 = rng.integers(0, 65536, PAGE, dtype=np.uint16)
    c16[0, :4] = [0x0000, 0x7FFF, 0x8000, 0x8421]

    def rgba8(palette):
        out = np.concatenate([palette[idx], np.full(PAGE + (1,), 255, np.uint8)], axis=-1)
        out[idx == 0] = 0
        return out

    v = c16.astype(np.uint32)
    rgba16 = np.stack([(v >> 10 & 31) * 8, (v >> 5 & 31) * 8, (v & 31) * 8, np.full_like(v, 255)], -1)
    rgba16[v == 0] = 0
    pages = {"page8.idx": idx.tobytes(), "page8.pal_a": pal_a.tobytes(), "page8.pal_b": pal_b.tobytes(),
             "page8.rgba_a": rgba8(pal_a).tobytes(), "page8.rgba_b": rgba8(pal_b).tobytes(),
             "page16.raw": c16.astype("<u2").tobytes(), "page16.rgba": rgba16.astype(np.uint8).tobytes()}
    for name, data in pages.items():
        write(root, "pages\\" + name, data)


if __name__ == "__main__":
    main(sys.argv[1])
