"""The small services a game module calls through the record: game paths,
the localized-file lookup, the language names, the lent memory and the
clock, seen from a stand-in module."""
import unittest

from harness import Collection

LANGUAGES = {0: "English", 2: "Français", 4: "Español", 6: "Suomi", 8: "Magyar", 10: "Polski", 12: "Русский",
             14: "Slovenský", 16: "Türkçe", 18: "日本語", 20: "English"}


class Services(unittest.TestCase):
    def test_answers_of_the_small_services(self):
        with Collection(scenario="services") as c:
            for rel in ("1/TEXT/DE/X.TXT", "1/TEXT/X.TXT", "1/TEXT/Y.TXT", "1/TEXT/EN/Y.TXT", "1/TEXT/EN/Z.TXT",
                        "2/TEXT/DE/W.TXT", "2/TEXT/W.TXT"):
                path = c.root / rel
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_bytes(b"text")
            for length in (127, 128):  # the whole answer "1\\TEXT\\<name>.TXT"
                (c.root / "1" / "TEXT" / ("n" * (length - len("1/TEXT/.TXT")) + ".TXT")).write_bytes(b"text")
            r = c.run()
        self.assertEqual(0, r.returncode, r.stderr)
        self.assertEqual(["run module=0 current=0"], r.lines("run "), "paths for game 3 left nextGame as it was")
        self.assertEqual(["path 3\\TEX\\FONT1.DDS"], r.lines("path "))
        # Block 1 is the scratch buffer: renderer start-up built the white pages in it.
        self.assertEqual([f"block {i} zero={int(i != 1)}" for i in range(4)] + ["blocks apart=1"], r.lines("block"))
        self.assertEqual(["allocOnce same=1"], r.lines("allocOnce"))
        self.assertEqual([f"language {n} {name}" for n, name in LANGUAGES.items()], r.lines("language "))
        # German: its folder, then the directory, then English; only in game 1's folder.
        self.assertEqual(["find X 1\\TEXT\\DE\\X.TXT", "find Y 1\\TEXT\\Y.TXT", "find Z 1\\TEXT\\EN\\Z.TXT",
                          "find W null"], r.lines("find ")[:4])
        # The games give 128-byte buffers: an answer that does not fit is not found.
        self.assertEqual(["find length 127 found untouched=1", "find length 128 null untouched=1"],
                         r.lines("find length "))
        ticks, fraction = (int(v) for v in r.lines("ticks ")[0].split()[1::2])
        self.assertGreaterEqual(ticks, 14, "half a second of sleep is at least 14 ticks")
        self.assertTrue(0 <= fraction <= 256, fraction)


if __name__ == "__main__":
    unittest.main()
