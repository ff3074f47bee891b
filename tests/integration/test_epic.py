"""Epic start-up, login, achievements and shutdown against the stand-in
EOSSDK-Win64-Shipping.dll, which journals every call the program makes."""
import time
import unittest

from harness import Collection
from store_settings import store_settings
from test_steam import achievement

EOS = "EOSSDK-Win64-Shipping.dll"
JOURNAL = "eos_journal.log"
ACCOUNT = "abcdef0123456789abcdef0123456789"
SETTINGS = store_settings()


def calls(journal, name):
    return [l for l in journal if l.split()[0] == name]


class Epic(unittest.TestCase):
    def run_epic(self, script="u", scenario=(), args=("-AUTH_PASSWORD=exchange123",), standins=(EOS,), timeout=None):
        with Collection(scenario="achievements", env={"VESK_ACH": script, "VESK_PATCH": "0,0,1"},
                        standins=standins) as c:
            (c.root / "eos_standin.txt").write_text("".join(l + "\n" for l in (f"account {ACCOUNT}", *scenario)))
            r = c.run(*args, **({"timeout": timeout} if timeout else {}))
            journal = c.journal(JOURNAL)
            saves = sorted(str(p.relative_to(c.appdata)) for p in c.appdata.rglob("savegame.dat"))
        self.assertEqual(0, r.returncode, r.stderr)
        return r, journal, saves

    def test_start_up_logs_in_before_the_first_frame_and_shuts_down_in_order(self):
        r, journal, saves = self.run_epic("u;u")
        live = f"sandbox={SETTINGS['VESK_EPIC_LIVE_SANDBOX_ID']} client={SETTINGS['VESK_EPIC_CLIENT_ID']} server=0 " \
               f"deployment={SETTINGS['VESK_EPIC_LIVE_DEPLOYMENT_ID']}"
        self.assertEqual([
            "loaded",
            "EOS_Initialize version=4 product=Vesk Zarnel I-III Remorrow productVersion=1.0",
            f"EOS_Platform_Create version=13 product={SETTINGS['VESK_EPIC_PRODUCT_ID']} {live} flags=0x40",
            "EOS_UI_AddNotifyDisplaySettingsUpdated version=1",
            "EOS_Auth_Login version=3 credentials=4 id=(null) token=exchange123 type=1",
            "EOS_Platform_Tick",
            "EOS_Auth_CopyUserAuthToken version=1 account=epic",
            "EOS_Connect_Login version=2 credentials=1 token=access-token type=0",
            "EOS_Auth_Token_Release",
            "EOS_Platform_Tick",
            "EOS_Connect_AddNotifyAuthExpiration version=1",
        ], journal[:11])
        # Logged in before the save file was looked for; one tick per game frame.
        self.assertEqual("EOS_EpicAccountId_ToString epic length=33", journal[11])
        self.assertEqual(4, len(calls(journal, "EOS_Platform_Tick")))
        self.assertEqual(["EOS_Connect_RemoveNotifyAuthExpiration 22", "EOS_UI_RemoveNotifyDisplaySettingsUpdated 11",
                          "EOS_Platform_Release", "EOS_Shutdown"], journal[-4:])
        self.assertEqual([f"VZX_EGS/{ACCOUNT}/savegame.dat"], saves)

    def test_environment_switch_wins_over_the_sandbox_value(self):
        stage = SETTINGS["VESK_EPIC_STAGE_SANDBOX_ID"]
        for args, env in (((f"-epicsandboxid={stage}",), "STAGE"), ((f"-epicsandboxid={stage}", "-egs_dev"), "DEV")):
            with self.subTest(args=args):
                _, journal, _ = self.run_epic(args=args)
                created = calls(journal, "EOS_Platform_Create")[0]
                self.assertIn(f"sandbox={SETTINGS[f'VESK_EPIC_{env}_SANDBOX_ID']} ", created)
                self.assertIn(f"deployment={SETTINGS[f'VESK_EPIC_{env}_DEPLOYMENT_ID']} ", created)

    def test_reached_thresholds_unlock_once_for_the_product_user(self):
        _, journal, _ = self.run_epic("s 0 1;u;u;s 81 71;u;s 81 72;u;u")
        self.assertEqual([f"EOS_Achievements_UnlockAchievements version=1 user=user1 count=1 first={achievement(i)}"
                          for i in (0, 81)], calls(journal, "EOS_Achievements_UnlockAchievements"))

    def test_failed_login_keeps_the_plain_save_folder_and_stops_ticking(self):
        # (case, scenario, command line, ticks until the chain settled)
        cases = [
            ("no exchange code", ["auth_login 2"], (), 1),
            ("auth login fails", ["auth_login 2"], ("-AUTH_PASSWORD=bad",), 1),
            ("no user token", ["copy_token 2"], ("-AUTH_PASSWORD=x",), 1),
            ("connect login fails", ["connect_login 5"], ("-AUTH_PASSWORD=x",), 2),
            ("user creation fails", ["connect_login 3", "create_user 5"], ("-AUTH_PASSWORD=x",), 3),
        ]
        for name, scenario, args, ticks in cases:
            with self.subTest(name):
                _, journal, saves = self.run_epic("s 0 1;u;u", scenario=scenario, args=args)
                self.assertEqual([], calls(journal, "EOS_Achievements_UnlockAchievements"))
                self.assertEqual([], calls(journal, "EOS_EpicAccountId_ToString"))
                self.assertEqual(ticks, len(calls(journal, "EOS_Platform_Tick")), "no tick after start-up")
                self.assertEqual(["VZX/savegame.dat"], saves)
                self.assertEqual(["EOS_Platform_Release", "EOS_Shutdown"], journal[-2:])

    def test_sdk_that_does_not_start_is_left_alone(self):
        for scenario in (["initialize 1"], ["no_platform"]):
            with self.subTest(scenario):
                _, journal, saves = self.run_epic("s 0 1;u", scenario=scenario)
                self.assertEqual([], [l for l in journal if l.split()[0] in ("EOS_Auth_Login", "EOS_Shutdown",
                                                                           "EOS_Platform_Tick")])
                self.assertEqual(["VZX/savegame.dat"], saves)
        _, journal, _ = self.run_epic(args=("-noegs",))
        self.assertIsNone(journal)

    def test_new_product_user_is_created_then_used(self):
        _, journal, _ = self.run_epic("s 0 1;u", scenario=["connect_login 3"])
        self.assertEqual(["EOS_Connect_CreateUser version=1 continuance=ok"], calls(journal, "EOS_Connect_CreateUser"))
        self.assertEqual(["EOS_Achievements_UnlockAchievements version=1 user=user1 count=1 "
                          f"first={achievement(0)}"], calls(journal, "EOS_Achievements_UnlockAchievements"))

    def test_auth_expiry_logs_in_again_and_unlocks_for_the_new_product_user(self):
        # Two ticks at start-up; the expiry comes with the first frame's tick.
        _, journal, _ = self.run_epic("u;u;s 0 1;u", scenario=["expire 3"])
        self.assertEqual(2, len(calls(journal, "EOS_Connect_Login")))
        self.assertEqual(1, len(calls(journal, "EOS_Connect_AddNotifyAuthExpiration")))
        self.assertEqual([f"EOS_Achievements_UnlockAchievements version=1 user=user2 count=1 first={achievement(0)}"],
                         calls(journal, "EOS_Achievements_UnlockAchievements"))

    def test_overlay_with_exclusive_input_holds_mouse_look_until_hidden(self):
        scenario = ["overlay 3 1 0", "overlay 4 1 1", "overlay 5 1 1", "overlay 6 0 0"]
        r, _, _ = self.run_epic("m 1;u;k;u;k;m 5;u;k;u;k", scenario=scenario)
        self.assertEqual(["look 1 overlay 0", "look 0 overlay 1", "look 0 overlay 1", "look 1 overlay 0"],
                         r.lines("look "), "a second exclusive-input notice keeps what the first saved")


class SilentLogin(unittest.TestCase):
    """A class of its own: its run lasts the whole 30 s bound."""
    run_epic = Epic.run_epic

    def test_a_login_that_never_answers_gives_up_after_its_bound_and_the_game_runs(self):
        began = time.monotonic()
        r, journal, saves = self.run_epic("u;s 0 1;u", scenario=["auth_silent"], timeout=150)
        took = time.monotonic() - began
        self.assertEqual(["ach u", "ach s 0 1", "ach u"], r.lines("ach "), "the game's frames ran")
        self.assertGreaterEqual(took, 30, "the login is given 30 s")
        ticks = len(calls(journal, "EOS_Platform_Tick"))
        self.assertLessEqual(ticks, 301, "one tick per 100 ms, then no more")
        self.assertEqual([], calls(journal, "EOS_Connect_Login"))
        self.assertEqual([], calls(journal, "EOS_Achievements_UnlockAchievements"))
        self.assertEqual(["VZX/savegame.dat"], saves)
        self.assertEqual(["EOS_UI_RemoveNotifyDisplaySettingsUpdated 11", "EOS_Platform_Release", "EOS_Shutdown"],
                         journal[-3:])


if __name__ == "__main__":
    unittest.main()
