"""Steam start-up, achievements and statistics against the stand-in
steam_api64.dll, which journals every call the program makes into it."""
import re
import subprocess
import unittest

from harness import BUILD_DIR, Collection

STEAM = "steam_api64.dll"
EOS = "EOSSDK-Win64-Shipping.dll"
JOURNAL = "steam_journal.log"
VERSIONS = ("SteamUtils010,SteamUser023,STEAMUSERSTATS_INTERFACE_VERSION013,STEAMAPPS_INTERFACE_VERSION008,"
            "SteamInput006,SteamFriends017")
PROGRESS = (27, 60, 64, 61, 142, 209, 226, 238, 239, 273, 278, 286)
STATS = "STEAMUSERSTATS_INTERFACE_VERSION013"


def _keys():
    """The keys the program was built with, from the header the build generated."""
    text = (BUILD_DIR / "generated" / "achievement_keys.h").read_text()
    achievements, stats = text.split("PROGRESS_STAT_KEYS")
    return re.findall(r'"(\w+)"', achievements), re.findall(r'"(\w+)"', stats)


ACHIEVEMENT_KEYS, STAT_KEYS = _keys()


def achievement(i):
    return ACHIEVEMENT_KEYS[i]


def stat(i):
    return STAT_KEYS[PROGRESS.index(i)]


def calls(journal, name):
    return [l for l in journal if l.split()[0] == name]


class Steam(unittest.TestCase):
    def run_steam(self, script, scenario=(), args=(), standins=(STEAM,), setup=None):
        with Collection(scenario="achievements", env={"VESK_ACH": script}, standins=standins) as c:
            (c.root / "steam_standin.txt").write_text("".join(l + "\n" for l in scenario))
            if setup:
                setup(c.root)
            r = c.run(*args)
            journals = c.journal(JOURNAL), c.journal("eos_journal.log")
        self.assertEqual(0, r.returncode, r.stderr)
        self.assertEqual([f"ach {cmd}" for cmd in script.split(";") if cmd != "p"], r.lines("ach "))
        return r, journals[0], journals[1]

    def test_library_absent_or_switched_off_is_never_loaded(self):
        script = "s 0 1;u;r 1;u"
        for standins, args in (((), ()), ((STEAM,), ("-nosteam",))):
            with self.subTest(args=args):
                _, journal, _ = self.run_steam(script, standins=standins, args=args)
                self.assertIsNone(journal)

    def test_garbage_library_file_means_no_store(self):
        def garbage(root):
            (root / STEAM).write_bytes(b"MZ but not a library" * 100)
        r, _, _ = self.run_steam("s 0 1;u;u", standins=(), setup=garbage)
        self.assertEqual(["run module=0 current=0"], r.lines("run "))

    def test_failed_init_calls_nothing_more_and_epic_is_tried_next(self):
        _, journal, eos = self.run_steam("s 0 1;u;r 1;u", scenario=["init 1"], standins=(STEAM, EOS))
        self.assertEqual(["loaded", f"SteamInternal_SteamAPI_Init {VERSIONS} message=null"], journal)
        self.assertIsNotNone(eos, "the Epic library is loaded after Steam failed")

    def test_started_steam_skips_epic(self):
        _, journal, eos = self.run_steam("u", standins=(STEAM, EOS))
        self.assertIn("SteamAPI_Shutdown", journal)
        self.assertIsNone(eos)

    def test_start_up_and_shutdown_order(self):
        _, journal, _ = self.run_steam("u")
        self.assertEqual(f"SteamInternal_SteamAPI_Init {VERSIONS} message=null", journal[1])
        self.assertEqual(["SteamInput_Init SteamInput006 0"], calls(journal, "SteamInput_Init"))
        self.assertEqual(["SteamAPI_RegisterCallback 1101 size=24", "SteamAPI_RegisterCallback 1102 size=16",
                          "SteamAPI_RegisterCallback 1103 size=152", "SteamAPI_RegisterCallback 163 size=8"],
                         calls(journal, "SteamAPI_RegisterCallback"))
        self.assertEqual(["SteamInput_Shutdown SteamInput006", "SteamAPI_UnregisterCallback 1101",
                          "SteamAPI_UnregisterCallback 1102", "SteamAPI_UnregisterCallback 1103",
                          "SteamAPI_UnregisterCallback 163", "SteamAPI_Shutdown"], journal[-6:])

    def test_missing_interfaces_are_never_called(self):
        scenario = [f"missing_interface {v}" for v in ("SteamUser023", STATS, "SteamInput006")]
        _, journal, _ = self.run_steam("s 0 1;u;r 1;u", scenario=scenario)
        called = {l.split()[0] for l in journal}
        self.assertEqual(set(), called & {"BLoggedOn", "GetAchievement", "GetStatInt32", "SetStatInt32",
                                          "ResetAllStats", "SteamInput_Init", "SteamInput_Shutdown"})
        self.assertEqual(["SteamAPI_UnregisterCallback 1101", "SteamAPI_UnregisterCallback 1102",
                          "SteamAPI_UnregisterCallback 1103", "SteamAPI_UnregisterCallback 163",
                          "SteamAPI_Shutdown"], journal[-5:])

    def test_statistics_read_then_a_reached_threshold_is_unlocked_and_stored(self):
        scenario = [f"stat {stat(27)} 35", f"achieved {achievement(0)}"]
        _, journal, _ = self.run_steam("u;s 0 1;s 27 36;u;u", scenario=scenario)
        reads = calls(journal, "GetAchievement")
        self.assertEqual([f"GetAchievement {STATS} {achievement(i)} -> 1" for i in range(290)], reads)
        self.assertEqual([f"GetStatInt32 {STATS} {stat(i)} -> 1" for i in PROGRESS], calls(journal, "GetStatInt32"))
        # Record 0 was already unlocked in the store: only 27 is set.
        self.assertEqual([f"SetAchievement {STATS} {achievement(27)}"], calls(journal, "SetAchievement"))
        values = {27: 36}
        self.assertEqual([f"SetStatInt32 {STATS} {stat(i)} {values.get(i, 0)}" for i in PROGRESS],
                         calls(journal, "SetStatInt32"))
        self.assertEqual([f"StoreStats {STATS} -> 1"], calls(journal, "StoreStats"))
        first_store = journal.index(f"StoreStats {STATS} -> 1")
        self.assertLess(journal.index(f"SetAchievement {STATS} {achievement(27)}"), first_store)

    def test_statistics_callback_counts_only_for_this_game_and_user(self):
        # The user stays logged off, so only the stand-in's callback can start the read.
        for result, game_delta, user_delta, read in ((1, 0, 0, True), (1, 0, 1, False), (1, 1, 0, False),
                                                     (2, 0, 0, False)):
            with self.subTest(result=result, game=game_delta, user=user_delta):
                scenario = ["logged_on_after 1000", f"received_callback {result} {game_delta} {user_delta}"]
                _, journal, _ = self.run_steam("u;u", scenario=scenario)
                self.assertEqual(["deliver 1101"], calls(journal, "deliver"))
                self.assertEqual(290 if read else 0, len(calls(journal, "GetAchievement")))

    def test_rejected_values_are_read_back_from_the_store(self):
        scenario = [f"stat {stat(27)} 35", "stored_callback 8"]
        _, journal, _ = self.run_steam("u;s 27 36;u;u;s 60 1;u", scenario=scenario)
        self.assertIn("deliver 1102", journal)
        self.assertEqual(2, len(calls(journal, "GetAchievement")) // 290)
        self.assertEqual(2, len([l for l in calls(journal, "GetStatInt32") if stat(27) in l]))
        stored_27 = [l for l in calls(journal, "SetStatInt32") if stat(27) in l]
        # The second store carries the store's own value, read back after the rejection.
        self.assertEqual([f"SetStatInt32 {STATS} {stat(27)} 36", f"SetStatInt32 {STATS} {stat(27)} 35"], stored_27)

    def test_an_unreadable_statistic_is_left_out_and_blocks_nothing_else(self):
        scenario = [f"stat {stat(27)} 30", f"fail_read {stat(27)}"]
        _, journal, _ = self.run_steam("u;s 0 1;s 60 2;u;u", scenario=scenario)
        self.assertEqual(290, len(calls(journal, "GetAchievement")), "only the failing key is read again")
        self.assertEqual([f"SetAchievement {STATS} {achievement(i)}" for i in (0, 60)], calls(journal, "SetAchievement"))
        values = {60: 2}
        self.assertEqual([f"SetStatInt32 {STATS} {stat(i)} {values.get(i, 0)}" for i in PROGRESS if i != 27],
                         calls(journal, "SetStatInt32"), "never read: not written over the store's 30")
        self.assertEqual([f"StoreStats {STATS} -> 1"], calls(journal, "StoreStats"))

    def test_reset_clears_the_store_the_unlocks_and_two_settings_fields(self):
        scenario = [f"stat {stat(27)} 35"]
        r, journal, _ = self.run_steam("u;s 27 36;u;f;r 256;p;r 1;s 27 36;u", scenario=scenario)
        self.assertEqual([f"ResetAllStats {STATS} 0", f"ResetAllStats {STATS} 1"], calls(journal, "ResetAllStats"))
        self.assertEqual(["fields 0 0"], r.lines("fields "))
        # Unlocked again: the reset cleared the record's flag in memory.
        self.assertEqual(2, len(calls(journal, "SetAchievement")))


class Linking(unittest.TestCase):
    def test_no_store_library_is_imported_at_link_time(self):
        out = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", str(BUILD_DIR / "vesk123.exe")],
                             capture_output=True, text=True, check=True).stdout
        names = re.findall(r"DLL Name: (\S+)", out)
        self.assertIn("KERNEL32.dll", names)
        for name in names:
            self.assertNotRegex(name.lower(), r"steam|eos|playfab|httpclient")


if __name__ == "__main__":
    unittest.main()
