"""Cut-scenes played by a game module: an Ogg Theora file made with ffmpeg,
and a classic STR file written here, each opened, updated frame by frame
until its end, and closed."""
import random
import subprocess
import sys
import time
import unittest
from pathlib import Path

import numpy as np

from harness import Collection
from test_audio import RATE, read_capture
from test_meshes import srgb_byte
from test_music import encode, full_gain, oggdec, track_positions, without_dropouts

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "audio" / "movie"))
import str_fixture  # noqa: E402

FRAMES = 15  # one second at 15 frames per second


def make_movie(path):
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"testsrc=size=160x120:rate=15:duration=1",
                    "-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-map", "1:a", "-map", "0:v",
                    "-pix_fmt", "yuv420p", "-c:v", "libtheora", "-c:a", "libvorbis", str(path)], check=True)


def add_warm_movie(c):
    """A short classic movie without a sound track, which the scenario shows
    for one frame before the one under test (VESK_WARM_MOVIE). Mesa's
    software renderer compiles the movie program's code at its first draw:
    40 to 125 ms measured on a loaded machine, which with the read-backs and
    the present held the main thread past the 133 ms of queued sound and
    starved the device at the first frame. That is the test renderer's cost,
    not the movie's."""
    folder = c.root / "1" / "FMV" / "OG"
    folder.mkdir(parents=True, exist_ok=True)
    str_fixture.write_movie(folder / "WARM.FMV", [classic_frame(f) for f in range(3)], CLASSIC_W, CLASSIC_H,
                            random.Random(1), audio_every=4)
    c.env["VESK_WARM_MOVIE"] = "FMV\\WARM.STR"


class Movie(unittest.TestCase):
    def test_theora_movie_plays_every_frame_then_ends(self):
        with Collection(windowed=True, scenario="movie", env={"VESK_MOVIE": "FMV\\CLIP.FMV"}) as c:
            folder = c.root / "1" / "FMV" / "HD"
            folder.mkdir(parents=True)
            make_movie(folder / "CLIP.OGV")
            r = c.run()
            self.assertEqual(0, r.returncode, r.stderr)
            self.assertEqual(["open short=0 missing=0"], r.lines("open short"))
            self.assertEqual(["open FMV\\CLIP.FMV=1"], r.lines("open FMV"))
            # The classic version is missing: the Theora one plays alone until
            # its end ends the movie. A slow frame (software GL under load)
            # skips the frames that fell due meanwhile, so at most FRAMES show.
            updates = r.lines("update")
            shown = len(updates) - 1
            self.assertEqual(["update 1"] * shown + ["update 0"], updates)
            self.assertGreaterEqual(shown, 1)
            self.assertLessEqual(shown, FRAMES)
            self.assertEqual([f"frames {shown}"], r.lines("frames"))
            self.assertEqual(["after close update=0"], r.lines("after close"))

    def slow_movie_with_sound(self, c):
        """CLIP: 2 s at 10 frames a second, with a sound track."""
        folder = c.root / "1" / "FMV" / "HD"
        folder.mkdir(parents=True)
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2",
                        "-pix_fmt", "yuv420p", "-c:v", "libtheora", str(folder / "CLIP.OGV")], check=True)
        add_warm_movie(c)
        (c.root / "1" / "TRACKS").mkdir()
        (c.root / "1" / "TRACKS" / "CLIP.OGG").write_bytes(encode(c.root, "track", 3).read_bytes())

    def test_sound_keeps_flowing_while_the_movie_waits_for_its_frames(self):
        # At 10 frames a second updateMovie waits 100 ms for each frame, longer
        # than a sound buffer lasts (1/15 s): a wait that does not answer the
        # device's reports lets it run dry again and again (7 to 9 gaps a run
        # measured). The test device plays in real time, as a card does.
        with Collection(windowed=True, scenario="movie", env={"VESK_MOVIE": "FMV\\CLIP.FMV"}) as c:
            self.slow_movie_with_sound(c)
            r = c.run()
            captured = read_capture(c)
        self.assertEqual(0, r.returncode, r.stderr)
        self.assertEqual(["warm FMV\\WARM.STR=1 update=1"], r.lines("warm"))
        self.assertEqual("update 0", r.lines("update")[-1])
        found = gaps(captured)
        print(f"{len(found)} gaps in {len(captured) / RATE:.2f} s of capture: {found[:10]}")
        # The track plays from the open to the close: about the 2 s of pictures.
        self.assertGreater(len(without_dropouts(captured)), RATE * 3 // 2)
        assert_no_recurring_underruns(self, found)

    def test_a_device_that_never_plays_holds_up_neither_movie_nor_quit(self):
        # The wait answers the device's reports without waiting for any.
        with Collection(windowed=True, scenario="movie", env={"VESK_MOVIE": "FMV\\CLIP.FMV"}) as c:
            c.use_sound_device(stalled=True)
            self.slow_movie_with_sound(c)
            start = time.monotonic()
            r = c.run()  # a hang fails at the run timeout
            took = time.monotonic() - start
            captured = read_capture(c)
        self.assertEqual(0, r.returncode, r.stderr)
        updates = r.lines("update")
        self.assertEqual(["update 1"] * (len(updates) - 1) + ["update 0"], updates)
        self.assertGreaterEqual(len(updates), 2)
        self.assertEqual(["after close update=0"], r.lines("after close"))
        # The device took what fits in its ring and played none of it.
        self.assertLess(len(without_dropouts(captured)), RATE // 4)
        print(f"run with a stalled device took {took:.2f} s")


# The classic movie: 320 x 240 (so converted with full-range coefficients),
# each macroblock one flat colour, DC only. Frames of 8 sectors play for 2
# ticks, every third frame has 3 sectors and plays for 1.
CLASSIC_W, CLASSIC_H = 320, 240
CLASSIC_FRAMES = 30
BAND = 44  # rows cut above and below while the first game runs
W, H = 640, 480  # render size: 2 window pixels per movie unit, no bars (m = 0)
# Macroblocks (column, row) looked at: all inside the rows left after the cut.
POINTS = [(1, 3), (6, 5), (12, 8), (18, 11), (9, 10)]
CUT_AWAY = (10, 1)  # plane rows 16..31 lie in the band above the picture


def frame_sectors(f):
    return 3 if f % 3 == 2 else 8


def ticks_of(sectors):
    return 2 if 150 // sectors < 20 else 1


def samples(f, c, r):
    """Y, Cb, Cr of macroblock (c, r) in frame f; Y at POINTS[0] differs
    from frame to frame."""
    return (30 + (7 * c + 11 * r + 13 * f) % 200, 78 + (5 * c + 9 * f) % 100, 78 + (9 * r + 7 * f) % 100)


def dc_for(sample):
    return 4 * (sample - 128)


def decoded(dc):
    """What a DC-only block decodes to (the inverse transform passes it through)."""
    return min(max(((dc * 256 + 512) >> 10) + 128, 0), 255)


def classic_frame(f):
    version = 2 if f % 2 == 0 else 3
    macroblocks = []
    for c in range(CLASSIC_W // 16):
        for r in range(CLASSIC_H // 16):
            y, cb, cr = (dc_for(v) for v in samples(f, c, r))
            macroblocks.append([(cr, []), (cb, [])] + [(y, [])] * 4)
    return version, 1, frame_sectors(f), str_fixture.encode_frame(version, macroblocks)


def shown_rgb(y, cb, cr):
    """Program 73 on a 320-wide picture: full-range Y'CbCr, the 2.2 power,
    then the framebuffer's sRGB encoding."""
    y, cb, cr = y / 255, cb / 255 - 0.5, cr / 255 - 0.5
    rgb = (y + 1.402 * cr, y - 0.3437 * cb - 0.7143 * cr, y + 1.772 * cb)
    return tuple(srgb_byte(max(v, 0.0) ** 2.2) for v in rgb)


def gaps(frames, longest=16):
    """Runs of silent frames longer than a sweep ever has, between the first
    and the last sound: the device ran dry (an underrun). Each as (start
    counted from the first sound, length), in frames."""
    sound = np.nonzero(np.any(frames != 0, axis=1))[0]
    if len(sound) == 0:
        return []
    silent = np.all(frames[sound[0]:sound[-1] + 1] == 0, axis=1)
    edges = np.diff(np.concatenate([[0], silent.astype(int), [0]]))
    runs = zip(np.nonzero(edges == 1)[0], np.nonzero(edges == -1)[0])
    return [(int(start), int(end - start)) for start, end in runs if end - start > longest]


def assert_no_recurring_underruns(test, found):
    """A wait that leaves the device unanswered runs it dry at frame after
    frame (8 gaps in a 2 s movie). One or two underruns are the machine's:
    the main thread answers the device between frames, and under CPU load it
    can miss the 1/15 s a buffer lasts. Those come alone, not at every frame,
    and their length is the length of the stall (10 ms seen at a load of 10
    on 8 cores, 310 ms at a load of 25 with software GL)."""
    test.assertLessEqual(len(found), 2, found)


def window_point(c, r):
    """Bottom-up window pixel at the centre of macroblock (c, r): plane rows
    map to movie units one to one, and a unit is 2 pixels."""
    return 2 * (16 * c + 8), H - 1 - 2 * (16 * r + 8)


SLOW_TICKS = 6  # ticks a second of the slow-motion clock that -dev allows
SLOW_FRAMES = 6


class ClassicMovieSound(unittest.TestCase):
    def test_sound_keeps_flowing_while_the_movie_waits_for_its_frames(self):
        # The device reports each buffer done through the window's messages,
        # which must be answered while updateMovie waits for the next frame.
        # At 30 ticks a second a classic frame lasts at most 2 ticks, one
        # sound buffer (1/15 s): a wait that leaves the reports unanswered is
        # caught up by the pump between frames, and the device ran dry only
        # now and then (0 to 3 gaps a run, measured). On the slow clock each
        # frame of 8 sectors (2 ticks) waits 1/3 s, longer than both buffers
        # queued (2/15 s), so such a wait runs the device dry at every frame
        # (6 gaps of about 200 ms), while a loaded machine's stalls stay rare.
        with Collection(windowed=True, scenario="classic_movie",
                        env={"VESK_MOVIE": "FMV\\INTRO.STR", "VESK_TICK_RATE": str(SLOW_TICKS)}) as c:
            folder = c.root / "1" / "FMV" / "OG"
            folder.mkdir(parents=True)
            frames = [(version, q, 8, data) for version, q, _, data in map(classic_frame, range(SLOW_FRAMES))]
            str_fixture.write_movie(folder / "INTRO.FMV", frames, CLASSIC_W, CLASSIC_H, random.Random(4107),
                                    audio_every=4)
            add_warm_movie(c)
            (c.root / "1" / "TRACKS").mkdir()
            (c.root / "1" / "TRACKS" / "INTRO.OGG").write_bytes(encode(c.root, "track", 3).read_bytes())
            r = c.run("-dev", "-width", str(W), "-height", str(H))
            captured = read_capture(c)
        self.assertEqual(0, r.returncode, r.stderr)
        self.assertEqual(["warm FMV\\WARM.STR=1 update=1"], r.lines("warm"))
        updates = r.lines("update")
        self.assertEqual(["update 1"] * (len(updates) - 1) + ["update 0"], updates)
        self.assertLessEqual(len(updates) - 1, SLOW_FRAMES)
        played_ms = int(r.lines("played ms")[0].split()[2])
        self.assertGreaterEqual(played_ms, 2 * SLOW_FRAMES * 1000 // SLOW_TICKS - 50, "played on the slow clock")
        found = gaps(captured)
        print(f"{len(found)} gaps in {len(captured) / RATE:.2f} s of capture: {found[:10]}")
        assert_no_recurring_underruns(self, found)
        # The track plays from the open to the close: about the 2.3 s of pictures.
        self.assertGreater(len(without_dropouts(captured)), RATE * 3 // 2)


class ClassicMovie(unittest.TestCase):
    """One run of the classic scenario, looked at from three sides."""

    @classmethod
    def setUpClass(cls):
        points = [window_point(c, r) for c, r in POINTS + [CUT_AWAY]]
        env = {"VESK_MOVIE": "FMV\\INTRO.STR", "VESK_POINTS": ";".join(f"{x},{y}" for x, y in points)}
        with Collection(windowed=True, scenario="classic_movie", env=env) as c:
            folder = c.root / "1" / "FMV" / "OG"
            folder.mkdir(parents=True)
            str_fixture.write_movie(folder / "INTRO.FMV", [classic_frame(f) for f in range(CLASSIC_FRAMES)],
                                    CLASSIC_W, CLASSIC_H, random.Random(4107), audio_every=4)
            add_warm_movie(c)
            (c.root / "1" / "TRACKS").mkdir()
            track = encode(c.root, "track", 3)
            (c.root / "1" / "TRACKS" / "INTRO.OGG").write_bytes(track.read_bytes())
            cls.result = c.run("-width", str(W), "-height", str(H))
            cls.captured = read_capture(c) if c.capture.exists() else np.zeros((0, 2), np.int64)
            cls.heard = without_dropouts(cls.captured)
            cls.reference = oggdec(track)[:, 0]

    def setUp(self):
        self.assertEqual(0, self.result.returncode, self.result.stderr)

    def test_frames_come_on_the_tick_clock_until_the_end(self):
        r = self.result
        self.assertEqual(["run module=0 current=0"], r.lines("run module"))
        self.assertEqual(["open FMV\\INTRO.STR=1"], r.lines("open FMV"))
        updates = r.lines("update")
        shown = len(updates) - 1
        self.assertEqual(["update 1"] * shown + ["update 0"], updates)
        self.assertGreaterEqual(shown, 1)
        self.assertLessEqual(shown, CLASSIC_FRAMES)
        self.assertEqual([f"frames {shown}"], r.lines("frames"))
        self.assertEqual(["after close update=0"], r.lines("after close"))
        # Frame k is due once the ticks of the frame read before it have
        # passed (the first waits for its own); the end comes after the last
        # frame's. The movie cannot end sooner than that.
        ticks = [ticks_of(frame_sectors(f)) for f in range(CLASSIC_FRAMES)]
        end_tick = ticks[0] + sum(ticks)
        played_ms = int(r.lines("played ms")[0].split()[2])
        self.assertGreaterEqual(played_ms, (end_tick - 1) * 1000 // 30 - 20)

    def test_pictures_are_the_frames_in_order_with_the_bands_cut(self):
        r = self.result
        if r.lines("movie textures") != ["movie textures 1"]:
            self.skipTest("the texture-slot services are not published in this build")
        blocks, current = [], None
        for line in r.log:
            if line.startswith("shown "):
                self.assertIn(f"size {W} {H} render {W} {H}", line)
                current = []
                blocks.append(current)
            elif line.startswith("pixel ") and current is not None:
                current.append(tuple(int(v) for v in line.split()[3:6]))
        self.assertEqual(len(r.lines("update 1")), len(blocks))
        expected = {f: [shown_rgb(*samples(f, c, r)) for c, r in POINTS] for f in range(CLASSIC_FRAMES)}
        seen = []
        for pixels in blocks:
            # The first game's band above the picture is cut: not drawn.
            self.assertEqual((255, 0, 255), pixels[-1])
            matches = [f for f, want in expected.items()
                       if all(abs(w - h) <= 3 for rgb, wrgb in zip(pixels, want) for w, h in zip(wrgb, rgb))]
            self.assertEqual(1, len(matches), f"{pixels} is no single frame")
            seen.append(matches[0])
        self.assertEqual(sorted(set(seen)), seen, "frames in order, each once")
        print(f"{len(seen)} of {CLASSIC_FRAMES} classic frames shown and matched")
        # The expectation's own footing: a DC-only block decodes exactly.
        self.assertEqual([decoded(dc_for(v)) for v in (0, 30, 128, 229, 255)], [0, 30, 128, 229, 255])

    def test_sound_track_plays_from_its_start_until_the_movie_closes(self):
        # INTRO.OGG, started by openMovie as a one-shot: at full gain after
        # the ramp it is the decode itself, until closeMovie stops it.
        heard, reference = self.heard, self.reference
        start, frame = track_positions(heard[:, 0], reference, len(reference) + RATE)
        played = frame < len(reference)
        self.assertGreater(played.sum(), RATE // 2)
        self.assertLessEqual(int(np.abs(full_gain(reference)[frame[played]] - heard[start:, 0][played]).max()), 1)


if __name__ == "__main__":
    unittest.main()
