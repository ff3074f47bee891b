"""The store and online libraries are loaded from the file the program found
in the working folder, by its full path: another file of the same name beside
the program, where the loader's search order looks first, is never taken."""
import shutil
import unittest

from harness import MODULE_DIR, Collection

STEAM = "steam_api64.dll"
EOS = "EOSSDK-Win64-Shipping.dll"
PLAYFAB = ("libHttpClient.Win32.dll", "PlayFabCore.Win32.dll", "PlayFabServices.Win32.dll")


class LoadedByFullPath(unittest.TestCase):
    def run_from_bin(self, standins, args=()):
        """Runs bin\\vesk123.exe with the collection's folder as the working
        folder; bin holds a library of every stand-in's name that exports
        none of its functions (a game module)."""
        with Collection(scenario="quit", standins=standins) as c:
            bin_dir = c.root / "bin"
            bin_dir.mkdir()
            shutil.copy(c.root / "vesk123.exe", bin_dir)
            for name in standins:
                shutil.copy(MODULE_DIR / "vesk1.dll", bin_dir / name)
            command = c.command(*args)
            command[command.index("vesk123.exe")] = r"bin\vesk123.exe"
            r = c.run(command=command)
            journals = {name: c.journal(name) for name in ("steam_journal.log", "eos_journal.log",
                                                           "playfab_journal.log")}
        self.assertEqual(0, r.returncode, r.stderr)
        self.assertEqual(["run module=0 current=0"], r.lines("run "), "the program ran from bin")
        return journals

    def test_store_and_online_libraries_come_from_the_working_folder(self):
        journals = self.run_from_bin((STEAM, *PLAYFAB))
        steam = journals["steam_journal.log"] or []
        self.assertTrue(any(l.startswith("SteamInternal_SteamAPI_Init") for l in steam), steam)
        playfab = journals["playfab_journal.log"] or []
        self.assertTrue(any(l.startswith("PFServiceConfigCreateHandle") for l in playfab), playfab)

        journals = self.run_from_bin((EOS,), args=("-AUTH_PASSWORD=exchange123",))
        eos = journals["eos_journal.log"] or []
        self.assertTrue(any(l.startswith("EOS_Initialize") for l in eos), eos)


if __name__ == "__main__":
    unittest.main()
