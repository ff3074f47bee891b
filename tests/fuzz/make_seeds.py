#!/usr/bin/env python3
"""Writes a seed corpus for every fuzz target from what the tests use: the
files their fixture scripts generate (DDS textures, Ogg Theora movies, the STR
movie and its MDEC frames), files made by sox and oggenc as the music and
sound tests make them, and the text cases of the parser tests.

usage: make_seeds.py SOURCE_DIR NATIVE_BUILD_DIR OUT_DIR
Writes OUT_DIR/<target>/<seed> for each target; the native build's fixture
tests (render_fixtures, movie_fixtures) and str_fixtures must have run.
"""
import glob
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile

SRC, BUILD, OUT = sys.argv[1:4]
# Seeds only: what earlier runs grew in here goes.
shutil.rmtree(OUT, ignore_errors=True)
sys.path.insert(0, os.path.join(SRC, "tests/audio/movie"))
import str_fixture  # noqa: E402

SAVE_FILE_SIZE, OLD_SAVE_FILE_SIZE, SETTINGS_SIZE = 2564100, 1384452, 656


def put(target, name, data):
    os.makedirs(os.path.join(OUT, target), exist_ok=True)
    with open(os.path.join(OUT, target, name), "wb") as f:
        f.write(data)


def literals(test_source, keep):
    """The C++ string literals of a unit test that `keep` accepts."""
    with open(os.path.join(SRC, test_source), encoding="utf-8") as f:
        text = f.read()
    found = re.findall(r'"((?:[^"\\\n]|\\.)*)"', text)
    return [bytes(s, "utf-8").decode("unicode_escape").encode("latin-1") for s in found if keep(s)]


def tool(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def read(path):
    with open(path, "rb") as f:
        return f.read()


# Command lines and subtitle texts: the cases of their unit tests.
for i, line in enumerate(literals("tests/host/command_line_test.cpp", lambda s: s.startswith("-"))):
    put("command_line_fuzz", f"case{i}", line)
for i, text in enumerate(literals("tests/audio/subtitles_test.cpp", lambda s: "[" in s)):
    put("subtitle_text_fuzz", f"case{i}", text)

# DDS textures as the texture fixtures lay them out: slot byte, shape byte
# (bit 7 clear: the file as it is), then the file.
for i, path in enumerate(sorted(glob.glob(os.path.join(BUILD, "tests/render/fixtures/**/*.[dD][dD][sS]"), recursive=True))):
    data = read(path)
    if len(data) <= 360 * 1024:
        put("dds_fuzz", f"tex{i}", bytes([i & 0xFF, 0]) + data)

# Ogg Theora movies from the movie fixtures; the ones with sound also seed
# the music stream.
for path in sorted(glob.glob(os.path.join(BUILD, "tests/audio/movie_fixtures/*.ogv"))):
    data = read(path)
    if len(data) <= 256 * 1024:
        put("theora_source_fuzz", os.path.basename(path), data)
    if "vorbis" in os.path.basename(path) or "sound" in os.path.basename(path):
        put("music_stream_fuzz", os.path.basename(path), data)

# The STR movie and its frames' MDEC bitstreams with their chunk header.
put("str_reader_fuzz", "movie.str", read(os.path.join(BUILD, "tests/audio/movie/str_fixtures/movie.str")))
rng = random.Random(1107)
for version, qscale in ((2, 1), (2, 6), (3, 2), (3, 10)):
    frame = str_fixture.random_frame(rng, version, qscale, 32, 32)
    head = struct.pack("<BBHHH", version & 1, 0, 32, 32, qscale)
    put("mdec_bitstream_fuzz", f"v{version}q{qscale}", head + frame)
    put("mdec_differential_fuzz", f"v{version}q{qscale}", head + frame)
# Blocks past what 32-bit products hold: the high-contrast block, and
# escapes of large levels at scales up to the largest the header holds.
for version, qscale in ((2, 1), (3, 63), (2, 6000), (3, 65535)):
    blocks = [(0, [(rng.randrange(4), rng.randrange(-512, 512)) for _ in range(6)]) for _ in range(24)]
    blocks[2] = (0, [(6, 100), (3, 511)])  # the first luma block
    frame = str_fixture.encode_frame(version, [blocks[i:i + 6] for i in range(0, 24, 6)])
    put("mdec_differential_fuzz", f"saturating-v{version}q{qscale}", struct.pack("<BBHHH", version & 1, 0, 32, 32, qscale) + frame)
# Blocks at the edge of what the decoder's 32-bit sums hold: an escape of
# level -512 or 511 at position 63 (run 62), coefficient (7,7), crosses it
# near scale 1,642; some blocks carry a second coefficient or a large DC.
bound = random.Random(84)
for version, qscale in ((2, 1622), (2, 1623), (3, 1641), (2, 1642), (3, 1643), (2, 1931), (3, 7727)):
    blocks = []
    for k in range(24):
        events = [(62, (-512, 511)[k % 2])]
        if k % 3 == 1:
            run = bound.randrange(20)
            events = [(run, bound.randrange(-40, 41) or 1), (61 - run, events[0][1])]
        dc = bound.randrange(-512, 512) if version == 2 else 4 * bound.randrange(-128, 128)
        blocks.append((dc, events))
    frame = str_fixture.encode_frame(version, [blocks[i:i + 6] for i in range(0, 24, 6)])
    put("mdec_differential_fuzz", f"bound-v{version}q{qscale}", struct.pack("<BBHHH", version & 1, 0, 32, 32, qscale) + frame)

with tempfile.TemporaryDirectory() as tmp:
    # Music tracks as the music tests make them: 44.1 kHz, stereo and mono.
    for channels in (1, 2):
        wav, ogg = os.path.join(tmp, "t.wav"), os.path.join(tmp, f"t{channels}.ogg")
        tool("sox", "-n", "-r", "44100", "-c", str(channels), "-b", "16", wav, "synth", "0.2", "sine", "440")
        tool("oggenc", "-Q", "-q", "0", "-o", ogg, wav)
        put("music_stream_fuzz", f"track{channels}.ogg", read(ogg))
    # Sample images: pitch and loop bytes, then a RIFF WAVE file.
    for bits, rate in ((8, 11025), (16, 22050)):
        wav = os.path.join(tmp, "s.wav")
        tool("sox", "-n", "-r", str(rate), "-c", "1", "-b", str(bits), wav, "synth", "0.01", "sine", "300")
        put("sample_image_fuzz", f"pcm{bits}", struct.pack("<iB", 4096, bits == 16) + read(wav))

# Save files: length, then a current and an old file's first bytes, which the
# fuzzer repeats up to that length. The upgrade takes a version, a settings
# block and slot bytes.
settings = bytes(range(256)) * 2 + bytes(SETTINGS_SIZE - 512)
put("save_loader_fuzz", "current", struct.pack("<II", SAVE_FILE_SIZE, 60) + settings)
put("save_loader_fuzz", "old", struct.pack("<II", OLD_SAVE_FILE_SIZE, 59) + settings)
put("save_loader_fuzz", "fresh", struct.pack("<II", 4, 0))
put("settings_upgrade_fuzz", "old59", struct.pack("<I", 58) + settings + b"slot")
put("settings_upgrade_fuzz", "old1", struct.pack("<I", 0) + bytes(SETTINGS_SIZE) + b"\0")

# Pad reports: a mode byte (family, transport, version), then a report.
for mode in range(8):
    report = bytes([1, 0x80, 0x80, 0x80, 0x80, 8, 0, 0]) + bytes(rng.randrange(256) for _ in range(70))
    put("pad_report_fuzz", f"mode{mode}", bytes([mode]) + report)
