"""The input services seen from a stand-in module: the per-frame record at its
raw offsets, the reset slots, keys, mouse buttons and mouse look driven from
outside with xdotool, and an XInput pad played by a stand-in library.

The window must stay active while a test drives it: the tests run on a screen
of their own, where no other program's window can take the focus."""
import os
import re
import time
import unittest

from harness import Collection, OwnScreen, drop

screen = None


def setUpModule():
    global screen
    screen = OwnScreen("1920x1080x24")


def tearDownModule():
    screen.stop()


def collection(scenario, env=None, **kwargs):
    return Collection(scenario=scenario, env={**screen.env, **(env or {})}, **kwargs)


def xdotool(*args):
    r = screen.run("xdotool", *args)
    assert r.returncode == 0, (args, r.stderr)
    return r.stdout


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
        with collection("input") as c:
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
        with collection("mouselook") as c:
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


class KeysAndButtons(unittest.TestCase):
    def test_keys_and_mouse_buttons_from_outside_reach_the_record(self):
        with collection("keys") as c:
            c.start()
            c.wait_for_log("input ready")
            xdotool("search", "--sync", "--name", "Vesk Zarnel", "windowfocus", "--sync")
            # Up: the fixed menu-up bit, reported as the last key for one frame.
            xdotool("keydown", "Up")
            c.wait_for_log(r"^keys bits=00002000 last=2 buttons=0 device=5$")
            c.wait_for_log(r"^keys bits=00002000 last=-1 buttons=0 device=5$")
            xdotool("keyup", "Up")
            # A: the module's own binding, bit 19. Escape: cancel and back.
            xdotool("keydown", "a")
            c.wait_for_log(r"^keys bits=00080000 last=21 ")
            xdotool("keyup", "a")
            xdotool("keydown", "Escape")
            c.wait_for_log(r"^keys bits=00200100 last=7 ")
            xdotool("keyup", "Escape")
            # Mouse buttons: held state only, no action bits of their own here.
            xdotool("search", "--sync", "--name", "Vesk Zarnel", "mousemove", "--window", "%1", "--sync", "200", "200")
            xdotool("mousedown", "3")
            c.wait_for_log(r"^keys bits=00000000 last=109 buttons=2 ")
            xdotool("mouseup", "3")
            c.wait_for_log(r"^keys bits=00000000 last=-1 buttons=0 ")
            c.go(0, "end")
            r = c.wait()
        self.assertEqual(0, r.returncode, r.stderr)


class XInputPad(unittest.TestCase):
    """xinput1_3.dll in the collection folder stands in for the system's."""

    def setUp(self):
        overrides = os.environ.get("WINEDLLOVERRIDES", "")
        self.c = collection("pad", env={"WINEDLLOVERRIDES": f"{overrides};xinput1_3=n"},
                            standins=("xinput1_3.dll",))
        self.addCleanup(self.c.cleanup)

    def pad(self, buttons, lt, rt, lx, ly, rx, ry):
        drop(self.c.root / "xinput0.txt", f"{buttons} {lt} {rt} {lx} {ly} {rx} {ry}")

    def journal(self):
        return self.c.journal("xinput_journal.log") or []

    def test_pad_drives_the_record_and_the_rumble_reaches_the_motors(self):
        c = self.c
        c.start()
        c.wait_for_log("input ready")
        xdotool("search", "--sync", "--name", "Vesk Zarnel", "windowfocus", "--sync")
        # A held, stick full right: confirm, and right from the stick; XInput
        # is the device.
        self.pad(0x1000, 0, 0, 32767, 0, 0, 0)
        c.wait_for_log(r"^pad bits=00110008 device=0 stick=127,0,0,0 triggers=0,0 face=1000$")
        # Left trigger past 30 holds code 102, which the module bound to bit 29;
        # stick down; right stick 64 through dead zone 3 gives 53.
        self.pad(0, 200, 0, 0, -32768, 16384, 0)
        c.wait_for_log(r"^pad bits=20004002 device=0 stick=0,-128,53,0 triggers=200,0 face=0000$")

        (c.root / "rumble").write_text("")
        c.wait_for_log("^rumble$")
        self.assertTrue(wait_until(lambda: "set 0 24576 0" in self.journal() and self.journal()[-1] == "set 0 0 0"),
                        self.journal())
        c.go(0, "end")
        r = c.wait()
        self.assertEqual(0, r.returncode, r.stderr)
        # Large motor: attack 0x1000 a tick to 0x3000, 60 ticks hold, release
        # 0x1800 a tick; twice the level on the wire. A late frame takes every
        # tick it missed at once, so levels may be skipped but never reordered.
        levels = [int(line.split()[2]) for line in self.journal()]
        start = levels.index(0x2000) if 0x2000 in levels else levels.index(next(v for v in levels if v))
        rumble = levels[start:]
        self.assertTrue(set(rumble) <= {0x2000, 0x4000, 0x6000, 0x3000, 0}, rumble)
        peak = rumble.index(0x6000)
        self.assertEqual(sorted(rumble[:peak + 1]), rumble[:peak + 1], rumble)
        self.assertEqual(sorted(rumble[peak:], reverse=True), rumble[peak:], rumble)
        self.assertEqual(0, rumble[-1])
        self.assertTrue(all(line.startswith("set 0 ") and line.endswith(" 0") for line in self.journal()))


if __name__ == "__main__":
    unittest.main()
