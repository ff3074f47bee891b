"""The save file when the program dies in the middle of writing it: a module
writes the file over and over (stamping a counter over its first and last
slot) while the test kills the whole process at random moments. After every
kill the file must be one write's image, whole, and the next start must load
exactly that; a temporary file a kill leaves behind must neither be taken for
the save nor pile up."""
import os
import random
import re
import signal
import struct
import subprocess
import sys
import time
import unittest
from pathlib import Path

from harness import Collection

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "host"))
import save_oracle as oracle  # noqa: E402

ROUNDS = 15
FIRST_SLOT = oracle.SLOTS_AT
LAST_SLOT = oracle.SLOTS_AT + (oracle.SLOTS - 1) * oracle.SLOT_SIZE


def stamps(image, at):
    """The slot's words: all one counter in a whole write."""
    return set(struct.unpack_from(f"<{oracle.SLOT_SIZE // 4}I", image, at))


def counters(log, word):
    return [int(m.group(1)) for line in log for m in [re.fullmatch(word + r" (\d+)( result=1)?", line)]
            if m and (word == "writing" or m.group(2))]


class KilledMidWrite(unittest.TestCase):
    def start(self, c):
        log_file = c.root / "vesk_test.log"
        if log_file.exists():
            log_file.unlink()
        # A session of its own: the kill takes the launcher and the program
        # (its child, in the same process group) at once, with no warning.
        c.start(start_new_session=True, stdout=subprocess.DEVNULL)

    def kill(self, c):
        os.killpg(c.proc.pid, signal.SIGKILL)
        c.proc.wait()
        # The program itself must be gone before the file is looked at.
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and self.program_alive(c):
            time.sleep(0.02)
        self.assertFalse(self.program_alive(c), "vesk123.exe outlived the kill")

    @staticmethod
    def program_alive(c):
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                if os.getpgid(int(pid)) == c.proc.pid:
                    return True
            except OSError:
                pass
        return False

    def test_every_kill_leaves_one_whole_write_that_the_next_start_loads(self):
        seed = int(os.environ.get("VESK_KILL_SEED", time.time_ns() % 1000003))
        rng = random.Random(seed)
        torn_writes = 0
        with Collection(scenario="savekill") as c:
            on_disk = 0  # no file yet: the start makes a fresh image
            settings = None
            for round_ in range(ROUNDS):
                where = f"seed {seed}, round {round_}"
                self.start(c)
                loaded = c.wait_for_log(r"^loaded ")
                self.assertEqual(f"loaded first={on_disk} last={on_disk}", loaded, where)
                time.sleep(rng.uniform(0.0, 0.8))
                self.kill(c)

                log = c.log()
                done = max(counters(log, "written"), default=on_disk)
                begun = max(counters(log, "writing"), default=on_disk)
                torn_writes += begun > done
                if not c.save_file.exists():
                    self.assertEqual(on_disk, done, f"a write succeeded but left no file ({where})")
                    continue
                image = c.save_file.read_bytes()
                self.assertEqual(oracle.FILE_SIZE, len(image), where)
                self.assertEqual(60, struct.unpack_from("<I", image)[0], where)
                first, last = stamps(image, FIRST_SLOT), stamps(image, LAST_SLOT)
                self.assertEqual(1, len(first), f"first slot torn ({where})")
                self.assertEqual(first, last, f"first and last slot from different writes ({where})")
                stamp = first.pop()
                # The last write that finished, or the one the kill interrupted.
                self.assertIn(stamp, (done, begun) if begun > done else (done,), where)
                block = image[4:4 + oracle.SETTINGS_SIZE]
                settings = settings or block
                self.assertEqual(settings, block, where)
                strays = [p.name for p in c.save_file.parent.iterdir() if p.name != "savegame.dat"]
                self.assertLessEqual(len(strays), 1, f"left-behind files pile up: {strays} ({where})")
                on_disk = stamp
            # The last kill's file loads too.
            self.start(c)
            self.assertEqual(f"loaded first={on_disk} last={on_disk}", c.wait_for_log(r"^loaded "))
            self.kill(c)
        print(f"\n{ROUNDS} kills (seed {seed}), {torn_writes} of them inside a write", file=sys.stderr)
        # Kills that never land inside a write would prove nothing.
        self.assertGreaterEqual(torn_writes, ROUNDS // 3, f"only {torn_writes} kills landed mid-write")


if __name__ == "__main__":
    unittest.main()
