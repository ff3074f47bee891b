"""The save file seen from outside: where it appears (also in the folder of a
store account, which the store's stand-in names), what the patch pass and
the save services write into it, and that a file the program cannot read or
replace survives a run byte for byte. The expected contents come from an
independent model of the format (tests/host/save_oracle.py); the folder
choice for each store is unit-tested."""
import os
import resource
import signal
import struct
import subprocess
import sys
import time
import unittest
from pathlib import Path

from harness import LAUNCHER, Collection, OwnScreen, parse_record, windows_path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "host"))
import save_oracle as oracle  # noqa: E402

SETTINGS_AT = 4
SETTINGS_END = SETTINGS_AT + oracle.SETTINGS_SIZE
FULLSCREEN = 0x10  # offsets in the settings block
WINDOW_RECT = 0x14
RECORD_SETTINGS = 0x850


def slot(image, index):
    at = oracle.SLOTS_AT + index * oracle.SLOT_SIZE
    return image[at:at + oracle.SLOT_SIZE]


def current_file(fill=0x3C):
    """A format-60 file whose every byte after the version is known."""
    b = bytearray((fill + i * 7) & 0xFF for i in range(oracle.FILE_SIZE))
    struct.pack_into("<I", b, 0, 60)
    return bytes(b)


def place(c, data):
    c.save_file.parent.mkdir(parents=True, exist_ok=True)
    c.save_file.write_bytes(data)


class PatchPassWrite(unittest.TestCase):
    def test_first_start_writes_the_live_settings_not_a_zero_block(self):
        with Collection(scenario="quit", env={"VESK_PATCH": "1,0,0"}) as c:
            r = c.run()
            self.assertEqual(0, r.returncode, r.stderr)
            image = c.save_file.read_bytes()
        self.assertEqual(oracle.FILE_SIZE, len(image))
        self.assertEqual(60, struct.unpack_from("<I", image)[0])
        self.assertEqual(oracle.fresh_settings(0), image[SETTINGS_AT:SETTINGS_END])
        self.assertEqual(bytes(oracle.FILE_SIZE - SETTINGS_END), image[SETTINGS_END:])

    def test_no_file_and_a_zero_sum_creates_nothing(self):
        with Collection(scenario="quit", env={"VESK_PATCH": "0,0,0"}) as c:
            r = c.run()
            self.assertEqual(0, r.returncode)
            self.assertEqual(3, len(r.lines("patch ")))
            self.assertFalse(c.appdata.joinpath("VZX").exists())

    def test_old_file_is_relaid_written_once_and_then_current(self):
        old = windowed(oracle.old_fixture())
        with Collection(scenario="quit", env={"VESK_PATCH": "0,0,1"}) as c:
            place(c, old)
            self.assertEqual(0, c.run().returncode)
            image = c.save_file.read_bytes()
            want = bytearray(oracle.relayout(old))
            struct.pack_into("<I", want, 0, 60)
            want[SETTINGS_AT:SETTINGS_END] = oracle.upgrade(old[SETTINGS_AT:SETTINGS_END])
            self.assertTrue(bytes(want) == image, "written file differs from the model's conversion")
            # The next start finds a current file: no module is asked.
            os.remove(c.root / "vesk_test.log")
            r = c.run("-1")
            self.assertEqual([], r.lines("patch "))
            self.assertEqual(["run module=0 current=0"], r.lines("run "))

    def test_version_61_is_current_and_kept_as_read(self):
        data = bytearray(windowed(current_file()))
        struct.pack_into("<I", data, 0, 61)
        with Collection(scenario="writesave", env={"VESK_PATCH": "1,1,1"}) as c:
            place(c, bytes(data))
            r = c.run()
            image = c.save_file.read_bytes()
        self.assertEqual([], r.lines("patch "))
        self.assertEqual(["writeSaveFile current=1 result=1"], r.lines("writeSaveFile"))
        struct.pack_into("<I", data, 0, 60)
        self.assertTrue(bytes(data) == image)


class WriteSaveFileAlone(unittest.TestCase):
    """A module that calls only writeSaveFile, on a first start and after a
    file older than format 60 (no patch pass writes before it): the next
    start runs with the settings the first one had."""
    FLAGS = slice(4, 8)
    BINDINGS = slice(0x38, 0x38 + 2 * 168)

    def test_next_start_has_the_fresh_or_upgraded_settings(self):
        old = windowed(oracle.old_fixture())
        for name, placed, want in (("first start", None, oracle.fresh_settings(0)),
                                   ("format 59", old, oracle.upgrade(old[SETTINGS_AT:SETTINGS_END]))):
            with self.subTest(name), Collection(scenario="writesave") as c:
                if placed:
                    place(c, placed)
                r = c.run()
                self.assertEqual(0, r.returncode, r.stderr)
                self.assertEqual(["writeSaveFile current=0 result=1"], r.lines("writeSaveFile"))
                image = c.save_file.read_bytes()
                self.assertEqual(60, struct.unpack_from("<I", image)[0])
                self.assertEqual(want, image[SETTINGS_AT:SETTINGS_END])
                os.remove(c.root / "vesk_test.log")
                c.env["VESK_SCENARIO"] = "context"
                r = c.run()
                self.assertEqual(0, r.returncode, r.stderr)
                live = parse_record(r)[RECORD_SETTINGS:RECORD_SETTINGS + oracle.SETTINGS_SIZE]
                self.assertEqual(want[self.FLAGS], live[self.FLAGS])
                self.assertEqual(want[self.BINDINGS], live[self.BINDINGS])


def windowed(image):
    """The image with the fullscreen switch off: going fullscreen at start-up
    saves the settings, which these tests do not want to see."""
    image = bytearray(image)
    struct.pack_into("<i", image, SETTINGS_AT + FULLSCREEN, 0)
    return bytes(image)


class AccountFolder(unittest.TestCase):
    def test_steam_account_has_its_own_folder(self):
        steam_id = 76561198000000042
        with Collection(scenario="quit", env={"VESK_PATCH": "0,0,1"}, standins=("steam_api64.dll",)) as c:
            (c.root / "steam_standin.txt").write_text(f"steam_id {steam_id}\n")
            r = c.run()
            self.assertEqual(0, r.returncode, r.stderr)
            self.assertTrue((c.appdata / "VZX" / str(steam_id) / "savegame.dat").exists())
            self.assertFalse(c.save_file.exists(), "the folder without an account is not used")

    def test_rectangle_kept_by_a_move_loop_open_at_the_quit_goes_to_the_account_folder(self):
        steam_id = 76561198000000042
        # A screen and wineserver of its own: the window must be the active
        # one, which a program running beside the test could prevent.
        with OwnScreen() as screen, Collection(scenario="quitinsidemove", standins=("steam_api64.dll",),
                                               windowed=True, env=screen.env) as c:
            (c.root / "steam_standin.txt").write_text(f"steam_id {steam_id}\n")
            account_file = c.appdata / "VZX" / str(steam_id) / "savegame.dat"
            account_file.parent.mkdir()
            c.save_file.rename(account_file)
            r = c.run()
            self.assertEqual(0, r.returncode, r.stderr)
            kept = r.lines("kept ")
            self.assertEqual(1, len(kept), r.log)
            self.assertTrue(kept[0].startswith("kept active=1 "), kept)
            rect = tuple(int(v) for v in kept[0].split()[3:])
            saved = struct.unpack_from("<4i", account_file.read_bytes(), SETTINGS_AT + WINDOW_RECT)
            self.assertEqual(rect, saved, "the kept rectangle is saved while the store still names the folder")
            self.assertFalse(c.save_file.exists(), "the folder without an account is not used")


class SaveServices(unittest.TestCase):
    def test_save_game_in_the_second_game_writes_slot_37(self):
        with Collection(scenario="savegame") as c:
            r = c.run("-2")
            self.assertEqual(0, r.returncode, r.stderr)
            image = c.save_file.read_bytes()
        self.assertEqual(["saveGame current=0 result=1 sameSlot=1"], r.lines("saveGame"))
        self.assertEqual(["credits 1448 first=[placeholder heading 01] end=null"], r.lines("credits"))
        want = bytearray(oracle.fresh_settings(0))
        want[6] |= 1 << (19 - 16)  # the main loop's last-game field: game 1
        self.assertEqual(bytes(want), image[SETTINGS_AT:SETTINGS_END])
        for index in range(96):
            self.assertEqual(bytes([0xA1]) * oracle.SLOT_SIZE if index == 37 else bytes(oracle.SLOT_SIZE),
                             slot(image, index), index)

    def test_save_settings_twice_writes_once(self):
        with Collection(scenario="savesettings") as c:
            r = c.run()
            self.assertEqual(0, r.returncode, r.stderr)
            image = c.save_file.read_bytes()
        self.assertEqual(["saveSettings 1 0 1 untouched=1"], r.lines("saveSettings"))
        want = bytearray(oracle.fresh_settings(0))
        struct.pack_into("<i", want, 8, 7)
        self.assertEqual(bytes(want), image[SETTINGS_AT:SETTINGS_END])


class FileSurvives(unittest.TestCase):
    """An existing file the program cannot read or replace keeps every byte."""

    def check_kept(self, c, data, **run):
        r = c.run(**run)
        self.assertEqual(0, r.returncode, r.stderr)
        self.assertTrue(c.save_file.read_bytes() == data, "save file changed")
        self.assertEqual(["savegame.dat"], sorted(p.name for p in c.save_file.parent.iterdir()))
        return r

    def test_read_only_file(self):
        data = current_file()
        with Collection(scenario="writesave") as c:
            place(c, data)
            c.save_file.chmod(0o444)
            r = self.check_kept(c, data)
        self.assertEqual(["writeSaveFile current=1 result=0"], r.lines("writeSaveFile"))

    def test_locked_file(self):
        data = current_file()
        with Collection(scenario="writesave") as c:
            place(c, data)
            target = windows_path(c.save_file)
            locker = subprocess.Popen(["wine", str(LAUNCHER), "--lock", target], env=c.env)
            try:
                marker = Path(str(c.save_file) + ".locked")
                for _ in range(200):
                    if marker.exists():
                        break
                    time.sleep(0.05)
                self.assertTrue(marker.exists(), "lock not taken")
                marker.unlink()
                r = self.check_kept(c, data)
            finally:
                Path(str(c.save_file) + ".release").write_text("")
                locker.wait(timeout=30)
        # Unreadable: the run goes on with a fresh image that is never written.
        self.assertEqual(["writeSaveFile current=0 result=0"], r.lines("writeSaveFile"))

    def test_full_disk(self):
        def small_disk():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20, 1 << 20))

        data = current_file()
        with Collection(scenario="writesave") as c:
            place(c, data)
            r = self.check_kept(c, data, preexec_fn=small_disk)
        self.assertEqual(["writeSaveFile current=1 result=0"], r.lines("writeSaveFile"))


class DefaultLanguage(unittest.TestCase):
    def test_fresh_block_takes_the_users_ui_language(self):
        for lang, want in (("en_US.UTF-8", 0), ("de_DE.UTF-8", 1), ("be_BY.UTF-8", 12), ("tr_TR.UTF-8", 16),
                           ("sk_SK.UTF-8", 14), ("zh_CN.UTF-8", 19), ("ja_JP.UTF-8", 18), ("pt_BR.UTF-8", 11)):
            with self.subTest(lang=lang), Collection(scenario="context", env={"LANG": lang, "LC_ALL": lang}) as c:
                r = c.run()
                self.assertEqual(0, r.returncode, r.stderr)
                data = parse_record(r)
                self.assertEqual(oracle.fresh_settings(want),
                                 data[RECORD_SETTINGS:RECORD_SETTINGS + oracle.SETTINGS_SIZE])

    def test_epic_locale_is_ignored_without_an_epic_login(self):
        with Collection(scenario="context", env={"LANG": "fr_FR.UTF-8", "LC_ALL": "fr_FR.UTF-8"}) as c:
            r = c.run("-epiclocale=zh")
        self.assertEqual(2, struct.unpack_from("<i", parse_record(r), RECORD_SETTINGS)[0])


if __name__ == "__main__":
    unittest.main()
