"""Start-up, the main loop with game switching, binding the modules and the
save patch pass, seen from the stand-in modules and from outside."""
import struct
import sys
import unittest
from pathlib import Path

from harness import Collection, OnOwnScreen, parse_record, wait_for_window, window_names

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "host"))
import save_oracle  # noqa: E402


class MainLoop(unittest.TestCase):
    def test_games_switch_one_two_three_then_quit(self):
        with Collection(scenario="switch") as c:
            r = c.run()
        self.assertEqual(0, r.returncode, r.stderr)
        self.assertEqual(["run module=0 current=0", "run module=1 current=1", "run module=2 current=2"],
                         r.lines("run "))

    def test_first_game_from_switches(self):
        for args, first in ((["-2"], 1), (["-3"], 2), (["-2", "-1"], 0), (["-3", "-2"], 1)):
            with Collection(scenario="quit") as c:
                r = c.run(*args)
            self.assertEqual(0, r.returncode)
            self.assertEqual([f"run module={first} current={first}"], r.lines("run "), args)

    def test_quit_request_ends_the_loop_after_the_run(self):
        # The module asks for a quit and for another game: the quit wins.
        with Collection(scenario="quit") as c:
            r = c.run()
        self.assertEqual(0, r.returncode)
        self.assertEqual(["run module=0 current=0"], r.lines("run "))

    def test_next_game_outside_the_table_changes_nothing(self):
        with Collection(scenario="badnext") as c:
            r = c.run()
        self.assertEqual(0, r.returncode, r.stderr)
        self.assertEqual(["run module=0 current=0"], r.lines("run "))

    def test_caption_names_the_running_game(self):
        with Collection(scenario="wait") as c:
            c.start()
            for game, caption in enumerate(("Vesk Zarnel I", "Vesk Zarnel II", "Vesk Zarnel III")):
                c.wait_for_log(f"run module={game} ")
                self.assertTrue(wait_for_window(caption), window_names())
                c.go(game, game + 1 if game < 2 else "end")
            r = c.wait()
        self.assertEqual(0, r.returncode)


class Binding(OnOwnScreen, unittest.TestCase):
    # A Wine process that exits while another of the same wineserver is
    # shutting down can die of an X error, and its exit code is then 0: the
    # runs that must end with code 1 have a wineserver of their own.
    def test_missing_module_or_export_ends_start_up_with_code_1(self):
        cases = [
            ({1: None}, "1\\vesk1.dll"),
            ({2: None}, "2\\vesk2.dll"),
            ({3: None}, "3\\vesk3.dll"),
            ({2: "vesk2-norun"}, "2\\vesk2.dll: run"),
            ({2: "vesk2-nopatch"}, "2\\vesk2.dll: patchSaveIfNeeded"),
        ]
        for modules, missing in cases:
            with self.subTest(missing=missing), Collection(modules=modules, env=self.screen.env) as c:
                r = c.run()
                self.assertEqual(1, r.returncode)
                self.assertEqual([], r.log, "no module may be called")
                self.assertIn(missing, r.stderr)

    def test_module_without_exec_binds_and_runs(self):
        with Collection(modules={2: "vesk2-noexec"}, scenario="switch") as c:
            r = c.run()
        self.assertEqual(0, r.returncode)
        self.assertEqual(3, len(r.lines("run ")))
        self.assertEqual([], r.lines("exec"))


class NoDisplay(OnOwnScreen, unittest.TestCase):
    # A program started without a display can leave the wineserver's desktop
    # without a driver for the programs started beside it: a wineserver of
    # its own, and no other test on it.
    def test_a_display_that_refuses_windows_ends_start_up_with_a_message(self):
        # No X display to connect to: Wine makes no window, and the player is
        # told so rather than of a missing pixel format.
        with Collection(env=dict(self.screen.env, DISPLAY="")) as c:
            r = c.run()
        self.assertEqual(1, r.returncode)
        self.assertEqual([], r.log, "no module may be called")
        self.assertEqual("The game window could not be created.", r.stderr.strip())


class PatchPass(unittest.TestCase):
    def test_all_three_modules_asked_in_order_with_the_first_game_current(self):
        for args, current in (([], 0), (["-3"], 2)):
            with Collection(scenario="quit", env={"VESK_PATCH": "1,-1,0"}) as c:
                r = c.run(*args)
            self.assertEqual(0, r.returncode)
            self.assertEqual([f"patch module={m} current={current} result={res}" for m, res in ((0, 1), (1, -1), (2, 0))],
                             r.lines("patch "))
            # The pass comes before the first run.
            self.assertTrue(r.log[0].startswith("patch "), r.log)


# Start-up values of the record, by offset: (format, value).
DEFAULTS = {
    0x31C: ("<i", 0), 0x338: ("<i", 0), 0x33C: ("<f", 2.0), 0x358: ("<i", -1), 0x360: ("<i", 1),
    0x364: ("<i", 1), 0x368: ("<i", 0), 0x370: ("<i", 0), 0x6B0: ("<i", -1), 0x6D0: ("<i", 5),
    0x814: ("<i", 0), 0x818: ("<i", 0), 0x81C: ("<i", -1), 0x828: ("<i", 30), 0x834: ("<i", 1),
    0x83C: ("<i", 1), 0xAE8: ("<i", 2), 0xAEC: ("<i", -1), 0xAF0: ("<i", -1), 0xAF4: ("<i", -1),
    0xB68: ("<i", -1),
}
LOCALE_FIELD = 0x848
SETTINGS = range(0x850, 0xAE0)
NO_OP_SLOTS = (35, 36, 48, 49, 55, 56)
# Written only when an online object is made, which needs the online
# service's libraries (test_online); never in a plain start.
ONLINE_SLOTS = (96, 97, 98)
# Slots whose services have landed, by subsystem; the rest must still be null.
CORE_SLOTS = set(range(0, 10)) | set(range(14, 21)) | {29, 34, 95}
INPUT_SLOTS = {10, 11, 12, 13}
SAVE_SLOTS = {21, 22, 23, 24, 25, 26, 27, 28, 30}
RENDER_SLOTS = set(NO_OP_SLOTS) | {31, 32, 33, 37} | set(range(38, 48)) | set(range(50, 55)) | set(range(57, 73))
AUDIO_SLOTS = set(range(73, 92))
ACHIEVEMENT_SLOTS = {92, 93, 94}
SLOTS_SET = CORE_SLOTS | INPUT_SLOTS | SAVE_SLOTS | RENDER_SLOTS | AUDIO_SLOTS | ACHIEVEMENT_SLOTS


def slot_offset(n):
    return 0x010 + 8 * n if n <= 95 else 0x320 + 8 * (n - 96)


class Record(unittest.TestCase):
    def context(self, *args, lang="en_US.UTF-8"):
        with Collection(scenario="context", env={"LANG": lang, "LC_ALL": lang}) as c:
            r = c.run(*args)
        self.assertEqual(0, r.returncode, r.stderr)
        return r, parse_record(r)

    def test_slots_defaults_and_untouched_bytes_after_start_up(self):
        r, data = self.context()
        for n in range(99):
            value = struct.unpack_from("<Q", data, slot_offset(n))[0]
            self.assertEqual(n in SLOTS_SET, value != 0, f"slot {n}")
        for n in ONLINE_SLOTS:
            self.assertEqual(0, struct.unpack_from("<Q", data, slot_offset(n))[0])
        self.assertEqual([f"noop {n} called" for n in NO_OP_SLOTS], r.lines("noop "))
        self.assertEqual(["writeEmptyString 0 bcdefg"], r.lines("writeEmptyString"))
        for offset, (fmt, want) in DEFAULTS.items():
            self.assertEqual(want, struct.unpack_from(fmt, data, offset)[0], hex(offset))
        self.assertEqual(0, struct.unpack_from("<i", data, LOCALE_FIELD)[0])
        # No save file: the fresh block of an English user.
        self.assertEqual(save_oracle.fresh_settings(0), data[SETTINGS.start:SETTINGS.stop])
        known = set(range(0, 0x10))
        for n in range(99):
            known.update(range(slot_offset(n), slot_offset(n) + 8))
        for offset, (fmt, _) in DEFAULTS.items():
            known.update(range(offset, offset + struct.calcsize(fmt)))
        known.update(SETTINGS)
        stray = [hex(i) for i in range(len(data)) if i not in known and data[i] != 0 and i != LOCALE_FIELD]
        self.assertEqual([], stray, "bytes the host must leave zero")

    def test_switches_override_defaults(self):
        cases = [
            (["-dev"], {0x814: 1, 0x818: 1}),
            (["-device"], {0x814: 1, 0x818: 1}),
            (["-novsync"], {0x834: 0}),
            (["-nolegal"], {0x360: 0, 0x370: -1}),
            (["-noload"], {0x364: 0}),
        ]
        for args, fields in cases:
            with self.subTest(args=args):
                _, data = self.context(*args)
                for offset, want in fields.items():
                    self.assertEqual(want, struct.unpack_from("<i", data, offset)[0], hex(offset))

    def test_locale_other_than_en_us_is_flagged(self):
        _, data = self.context(lang="en_GB.UTF-8")
        self.assertEqual(1, struct.unpack_from("<i", data, LOCALE_FIELD)[0])


if __name__ == "__main__":
    unittest.main()
