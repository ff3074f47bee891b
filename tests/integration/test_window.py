"""The main window seen from outside: its size and place on two screens, the
borderless fullscreen switch and its exact undo, the ways to close it, the
minimised wait; and the memory lent to the games not being touched at start."""
import re
import struct
import subprocess
import time
import unittest
from pathlib import Path

from harness import Collection, OnOwnScreen, OwnScreen

CAPTION = "Vesk Zarnel I"


def look(screen):
    """(x, y, width, height) of the game window's X window, frame included, or
    None, and what xwininfo said when it gave no geometry."""
    r = screen.run("xwininfo", "-name", CAPTION)
    if "Absolute upper-left X" not in r.stdout:
        return None, r.stderr.strip() or f"xwininfo exit code {r.returncode}"
    values = [int(re.search(rf"{label}:\s+(-?\d+)", r.stdout).group(1))
              for label in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")]
    return tuple(values), ""


def wait_for_geometry(screen, want=None, timeout=20, trail=None):
    """The window's geometry once it is found (and is `want`, when given), or
    the last look's result when the time is up. `trail`, when given, gets each
    change in what the looks found, with its time from the first."""
    start = time.monotonic()
    while True:
        got, said = look(screen)
        if trail is not None and (not trail or trail[-1][1:] != (got, said)):
            trail.append((round(time.monotonic() - start, 1), got, said))
        if got and (want is None or got == want):
            return got
        if time.monotonic() - start >= timeout:
            return got
        time.sleep(0.1)


def assert_geometry(test, screen, want):
    trail = []
    test.assertEqual(want, wait_for_geometry(screen, want, trail=trail),
                     f"(seconds, geometry, xwininfo's complaint) as they changed: {trail}")


def window_id(screen):
    ids = screen.run("xdotool", "search", "--name", f"^{CAPTION}$").stdout.split()
    return ids[0] if ids else None


def press(screen, keys):
    wid = window_id(screen)
    screen.run("xdotool", "windowfocus", "--sync", wid)
    screen.run("xdotool", "key", keys)


class Size(unittest.TestCase):
    def test_client_size_and_centring_by_screen(self):
        for screen_size, client in (("1366x768x24", (854, 480)), ("1920x1080x24", (1280, 720))):
            sw, sh = map(int, screen_size.split("x")[:2])
            with self.subTest(screen=screen_size), OwnScreen(screen_size) as screen, \
                    Collection(windowed=True, scenario="window", env=screen.env) as c:
                c.start()
                self.assertEqual(f"render {client[0]} {client[1]}", c.wait_for_log("^render "))
                x, y, w, h = wait_for_geometry(screen)
                # Wine draws the frame itself: equal sides, the caption on top.
                side = (w - client[0]) // 2
                top = h - client[1] - side
                self.assertEqual((sw - w) // 2 - side, x)
                self.assertEqual((sh - h) // 2 - top, y)
                c.go(0, "end")
                self.assertEqual(0, c.wait().returncode)


class Keys(OnOwnScreen, unittest.TestCase):
    def test_window_class_has_the_program_icon(self):
        with Collection(windowed=True, scenario="window", env=self.screen.env) as c:
            c.start()
            c.wait_for_log("^icon ")
            c.go(0, "end")
            r = c.wait()
        self.assertEqual(0, r.returncode)
        self.assertEqual(["icon class=1"], r.lines("icon "))

    def test_alt_enter_goes_borderless_and_back_to_the_same_rectangle(self):
        with Collection(windowed=True, scenario="window", env=self.screen.env) as c:
            c.start()
            c.wait_for_log("^render ")
            before = wait_for_geometry(self.screen)
            press(self.screen, "alt+Return")
            assert_geometry(self, self.screen, (0, 0, 1920, 1080))
            press(self.screen, "alt+Return")
            assert_geometry(self, self.screen, before)
            press(self.screen, "alt+F4")
            c.wait_for_log("^quit seen")
            r = c.wait()
        self.assertEqual(0, r.returncode)
        # Alt+F4 asks for the quit; the window lives until the shutdown.
        self.assertEqual(["quit seen module=0 window=1"], r.lines("quit seen"))

    def test_settings_saved_once_per_drag_and_once_per_switch(self):
        # The module counts saveSettings calls and stands in for a started
        # renderer, without which the rectangle is not stored.
        with Collection(windowed=True, scenario="saves", env=self.screen.env) as c:
            c.start()
            c.wait_for_log("^counting")
            x, y, w, h = wait_for_geometry(self.screen)
            self.screen.run("xdotool", "windowfocus", "--sync", window_id(self.screen))
            # Drag by the caption in five steps: Wine runs its move loop.
            cx, cy = x + w // 2, y + 10
            self.screen.run("xdotool", "mousemove", "--sync", str(cx), str(cy), "mousedown", "1")
            for step in range(1, 6):
                self.screen.run("xdotool", "mousemove", "--sync", str(cx + 20 * step), str(cy + 10 * step))
                time.sleep(0.05)
            self.screen.run("xdotool", "mouseup", "1")
            moved = (x + 100, y + 50, w, h)
            assert_geometry(self, self.screen, moved)
            time.sleep(0.5)
            self.assertEqual(1, len([l for l in c.log() if l == "saveSettings"]), "one write for the whole drag")
            press(self.screen, "alt+Return")
            wait_for_geometry(self.screen, (0, 0, 1920, 1080))
            press(self.screen, "alt+Return")
            wait_for_geometry(self.screen, moved)
            c.go(0, "end")
            r = c.wait()
        self.assertEqual(0, r.returncode)
        self.assertEqual(3, len(r.lines("saveSettings")), "and one for each switch")
        # The stored rectangle is the moved window's, not the borderless one's.
        self.assertEqual([f"windowRect {x + 100} {y + 50} {x + 100 + w} {y + 50 + h}"], r.lines("windowRect"))

    def test_close_button_ends_the_run_with_the_window_alive_until_shutdown(self):
        with Collection(windowed=True, scenario="window", env=self.screen.env) as c:
            c.start()
            c.wait_for_log("^render ")
            x, y, w, h = wait_for_geometry(self.screen)
            side = (w - 1280) // 2
            caption = h - 720 - 2 * side
            # The close button is the last one in the caption Wine draws.
            self.screen.run("xdotool", "mousemove", "--sync", str(x + w - side - caption // 2 - 2),
                            str(y + side + caption // 2), "click", "1")
            r = c.wait()
        self.assertEqual(0, r.returncode)
        self.assertEqual(["quit seen module=0 window=1"], r.lines("quit seen"))

    def test_destroyed_window_ends_the_run(self):
        with Collection(windowed=True, scenario="destroy", env=self.screen.env) as c:
            r = c.run()
        self.assertEqual(0, r.returncode, r.stderr)
        self.assertEqual(["destroyed quit=1"], r.lines("destroyed"))

    def test_minimised_pump_waits_for_restore_or_quit(self):
        for scenario in ("minimise", "minimise-quit"):
            with self.subTest(scenario=scenario), Collection(windowed=True, scenario=scenario, env=self.screen.env) as c:
                r = c.run()
                self.assertEqual(0, r.returncode, r.stderr)
                self.assertEqual(["minimised iconic=1"], r.lines("minimised"))
                ending = r.log.index("ending wait")
                returned = [i for i, l in enumerate(r.log) if l.startswith("pump returned")]
                self.assertEqual(1, len(returned), r.log)
                self.assertLess(ending, returned[0], "the pump returned while still minimised")
                ticks = int(r.log[returned[0]].split("=")[1])
                if scenario == "minimise":
                    # The restore restarted the clock: the second spent
                    # minimised is not handed to the game as 30 ticks.
                    self.assertLess(ticks, 10)
                else:
                    self.assertGreaterEqual(ticks, 29)


class StartUpPlacement(OnOwnScreen, unittest.TestCase):
    """Where the window comes up: fullscreen as the settings say, or at the
    saved rectangle unless the command line gives both sizes."""
    SAVED = (100, 50, 900, 600)  # x, y, width, height of the whole window

    def start(self, c, *args):
        c.start(*args)
        render = c.wait_for_log("^render ")
        # Wait for the placement to settle, then read it.
        got = wait_for_geometry(self.screen)
        time.sleep(0.5)
        got = wait_for_geometry(self.screen)
        c.go(0, "end")
        self.assertEqual(0, c.wait().returncode)
        return render, got

    def settings_with(self, c, fullscreen, rect):
        c.place_windowed_save()
        image = bytearray(c.save_file.read_bytes())
        struct.pack_into("<i4i", image, 4 + 0x10, fullscreen, *rect)
        c.save_file.write_bytes(bytes(image))

    def test_first_start_and_a_fullscreen_save_cover_the_screen(self):
        for placed in (False, True):
            with self.subTest(save=placed), Collection(scenario="window", env=self.screen.env) as c:
                if placed:
                    self.settings_with(c, 1, (0, 0, 0, 0))
                _, got = self.start(c)
                self.assertEqual((0, 0, 1920, 1080), got)

    def test_saved_rectangle_unless_both_sizes_are_given(self):
        x, y, w, h = self.SAVED
        cases = (((), True), (("-width", "800"), True), (("-height", "600"), True),
                 (("-width", "800", "-height", "600"), False))
        for args, restored in cases:
            with self.subTest(args=args), Collection(scenario="window", env=self.screen.env) as c:
                self.settings_with(c, 0, (x, y, x + w, y + h))
                render, got = self.start(c, *args)
                if restored:
                    self.assertEqual(self.SAVED, got)
                else:
                    self.assertEqual("render 800 600", render)
                    self.assertNotEqual((x, y), got[:2])
                    side = (got[2] - 800) // 2
                    self.assertEqual((1920 - got[2]) // 2 - side, got[0], "centred")


def program_pid(c):
    """The program's process, found by its environment."""
    for proc in Path("/proc").iterdir():
        if not proc.name.isdigit():
            continue
        try:
            program = (proc / "cmdline").read_bytes().split(b"\0")[0]
            if program.endswith(b"vesk123.exe") and str(c.home).encode() in (proc / "environ").read_bytes():
                return int(proc.name)
        except OSError:
            continue
    return 0


PAGE = 4096


def whole_pages(start, size):
    """The pages lying wholly inside the range: a page at either end may be
    shared with the data beside it."""
    return range((start + PAGE - 1) // PAGE, (start + size) // PAGE)


def present_kib(pid, start, size):
    """KiB of the range's whole pages that are in memory (the page map's
    present bit)."""
    pages = whole_pages(start, size)
    with open(f"/proc/{pid}/pagemap", "rb") as f:
        f.seek(pages.start * 8)
        entries = f.read(len(pages) * 8)
    flags = struct.unpack(f"<{len(entries) // 8}Q", entries)
    return sum(1 for e in flags if e >> 63) * PAGE // 1024


class Memory(unittest.TestCase):
    BLOCK_SIZES = (33554432, 67108864, 67108864, 36175872)  # the second is the scratch buffer
    WHITE_PAGE = 262144  # start-up fills this much of the scratch buffer

    def test_lent_blocks_take_no_memory_until_written(self):
        """Only the blocks' own pages are counted: the renderer's textures
        and its GL driver take far more memory than the blocks beside them."""
        with Collection(windowed=True, scenario="touch") as c:
            c.start()
            ready = c.wait_for_log("^ready")
            pid = program_pid(c)
            self.assertNotEqual(0, pid, "program process not found")
            a, b, c3, d = (int(v, 16) for v in ready.split()[1:])
            white, rest = self.WHITE_PAGE, self.BLOCK_SIZES[1] - self.WHITE_PAGE
            ranges = [(a, self.BLOCK_SIZES[0]), (b, white), (b + white, rest), (c3, self.BLOCK_SIZES[2]),
                      (d, self.BLOCK_SIZES[3])]
            before = [present_kib(pid, *r) for r in ranges]
            c.go(0, "on")
            c.wait_for_log("^touched")
            after = [present_kib(pid, *r) for r in ranges]
            c.go(0, "end")
            self.assertEqual(0, c.wait().returncode)
        whole_kib = [len(whole_pages(*r)) * PAGE // 1024 for r in ranges]
        # Nothing but the white page start-up writes into the scratch buffer.
        self.assertEqual([0, whole_kib[1], 0, 0, 0], before)
        # Writing the third block (64 MiB) brings in all of its pages, and only its.
        self.assertEqual([0, whole_kib[1], 0, whole_kib[3], 0], after)

if __name__ == "__main__":
    unittest.main()
