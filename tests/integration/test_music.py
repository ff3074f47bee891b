"""Music as heard: a looping Ogg Vorbis track made with sox and oggenc,
captured from the ALSA file device and compared with the decodes of ffmpeg
and of oggdec."""
import subprocess
import unittest

import numpy as np

from harness import Collection
from test_audio import RATE, read_capture

TRACK_FRAMES = 2 * RATE
BUFFER_FRAMES = 2940
RAMP_FRAMES = 6 * BUFFER_FRAMES  # silence to full gain takes under 0.37 s


def make_track(folder):
    """TONE.OGG: two seconds of two sweeps (nothing repeats inside a pass),
    with ffmpeg's and oggdec's decodes of it."""
    wav, ogg = folder / "tone.wav", folder / "TONE.OGG"
    subprocess.run(["sox", "-n", "-r", str(RATE), "-c", "2", "-b", "16", str(wav), "synth", "2",
                    "sine", "300-3000", "sine", "3000-300", "vol", "0.5"], check=True)
    subprocess.run(["oggenc", "-Q", "-q", "4", "-o", str(ogg), str(wav)], check=True)
    raw = subprocess.run(["ffmpeg", "-v", "error", "-c:a", "libvorbis", "-i", str(ogg), "-f", "s16le",
                          "-acodec", "pcm_s16le", "-"], check=True, capture_output=True).stdout
    subprocess.run(["oggdec", "-Q", "-R", "-o", str(folder / "oggdec.raw"), str(ogg)], check=True)
    by_oggdec = np.fromfile(folder / "oggdec.raw", "<i2").reshape(-1, 2).astype(np.int64)
    return ogg, np.frombuffer(raw, "<i2").reshape(-1, 2).astype(np.int64), by_oggdec


def without_dropouts(frames, longest=16):
    """Drops runs of silent frames longer than a two-tone signal ever has:
    the device's own silence before the sound and at underruns."""
    silent = np.all(frames == 0, axis=1)
    keep = np.ones(len(frames), bool)
    start = None
    for i, s in enumerate(np.append(silent, False)):
        if s and start is None:
            start = i
        elif not s and start is not None:
            if i - start > longest:
                keep[start:i] = False
            start = None
    return frames[keep]


class Music(unittest.TestCase):
    def test_looping_track_after_the_ramp_equals_the_decode_and_loops_gaplessly(self):
        with Collection(scenario="music") as c:
            (c.root / "1" / "TRACKS").mkdir()
            (c.root / "1" / "TEXT").mkdir()
            ogg, decoded, by_oggdec = make_track(c.root)
            ogg.rename(c.root / "1" / "TRACKS" / "TONE.OGG")
            (c.root / "1" / "TEXT" / "TONE.TXT").write_bytes(b"[0]one\n[700]two\n[1400]three\n")
            r = c.run()
            captured = read_capture(c)
        self.assertEqual(0, r.returncode, r.stderr)
        heard = without_dropouts(captured)[:, 0]
        # A pass of the loop is the WAV's length. ffmpeg does not trim the
        # last packet to the stream's end position, so its decode may run
        # short of that or past it: compare what it has of each pass.
        have = min(len(decoded), TRACK_FRAMES)
        reference = np.zeros(TRACK_FRAMES, np.int64)
        reference[:have] = decoded[:have, 0]
        covered = np.zeros(TRACK_FRAMES, bool)
        covered[:have] = True
        # Where in the track a stretch well after the ramp lies.
        probe_at = RAMP_FRAMES + BUFFER_FRAMES
        probe = heard[probe_at : probe_at + 8192].astype(float)
        twice = np.tile(reference, 2).astype(float)
        n = len(twice) + len(probe)
        corr = np.fft.irfft(np.fft.rfft(twice, n) * np.conj(np.fft.rfft(probe, n)), n)
        phase = int(np.argmax(corr[:TRACK_FRAMES]))
        after_ramp = heard[probe_at:]
        frame = (phase + np.arange(len(after_ramp))) % TRACK_FRAMES
        self.assertGreater(len(after_ramp), 2 * TRACK_FRAMES, "two passes heard whole")
        diff = np.abs(after_ramp - reference[frame])[covered[frame]]
        # ffmpeg rounds its float output to 16 bits its own way (up to 2
        # units from vorbisfile's); full gain is 32769/32768 (1 more).
        self.assertLessEqual(int(diff.max()), 3)
        print(f"{len(after_ramp) / TRACK_FRAMES:.1f} loop passes after the ramp, "
              f"largest difference from ffmpeg {diff.max()}")
        # oggdec rounds as vorbisfile does (only the float arithmetic of its
        # Linux build differs from the program's, by a unit at a handful of
        # places): with the full gain applied, every pass and loop point
        # agrees within 1.
        self.assertEqual(TRACK_FRAMES, len(by_oggdec))
        exact = (by_oggdec[:, 0] * 32769) >> 15
        self.assertLessEqual(int(np.abs(exact[frame] - after_ramp).max()), 1)

        # The lines come in order in the first pass (a loop drops the pending
        # entry), seen by a module polling getSubtitle. When each changes is
        # a matter of the play position, checked buffer by buffer in the unit
        # tests: this device takes the sound faster than real time.
        lines = [l.split(maxsplit=2)[2] for l in r.lines("subtitle ")]
        self.assertEqual(["one", "two", "three"], lines, r.log)
        print("subtitle changes (ms after the request):", [int(l.split()[1]) for l in r.lines("subtitle ")],
              f"capture {len(captured) / RATE:.1f} s")

if __name__ == "__main__":
    unittest.main()
