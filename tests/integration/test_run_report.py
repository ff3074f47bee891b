"""The note a failed test gets about its program runs: how far each start
got, the exit code, the program's standard error apart from Wine's channels."""
import unittest

import run_report
from harness import Collection, OnOwnScreen, windows_path


class RunReport(unittest.TestCase):
    def test_each_way_a_start_can_end_is_told_apart(self):
        with Collection(scenario="quit") as c:
            ran = c.run()
            missing = c.run(command=c.command()[:3] + ["no_such_program.exe"])
            no_launcher = c.run(command=["wine", windows_path(c.root / "no_such_launcher.exe")])
        self.assertEqual(0, ran.returncode, ran.stderr)
        runs = run_report.explanation().split("\nrun ")
        self.assertRegex(runs[1], r"^1 \(vesk123\.exe\): exit code 0, [\d.]+ s, module log [1-9]\d* lines$")
        self.assertRegex(runs[2], r"start: the launcher ran but the program never started \(refused error=2 at \d+ ms\)")
        self.assertIn("program's standard error: 'vesk_launch: cannot start no_such_program.exe (2)'", runs[2])
        self.assertIn("start: the launcher never ran: Wine did not start it", runs[3])


class NoDisplay(OnOwnScreen, unittest.TestCase):
    # A program started without a display starts the wineserver's desktop
    # without a driver if none is running, and every program started beside
    # it then gets none either: this one has a wineserver of its own.
    def test_wine_channels_are_kept_apart_from_the_program_text(self):
        # No X server: Wine can make no window, and says so on its error channel.
        with Collection(scenario="quit", env=dict(self.screen.env, DISPLAY=":65000")) as c:
            r = c.run()
        self.assertNotIn(":err:", r.stderr)
        run = run_report.explanation()
        self.assertIn("start: the program started pid=", run)
        self.assertRegex(run, r"exited code=0x0*[1-9a-f]")
        self.assertRegex(run, r"\n    [0-9a-f]+:[0-9a-f]+:err:winediag:")


if __name__ == "__main__":
    unittest.main()
