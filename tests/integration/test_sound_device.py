"""The tests' sound device (paced_sound_device.c), driven by sox without the
program: the sound tests rely on it keeping every byte and on it taking sound
no faster than a card plays it."""
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

import numpy as np

from harness import sound_device_config
from test_audio import RATE, noise_without_zeros


class PacedDevice(unittest.TestCase):
    def test_keeps_every_byte_and_plays_in_real_time(self):
        home = Path(tempfile.mkdtemp(prefix="vesk-sound-"))
        try:
            capture = home / "capture.raw"
            (home / ".asoundrc").write_text(sound_device_config(capture))
            left, right = noise_without_zeros(RATE, 5), noise_without_zeros(RATE, 6)
            sound = np.stack([left, right], axis=1).astype("<i2")
            (home / "sound.raw").write_bytes(sound.tobytes())
            start = time.monotonic()
            subprocess.run(["sox", "-q", "-t", "raw", "-r", str(RATE), "-c", "2", "-b", "16", "-e", "signed",
                            str(home / "sound.raw"), "-t", "alsa", "default"],
                           env={"HOME": str(home), "PATH": "/usr/bin:/bin"}, check=True, timeout=30)
            took = time.monotonic() - start
            captured = np.frombuffer(capture.read_bytes(), "<i2").reshape(-1, 2)
        finally:
            shutil.rmtree(home, ignore_errors=True)
        # The writer may pad its last period with silence.
        np.testing.assert_array_equal(sound, captured[:len(sound)])
        self.assertFalse(np.any(captured[len(sound):]))
        # One second of sound cannot have played in less than a second. (The
        # null device it replaces took this in a few milliseconds.)
        print(f"1 s of sound took {took:.2f} s")
        self.assertGreaterEqual(took, 0.98)


if __name__ == "__main__":
    unittest.main()
