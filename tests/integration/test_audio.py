"""Sound effects as heard: what the program wrote to the tests' ALSA device
(raw 16-bit stereo at 44,100 Hz), compared with numpy's own computation."""
import time
import unittest
import wave

import numpy as np

from harness import Collection, OwnScreen

RATE = 44100


def write_wav(path, samples):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(np.asarray(samples, dtype="<i2").tobytes())


def read_capture(c):
    data = np.frombuffer(c.capture.read_bytes(), dtype="<i2")
    return data[: len(data) // 2 * 2].reshape(-1, 2).astype(np.int64)


def sound_only(frames):
    """The frames that are not silent. The device's own silence (before the
    first buffer, underruns, the idle while minimised) is runs of exact zeros,
    so dropping every zero frame leaves what the mixer produced, in order."""
    return frames[np.any(frames != 0, axis=1)]


def noise_without_zeros(n, seed):
    rng = np.random.default_rng(seed)
    s = rng.integers(1, 30000, n) * rng.choice([-1, 1], n)
    return s.astype(np.int64)


def sine(hz, seconds, amplitude=16000):
    t = np.arange(int(seconds * RATE))
    return np.round(amplitude * np.sin(2 * np.pi * hz * t / RATE)).astype(np.int64)


def rms(x):
    return float(np.sqrt(np.mean(np.asarray(x, dtype=np.float64) ** 2)))


class SampleOutput(unittest.TestCase):
    def play(self, samples, scenario):
        with Collection(windowed=True, scenario=scenario) as c:
            write_wav(c.root / "sample.wav", samples)
            r = c.run()
            self.assertEqual(0, r.returncode, r.stderr)
            self.assertEqual(["play voice=0"], r.lines("play "))
            self.assertEqual(1, len(r.lines("voice ended")), r.log)
            return read_capture(c)

    def test_unit_gain_sample_is_captured_sample_for_sample(self):
        samples = noise_without_zeros(RATE // 2, 1)
        samples[:2] = (-32768, 32767)
        heard = sound_only(self.play(samples, "sample"))
        np.testing.assert_array_equal(samples, heard[:, 0])
        np.testing.assert_array_equal(samples, heard[:, 1])

    def test_low_pass_response_on_the_capture(self):
        # 200 Hz, then a second at 44100 / 32 Hz (the filter's first null),
        # then 200 Hz again.
        samples = np.concatenate([sine(200, 0.5), sine(RATE / 32, 1.0), sine(200, 0.5)])
        captured = self.play(samples, "filtered")
        # The filter's own output: the truncated mean of the last 32 frames.
        padded = np.concatenate([np.zeros(31, np.int64), samples, np.zeros(31, np.int64)])
        sums = np.convolve(padded, np.ones(32, np.int64))[31 : 31 + len(samples) + 31]
        expected = np.trunc(sums / 32).astype(np.int64)
        heard = sound_only(captured)[:, 0]
        kept = np.nonzero(expected)[0]
        np.testing.assert_array_equal(expected[kept], heard)
        timeline = np.zeros_like(expected)
        timeline[kept] = heard

        def window(a, b):
            return timeline[int(a * RATE) : int(b * RATE)], samples[int(a * RATE) : int(b * RATE)]

        out, inp = window(0.1, 0.4)
        gain_200 = 20 * np.log10(rms(out) / rms(inp))
        self.assertAlmostEqual(-0.30, gain_200, delta=0.05)
        out, inp = window(0.6, 1.4)
        self.assertLess(rms(out), rms(inp) * 10 ** (-60 / 20))


class DeviceAndThread(unittest.TestCase):
    def test_minimised_window_stops_the_refills_and_restoring_resumes_them(self):
        # Every value once, so each captured frame names its place in the loop.
        rng = np.random.default_rng(2)
        loop = (rng.choice(30000, RATE // 10, replace=False) + 1) * rng.choice([-1, 1], RATE // 10)
        # A screen and wineserver of its own: another test's window coming up
        # on a shared screen can restore this one while it should be minimised.
        with OwnScreen() as screen, Collection(windowed=True, scenario="minimise-playing", env=screen.env) as c:
            write_wav(c.root / "sample.wav", loop)
            r = c.run()
            captured = read_capture(c)
        self.assertEqual(0, r.returncode, r.stderr)
        self.assertEqual(["minimise", "restore"], [l for l in r.log if l in ("minimise", "restore")])
        # The module plays the loop at its own rate, at twice the rate while
        # the window is minimised, at its own rate again from the restore and
        # at three times the rate half a second later. How long the pause
        # lasts in the capture depends on the device; what the mixer made
        # does not: the frames follow the loop 1, 2 or 3 places at a time.
        heard = sound_only(captured)[:, 0]
        place = {int(v): i for i, v in enumerate(loop)}
        at = [place[int(v)] for v in heard]
        self.assertEqual(0, at[0])
        steps = []
        for i, (a, b) in enumerate(zip(at, at[1:])):
            if b == 0:
                ok = a + 3 >= len(loop)  # the end restarts at 0 whatever the overshoot
            else:
                ok = b - a in (1, 2, 3)
                steps.append(b - a)
            self.assertTrue(ok, f"frame {i + 1} jumps from place {a} to {b}")
        runs = [s for i, s in enumerate(steps) if i == 0 or steps[i - 1] != s]
        self.assertIn(runs, ([1, 3], [1, 2, 1, 3]), "phases in order, the voice going on where it stopped")
        # While minimised the audio thread mixes nothing once it has seen the
        # flag: at most the buffer it had begun. Without the idle the whole
        # 1.5 s would show.
        while_minimised = steps.count(2)
        print(f"frames mixed while minimised: {while_minimised}")
        self.assertLessEqual(while_minimised, 2940)
        self.assertGreater(steps.count(3), 0, "mixing resumed after the restore")

    def test_quit_while_a_loop_plays_ends_promptly(self):
        with Collection(windowed=True, scenario="quitplaying") as c:
            write_wav(c.root / "sample.wav", noise_without_zeros(RATE, 3))
            start = time.monotonic()
            r = c.run()  # a hang still fails, at the run timeout
            took = time.monotonic() - start
            heard = sound_only(read_capture(c))
        self.assertEqual(0, r.returncode, r.stderr)
        self.assertGreater(len(heard), 0)
        print(f"quit with a loop playing took {took:.2f} s")

    def test_without_a_device_voices_still_end(self):
        with Collection(windowed=True, scenario="sample") as c:
            # No usable ALSA device: waveOut cannot open.
            (c.home / ".asoundrc").write_text('pcm.!default { type hw; card 63 }\nctl.!default { type hw; card 63 }\n')
            write_wav(c.root / "sample.wav", noise_without_zeros(RATE // 2, 4))
            r = c.run()
            self.assertFalse(c.capture.exists())
        self.assertEqual(0, r.returncode, r.stderr)
        ended = r.lines("voice ended")
        self.assertEqual(1, len(ended), r.log)
        # Half a second of sound takes the mixer's cadence, not no time at all.
        self.assertGreaterEqual(int(ended[0].split("ms=")[1]), 400)


class Demo(unittest.TestCase):
    def test_demo_blips_ring_with_reverb_in_the_third_game(self):
        with Collection(windowed=True, scenario="demo") as c:
            r = c.run()
            captured = read_capture(c)
        self.assertEqual(0, r.returncode, r.stderr)
        self.assertEqual(9, len(r.lines("voice ended")), r.log)
        # Each game blips three times at a pitch of its own (440, 660 and
        # 880 Hz). Dry, a blip lasts 150 ms, so the third game's sound would
        # last 0.45 s; in the hall, as the third game always hears it, the
        # blips and their tail ring for about 2 s. The sound is counted in
        # 10 ms blocks without the zeros between, so an underrun inside the
        # ring (the device's silence) neither cuts it nor counts for it.
        heard = sound_only(captured)[:, 0]
        blocks = heard[: len(heard) // 441 * 441].reshape(-1, 441).astype(np.float64)
        pitch = (np.argmax(np.abs(np.fft.rfft(blocks, axis=1))[:, 1:], axis=1) + 1) * RATE / 441
        third = np.count_nonzero(np.abs(pitch - 880) < np.abs(pitch - 660)) * 441 / RATE
        self.assertGreater(third, 1.0, f"the third game's blips rang for {third:.2f} s")


if __name__ == "__main__":
    unittest.main()
