"""The online account link and the companion page against the stand-ins of
the online service's three libraries and of the two store libraries. The
Epic companion page goes through the shell: Wine hands the address to
xdg-open, which the test replaces with a script that writes it down."""
import os
import struct
import time
import unittest

from harness import RUN_TIMEOUT, Collection
from store_settings import store_settings

STEAM = "steam_api64.dll"
EOS = "EOSSDK-Win64-Shipping.dll"
PLAYFAB = ("libHttpClient.Win32.dll", "PlayFabCore.Win32.dll", "PlayFabServices.Win32.dll")
JOURNAL = "playfab_journal.log"
SETTINGS = store_settings()
COMPANION = f"https://{SETTINGS['VESK_COMPANION_HOST']}/vzx1_3?"
CONFIG = f"PFServiceConfigCreateHandle {SETTINGS['VESK_PLAYFAB_ENDPOINT']} {SETTINGS['VESK_PLAYFAB_TITLE_ID']}"
SHUTDOWN = ["PFServiceConfigCloseHandle config", "PFServicesUninitializeAsync block", "XAsyncGetStatus poll"]
STEAM_ID = 76561198000000001
FLAG_ONLINE_LINKED = 1 << 23
NO_SLOTS = "online slots 0 0 0 available=-1"
ALL_SLOTS = "online slots 1 1 1 available=1"


def calls(journal, name):
    return [l for l in journal or [] if l.split()[0] == name]


class Run:
    def __init__(self, result, playfab, steam, eos, flags, opened):
        self.result, self.playfab, self.steam, self.eos, self.flags, self.opened = \
            result, playfab, steam, eos, flags, opened


class Online:
    """Runs of the program with the online service's stand-ins (a mixin of the test classes)."""

    def run_online(self, script, store, scenario=(), playfab=(), args=(), libraries=PLAYFAB, collection=None,
                   timeout=RUN_TIMEOUT):
        """One run; `store` is the stand-in store library, `scenario` its
        scenario lines, `playfab` the online service's."""
        c = collection or self.enterContext(Collection(scenario="achievements", standins=(store, *libraries)))
        bin_dir = c.root / "bin"
        bin_dir.mkdir(exist_ok=True)
        opened_file = c.root / "opened.txt"
        xdg = bin_dir / "xdg-open"
        xdg.write_text(f'#!/bin/sh\necho "$1" >> "{opened_file}"\n')
        xdg.chmod(0o755)
        c.env.update(VESK_ACH=script, VESK_PATCH="0,0,1", PATH=f"{bin_dir}:{os.environ['PATH']}")
        name = "steam_standin.txt" if store == STEAM else "eos_standin.txt"
        (c.root / name).write_text("".join(l + "\n" for l in scenario))
        (c.root / "playfab_standin.txt").write_text("".join(l + "\n" for l in playfab))
        r = c.run("-AUTH_PASSWORD=code", *args, timeout=timeout)
        self.assertEqual(0, r.returncode, r.stderr)
        folder = c.appdata / ("VZX/" + str(STEAM_ID) if store == STEAM else "VZX_EGS/0123456789abcdef0123456789abcdef")
        save = folder / "savegame.dat"
        flags = struct.unpack_from("<I", save.read_bytes(), 8)[0] if save.exists() else None
        # The shell starts the browser without waiting for it.
        for _ in range(100):
            if opened_file.exists() or not r.lines("ach w"):
                break
            time.sleep(0.05)
        opened = opened_file.read_text().split() if opened_file.exists() else []
        return Run(r, c.journal(JOURNAL), c.journal("steam_journal.log"), c.journal("eos_journal.log"), flags, opened)


class SteamLink(Online, unittest.TestCase):
    def test_web_ticket_links_the_account_and_everything_is_shut_down_before_steam(self):
        run = self.run_online("o;u;S;o", STEAM, scenario=["web_ticket 00A1ff10"])
        self.assertEqual([ALL_SLOTS, ALL_SLOTS], run.result.lines("online slots"))
        self.assertEqual(["HCTraceSetTraceToDebugger 1", "PFServicesInitialize", CONFIG,
                          "LoginWithSteamAsync config ticket=00A1FF10 block", "XAsyncGetStatus poll",
                          "LoginWithSteamGetResult size=0 buffer=null", "PFEntityCloseHandle entity1", *SHUTDOWN],
                         run.playfab)
        self.assertEqual(["GetAuthTicketForWebApi SteamUser023 AzurePlayFab -> 1"],
                         calls(run.steam, "GetAuthTicketForWebApi"))
        self.assertEqual(["SteamAPI_RegisterCallback 168 size=2572", "SteamAPI_RegisterCallback 331 size=12"],
                         calls(run.steam, "SteamAPI_RegisterCallback")[4:])
        self.assertEqual(["saved 1"], run.result.lines("saved "))
        self.assertTrue(run.flags & FLAG_ONLINE_LINKED)
        tail = run.steam[run.steam.index("SteamAPI_UnregisterCallback 168"):]
        self.assertEqual(["SteamAPI_UnregisterCallback 168", "SteamAPI_UnregisterCallback 331",
                          "SteamInput_Shutdown SteamInput006"], tail[:3])

    def test_a_linked_account_makes_no_object_on_the_next_start(self):
        with Collection(scenario="achievements", standins=(STEAM, *PLAYFAB)) as c:
            self.run_online("u;S", STEAM, collection=c)
            second = self.run_online("o", STEAM, collection=c)
        self.assertEqual([NO_SLOTS], second.result.lines("online slots"))
        self.assertEqual(1, len(calls(second.playfab, "PFServicesInitialize")), "the journal holds the first run only")
        self.assertEqual(1, len(calls(second.steam, "GetAuthTicketForWebApi")))

    def test_a_failed_ticket_or_login_links_nothing(self):
        cases = [
            ("failed ticket", ["web_ticket_result 2"], [], 0, 0),
            ("login does not start", [], ["login_start 0x80004005"], 1, 0),
            ("login fails", [], ["login_result 0x80004005"], 1, 1),
        ]
        for name, scenario, playfab, logins, waits in cases:
            with self.subTest(name):
                run = self.run_online("u;S", STEAM, scenario=scenario, playfab=playfab)
                self.assertEqual(logins, len(calls(run.playfab, "LoginWithSteamAsync")))
                self.assertEqual(waits + 1, len(calls(run.playfab, "XAsyncGetStatus")), "plus the shutdown's wait")
                self.assertEqual(["saved 0"], run.result.lines("saved "))
                self.assertFalse(run.flags & FLAG_ONLINE_LINKED)
                self.assertEqual([], calls(run.playfab, "PFEntityCloseHandle"))

    def test_a_service_that_never_answers_holds_up_no_frame_and_no_shutdown(self):
        run = self.run_online("u;u;u;S", STEAM, scenario=["web_ticket 0a"], playfab=["never_answer"])
        self.assertEqual(["ach u", "ach u", "ach u"], run.result.lines("ach "))
        self.assertEqual(["LoginWithSteamAsync config ticket=0A block"], calls(run.playfab, "LoginWithSteamAsync"))
        self.assertEqual([], calls(run.playfab, "LoginWithSteamGetResult"))
        self.assertEqual([], [l for l in run.playfab if l == "XAsyncGetStatus wait"])
        self.assertEqual(["saved 0"], run.result.lines("saved "), "nothing changed: not linked")
        self.assertFalse(run.flags & FLAG_ONLINE_LINKED)
        # The shutdown asked a bounded number of times, then went on to Steam's.
        self.assertIn("SteamAPI_Shutdown", run.steam)

    def test_every_overlay_close_logs_in_again(self):
        run = self.run_online("u;u;u;u;u", STEAM, scenario=["overlay_closed_at 2", "overlay_closed_at 4"])
        self.assertEqual(3, len(calls(run.steam, "GetAuthTicketForWebApi")))
        self.assertEqual(3, len(calls(run.playfab, "LoginWithSteamAsync")))
        self.assertEqual(["PFEntityCloseHandle entity1", "PFEntityCloseHandle entity2", "PFEntityCloseHandle entity3"],
                         calls(run.playfab, "PFEntityCloseHandle"), "each login replaces the entity")

    def test_companion_page_opens_in_the_steam_overlay(self):
        run = self.run_online("w", STEAM)
        self.assertEqual([f"ActivateGameOverlayToWebPage SteamFriends017 {COMPANION}sid={STEAM_ID} 0"],
                         calls(run.steam, "ActivateGameOverlayToWebPage"))
        self.assertEqual([], run.opened)


class UnansweredLogin(Online, unittest.TestCase):
    """A class of its own: its run outlasts a login's 60 s deadline."""

    def test_a_login_never_answered_is_given_up_at_its_deadline_and_the_next_starts(self):
        # Frame 1 logs in; after the deadline frame 2 gives the login up, the
        # overlay closing in frame 3 asks for a ticket, frame 4 logs in again.
        run = self.run_online("u;t 61000;u;u;u;S", STEAM, scenario=["web_ticket 0a", "overlay_closed_at 3"],
                              playfab=["never_answer"], timeout=RUN_TIMEOUT + 90)
        self.assertEqual(["ach u", "ach t 61000", "ach u", "ach u", "ach u"], run.result.lines("ach ")[:5])
        self.assertEqual(2, len(calls(run.steam, "GetAuthTicketForWebApi")))
        self.assertEqual(["LoginWithSteamAsync config ticket=0A block"] * 2, calls(run.playfab, "LoginWithSteamAsync"))
        self.assertEqual([], calls(run.playfab, "LoginWithSteamGetResult"))
        self.assertFalse(run.flags & FLAG_ONLINE_LINKED)


class EpicLink(Online, unittest.TestCase):
    def test_id_token_links_the_account(self):
        run = self.run_online("o;u;S", EOS, scenario=["jwt h.p.s"])
        self.assertEqual([ALL_SLOTS], run.result.lines("online slots"))
        self.assertEqual(["PFServicesInitialize", CONFIG,
                          "LoginWithOpenIdConnectAsync config connection=Epic token=h.p.s block",
                          "XAsyncGetStatus poll", "LoginWithOpenIdConnectGetResult size=0 buffer=null",
                          "PFEntityCloseHandle entity1", *SHUTDOWN], run.playfab)
        self.assertEqual(["EOS_Auth_CopyIdToken version=1 account=epic", "EOS_Auth_IdToken_Release"],
                         [l for l in run.eos if "IdToken" in l])
        self.assertTrue(run.flags & FLAG_ONLINE_LINKED)
        # The online object goes before the platform.
        self.assertLess(run.eos.index("EOS_Auth_IdToken_Release"), run.eos.index("EOS_Platform_Release"))

    def test_companion_page_opens_through_the_shell_then_links_again(self):
        # The game goes on while the page is open; a frame after the browser
        # process has ended logs in again.
        frames = ";".join(["t 250;u"] * 20)
        for jwt, query in (("h.p.s", "h.p.s"), ("a&b=c/d?e#f", "a%26b%3Dc%2Fd%3Fe%23f")):
            with self.subTest(jwt=jwt):
                run = self.run_online(f"w;{frames}", EOS, scenario=[f"jwt {jwt}"], timeout=2 * RUN_TIMEOUT)
                self.assertEqual(20, len(run.result.lines("ach u")))
                self.assertEqual([f"{COMPANION}eid={query}"], run.opened)
                self.assertEqual(2, len(calls(run.playfab, "LoginWithOpenIdConnectAsync")))
                self.assertEqual(["EOS_Auth_CopyIdToken"] * 3 + ["EOS_Auth_IdToken_Release"] * 3,
                                 sorted(l.split()[0] for l in run.eos if "IdToken" in l))

    def test_without_an_epic_user_the_services_do_nothing(self):
        run = self.run_online("o;l;w", EOS, scenario=["auth_login 2"])
        self.assertEqual([ALL_SLOTS], run.result.lines("online slots"))
        self.assertEqual(["PFServicesInitialize", CONFIG, *SHUTDOWN], run.playfab)
        self.assertEqual([], [l for l in run.eos if "IdToken" in l])
        self.assertEqual([], run.opened)


class NoObject(Online, unittest.TestCase):
    def test_no_object_without_legal_screens_a_library_or_a_store(self):
        cases = [
            ("-nolegal", STEAM, ("-nolegal",), PLAYFAB),
            ("a library missing", EOS, (), PLAYFAB[:2]),
            ("no store", "xinput1_3.dll", (), PLAYFAB),
        ]
        for name, store, args, libraries in cases:
            with self.subTest(name):
                run = self.run_online("o;u", store, args=args, libraries=libraries)
                self.assertEqual([NO_SLOTS], run.result.lines("online slots"))
                self.assertIsNone(run.playfab, "the online service's libraries are never loaded")


if __name__ == "__main__":
    unittest.main()
