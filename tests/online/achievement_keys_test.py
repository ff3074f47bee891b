"""The key file check: every rule of a store key, each fault named by its
file and line, and a bad file stops the real configure step."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
CHECKER = ROOT / "cmake" / "make_achievement_keys.py"
PROGRESS = (27, 60, 64, 61, 142, 209, 226, 238, 239, 273, 278, 286)


def prefix(i):
    # Game parts by record: first game 0-100, second 101-167, its expansion
    # 168-191, third 192-252, its expansion 253-274, challenges 275-289.
    for last, p in ((100, "VZ1_"), (167, "VZ2_"), (191, "VZ2G_"), (252, "VZ3_"), (274, "VZ3G_")):
        if i <= last:
            return p
    return "VZX_CR_"


def good_keys():
    """A valid file's keys, written independently of the shipped default."""
    return [f"{prefix(i)}KEY_{i:03d}_OK" for i in range(290)] + [f"{prefix(i)}COUNT_{i:03d}" for i in PROGRESS]


def check(lines, header=("# store keys",)):
    with tempfile.TemporaryDirectory() as d:
        source, target = Path(d) / "keys.txt", Path(d) / "keys.h"
        source.write_text("".join(l + "\n" for l in (*header, *lines)))
        proc = subprocess.run([sys.executable, CHECKER, source, target], capture_output=True, text=True)
        return proc, target.read_text() if target.exists() else ""


class KeyFile(unittest.TestCase):
    def test_a_good_file_gives_every_key_in_order(self):
        keys = good_keys()
        proc, header = check(keys)
        self.assertEqual(0, proc.returncode, proc.stderr)
        achievements, stats = header.split("PROGRESS_STAT_KEYS")
        self.assertEqual(keys[:290], re.findall(r'"(\w+)"', achievements))
        self.assertEqual(keys[290:], re.findall(r'"(\w+)"', stats))

    def test_the_default_file_holds_valid_placeholders(self):
        proc = subprocess.run([sys.executable, CHECKER, ROOT / "online" / "achievement_keys.txt", os.devnull],
                              capture_output=True, text=True)
        self.assertEqual(0, proc.returncode, proc.stderr)

    def test_each_bad_key_is_named_by_its_line(self):
        # (case, key position in the file, replacement, words of the message)
        cases = [
            ("lower case", 3, "VZ1_achievement_3", "upper-case"),
            ("a hyphen", 3, "VZ1_ACHIEVE-MENT", "upper-case"),
            ("11 characters", 0, "VZ1_ABCDEFG", "12 to 51"),
            ("52 characters", 0, "VZ1_" + "A" * 48, "12 to 51"),
            ("empty line", 10, "", "12 to 51"),
            ("first game's prefix on the second's record", 101, "VZ1_KEY_101_OK", "VZ2_"),
            ("second game's prefix on its expansion", 168, "VZ2_KEY_168_OK", "VZ2G_"),
            ("expansion prefix on the third game", 252, "VZ3G_KEY_252_OK", "VZ3_"),
            ("challenge record", 289, "VZ3G_KEY_289_OK", "VZX_CR_"),
            ("statistic 142 under the first game", 294, "VZ1_COUNT_142", "VZ2_"),
            ("statistic 278 under its expansion", 300, "VZ3G_COUNT_278", "VZX_CR_"),
            ("duplicate", 7, "VZ1_KEY_005_OK", "line 7"),
        ]
        for name, position, key, words in cases:
            with self.subTest(name):
                keys = good_keys()
                keys[position] = key
                proc, header = check(keys)
                self.assertNotEqual(0, proc.returncode)
                self.assertEqual("", header, "nothing is written")
                # One comment line comes first: key n sits on line n + 2.
                self.assertRegex(proc.stderr, rf"keys\.txt:{position + 2}: ")
                self.assertIn(words, proc.stderr)

    def test_too_few_or_too_many_keys(self):
        proc, _ = check(good_keys()[:-1])
        self.assertRegex(proc.stderr, r"keys\.txt:302: .*301 keys; 302 are needed")
        proc, _ = check(good_keys() + ["VZX_CR_SURPLUS_KEY"])
        self.assertRegex(proc.stderr, r"keys\.txt:304: more than 302 keys")

    def test_a_bad_file_stops_the_configure_step(self):
        cmake = shutil.which("cmake")
        if not cmake:
            self.skipTest("no cmake")
        keys = good_keys()
        keys[120] = "VZ2_key_lower"
        with tempfile.TemporaryDirectory() as d:
            source = Path(d) / "bad_keys.txt"
            source.write_text("".join(k + "\n" for k in keys))
            proc = subprocess.run([cmake, "-S", ROOT, "-B", Path(d) / "build", "-G", "Ninja", "-DVESK_NATIVE=ON",
                                   "-DVESK_SANITIZE=", f"-DVESK_ACHIEVEMENT_KEYS_FILE={source}"],
                                  capture_output=True, text=True)
        self.assertNotEqual(0, proc.returncode)
        said = " ".join((proc.stdout + proc.stderr).split())  # CMake wraps its messages
        self.assertIn("bad_keys.txt:121: the key of achievement 120, 'VZ2_key_lower', is not", said)


if __name__ == "__main__":
    unittest.main()
