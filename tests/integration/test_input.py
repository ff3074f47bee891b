"""The input services seen from a stand-in module: the per-frame record at its
raw offsets, the reset slots, and mouse look driven from outside with xdotool."""
import re
import subprocess
import time
import unittest

from harness import Collection


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, check=True).stdout


def pointer():
    out = xdotool("getmouselocation")
    return tuple(int(v) for v in re.match(r"x:(-?\d+) y:(-?\d+)", out).groups())


def wait_until(predicate, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.05)
    return False


class InputSlots(unittest.TestCase):
    def test_record_and_resets_through_the_slots(self):
        with Collection(scenario="input") as c:
            r = c.run()
        self.assertEqual(0, r.returncode, r.stderr)
        line = r.lines("readInput ")
        self.assertEqual(1, len(line), r.log)
        bits, record = re.match(r"readInput bits=(\w+) record (\w+)", line[0]).groups()
        self.assertEqual("00000000", bits)
        record = bytes.fromhex(record)
        aa = b"\xaa"
        # Nothing held, sticks centred, look sensitivity 5 (set by the module): the
        # plain layout gives full magnitudes; the look values only get copied.
        want = (b"\x00\x01\x00\x01" + aa * 4      # moveX, moveY, lookYaw, lookYawPrev
                + aa * 4                           # the module's own bytes
                + aa * 8                           # lookPitch .. lookPitchWidePrev
                + aa * 4                           # the module's own bytes
                + b"\xff\xff\xff\xff"              # inputLastKey -1
                + bytes(16)                        # sticks
                + bytes(4) + bytes(4)              # triggers, free movement, face buttons
                + aa * 12)                         # past the record
        self.assertEqual(want.hex(), record.hex())
        self.assertEqual(["clearMouseDelta 0 0 0"], r.lines("clearMouseDelta "))
        self.assertEqual(["clearInput -1 0 0"], r.lines("clearInput "))


class MouseLook(unittest.TestCase):
    def test_mouse_moves_the_look_and_the_cursor_comes_back(self):
        with Collection(scenario="mouselook") as c:
            c.start()
            c.wait_for_log("input ready")
            xdotool("search", "--sync", "--name", "Vesk Zarnel", "windowfocus", "--sync")
            xdotool("mousemove", "100", "100")
            self.assertTrue(wait_until(lambda: pointer() == (100, 100)))
            time.sleep(0.3)  # Wine answers GetCursorPos from its cache for a moment after a change
            (c.root / "look").write_text("")
            c.wait_for_log("looking")
            # Captured: the host holds the cursor at the window's centre.
            self.assertTrue(wait_until(lambda: pointer() != (100, 100)), "cursor never captured")
            centre = pointer()
            time.sleep(0.2)
            self.assertEqual(centre, pointer())
            self.assertEqual([], [l for l in c.log() if l.startswith("look ")], "no look before the mouse moves")
            # 20 right and 10 up: 5 x 32 / 10 = 16 look units per pixel, up positive.
            xdotool("mousemove_relative", "--", "20", "-10")
            c.wait_for_log(r"look yaw=320 pitch=160 wide=160")
            xdotool("mousemove_relative", "--", "-5", "0")
            c.wait_for_log(r"look yaw=240 pitch=160 wide=160")
            (c.root / "release").write_text("")
            c.wait_for_log("released")
            self.assertTrue(wait_until(lambda: pointer() == (100, 100)), f"cursor left at {pointer()}")
            c.go(0, "end")
            r = c.wait()
        self.assertEqual(0, r.returncode, r.stderr)
        looks = r.lines("look ")
        self.assertEqual("look yaw=240 pitch=160 wide=160", looks[-1], r.log)


if __name__ == "__main__":
    unittest.main()
