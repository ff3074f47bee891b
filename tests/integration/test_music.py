"""Music as heard: Ogg Vorbis tracks made with sox and oggenc, captured from
the tests' ALSA device and compared with the decodes of ffmpeg and oggdec."""
import subprocess
import unittest

import numpy as np

from harness import Collection
from test_audio import RATE, read_capture

BUFFER_FRAMES = 2940
RAMP_FRAMES = 6 * BUFFER_FRAMES  # silence to full gain takes under 0.37 s


def encode(folder, name, seconds, channels=2, rate=RATE, sweeps=("300-3000", "3000-300")):
    """name.OGG of sweeps (nothing repeats inside the track) and oggdec's decode."""
    wav, ogg = folder / f"{name}.wav", folder / f"{name}.OGG"
    synth = [w for s in sweeps[:channels] for w in ("sine", s)]
    subprocess.run(["sox", "-n", "-r", str(rate), "-c", str(channels), "-b", "16", str(wav), "synth",
                    str(seconds), *synth, "vol", "0.5"], check=True)
    subprocess.run(["oggenc", "-Q", "-q", "4", "-o", str(ogg), str(wav)], check=True)
    return ogg


def oggdec(ogg, channels=2):
    raw = ogg.with_suffix(".raw")
    subprocess.run(["oggdec", "-Q", "-R", "-o", str(raw), str(ogg)], check=True)
    return np.fromfile(raw, "<i2").reshape(-1, channels).astype(np.int64)


def ffmpeg(ogg):
    raw = subprocess.run(["ffmpeg", "-v", "error", "-c:a", "libvorbis", "-i", str(ogg), "-f", "s16le",
                          "-acodec", "pcm_s16le", "-"], check=True, capture_output=True).stdout
    return np.frombuffer(raw, "<i2").reshape(-1, 2).astype(np.int64)


def without_dropouts(frames, longest=16):
    """Drops runs of silent frames longer than a sweep ever has: the device's
    own silence before the sound and at underruns."""
    silent = np.all(frames == 0, axis=1)
    edges = np.diff(np.concatenate([[0], silent.astype(int), [0]]))
    keep = np.ones(len(frames), bool)
    for start, end in zip(np.nonzero(edges == 1)[0], np.nonzero(edges == -1)[0]):
        if end - start > longest:
            keep[start:end] = False
    return frames[keep]


def track_positions(heard, reference, period):
    """For every frame heard from just after the ramp on, its frame in the
    track (modulo period), found by correlating a stretch of it."""
    probe_at = RAMP_FRAMES + BUFFER_FRAMES
    probe = heard[probe_at : probe_at + 8192].astype(float)
    padded = np.zeros(period)
    padded[: len(reference)] = reference
    twice = np.tile(padded, 2)
    n = len(twice) + len(probe)
    corr = np.fft.irfft(np.fft.rfft(twice, n) * np.conj(np.fft.rfft(probe, n)), n)
    phase = int(np.argmax(corr[:period]))
    return probe_at, phase + np.arange(len(heard) - probe_at)


def full_gain(samples):
    return (samples * 32769) >> 15  # the ramp's top level


class Music(unittest.TestCase):
    def play(self, scenario, tracks, text=None, track="TONE"):
        with Collection(windowed=True, scenario=scenario, env={"VESK_TRACK": track}) as c:
            (c.root / "1" / "TRACKS").mkdir()
            for name, make in tracks.items():
                (c.root / "1" / "TRACKS" / f"{name}.OGG").write_bytes(make(c.root).read_bytes())
            if text:
                (c.root / "1" / "TEXT").mkdir()
                (c.root / "1" / "TEXT" / f"{track}.TXT").write_bytes(text)
            r = c.run()
            self.assertEqual(0, r.returncode, r.stderr)
            return r, read_capture(c) if c.capture.exists() else np.zeros((0, 2), np.int64)

    def test_looping_track_after_the_ramp_equals_the_decode_and_loops_gaplessly(self):
        made = {}

        def tone(folder):
            made["ogg"] = encode(folder, "tone", 2)
            made["oggdec"], made["ffmpeg"] = oggdec(made["ogg"]), ffmpeg(made["ogg"])
            return made["ogg"]

        r, captured = self.play("music", {"TONE": tone}, text=b"[0]one\n[700]two\n[1400]three\n")
        by_oggdec, by_ffmpeg = made["oggdec"][:, 0], made["ffmpeg"][:, 0]
        period = len(by_oggdec)
        self.assertEqual(2 * RATE, period)
        heard = without_dropouts(captured)[:, 0]
        start, frame = track_positions(heard, by_oggdec, period)
        after_ramp = heard[start:]
        self.assertGreater(len(after_ramp), 2 * period, "two passes heard whole")
        frame %= period
        # oggdec rounds as vorbisfile does (only the float arithmetic of its
        # Linux build differs from the program's, by a unit at a handful of
        # places): at full gain every pass and loop point agrees within 1.
        self.assertLessEqual(int(np.abs(full_gain(by_oggdec)[frame] - after_ramp).max()), 1)
        # ffmpeg rounds its float output its own way (up to 2 units from
        # vorbisfile's) and does not trim the last packet to the stream's end,
        # so its decode may run past a pass: compare what lies inside one.
        inside = frame < len(by_ffmpeg)
        worst = int(np.abs(by_ffmpeg[frame[inside]] - after_ramp[inside]).max())
        self.assertLessEqual(worst, 3)
        print(f"{len(after_ramp) / period:.1f} loop passes after the ramp; largest difference from ffmpeg {worst}")

        # The lines come in order in the first pass (a loop drops the pending
        # entry), seen by a module polling getSubtitle. When each changes is a
        # matter of the play position, checked buffer by buffer in the unit
        # tests: this device takes the sound faster than real time.
        lines = [l.split(maxsplit=2)[2] for l in r.lines("subtitle ")]
        self.assertEqual(["one", "two", "three"], lines, r.log)

    def test_mono_chained_and_truncated_tracks_play_through_at_their_speed(self):
        for name in ("MONO", "CHAIN", "CUT"):
            with self.subTest(name):
                made = {}

                def make(folder):
                    if name == "MONO":
                        ogg = encode(folder, "mono", 1.5, channels=1)
                        made["ref"] = oggdec(ogg, 1)[:, 0]
                    elif name == "CUT":
                        data = encode(folder, "whole", 4).read_bytes()
                        ogg = folder / "cut.OGG"
                        ogg.write_bytes(data[: len(data) * 2 // 3])
                        made["ref"] = oggdec(ogg)[:, 0]
                    else:
                        a, b = encode(folder, "a", 0.8), encode(folder, "b", 0.8, sweeps=("5000-500", "500-5000"))
                        ogg = folder / "chain.OGG"
                        ogg.write_bytes(a.read_bytes() + b.read_bytes())
                        made["ref"] = oggdec(ogg)[:, 0]
                    return ogg

                _, captured = self.play("oneshot", {name: make}, track=name)
                heard = without_dropouts(captured)
                ref = made["ref"]
                start, frame = track_positions(heard[:, 0], ref, len(ref) + RATE)
                if name == "MONO":  # the same on both sides once the ramp is over
                    np.testing.assert_array_equal(heard[start:, 0], heard[start:, 1])
                # A one-shot: once through at one track frame per output
                # frame, then silence.
                played = frame < len(ref)
                self.assertGreater(played.sum(), len(ref) - start - 2 * BUFFER_FRAMES)
                diff = np.abs(full_gain(ref)[frame[played]] - heard[start:, 0][played])
                self.assertLessEqual(int(diff.max()), 1)

    def test_tracks_that_cannot_play_stay_silent(self):
        def rate48k(folder):
            return encode(folder, "r48", 1, rate=48000)

        def not_ogg(folder):
            path = folder / "riff.OGG"
            path.write_bytes(b"RIFF" + bytes(4000))
            return path

        for name, make in (("R48", rate48k), ("NOTOGG", not_ogg)):
            with self.subTest(name):
                _, captured = self.play("oneshot", {name: make}, track=name)
                self.assertGreater(len(captured), RATE, "the device ran")
                self.assertFalse(np.any(captured != 0))


if __name__ == "__main__":
    unittest.main()
