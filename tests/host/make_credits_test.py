"""The credits generator keeps every text byte for byte and every style, and
refuses rows it cannot read. Python's own escape decoder reads the output."""
import codecs
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

GENERATOR = Path(__file__).resolve().parents[2] / "cmake" / "make_credits.py"
ROW = re.compile(r'^    \{"((?:[^"\\]|\\.)*)", (\d)\},$')


def generate(text):
    with tempfile.TemporaryDirectory() as d:
        source, target = Path(d) / "credits.txt", Path(d) / "table.cpp"
        source.write_text(text, encoding="utf-8")
        proc = subprocess.run([sys.executable, GENERATOR, source, target], capture_output=True, text=True)
        return proc, target.read_text() if target.exists() else ""


class Generator(unittest.TestCase):
    def test_rows_round_trip(self):
        rows = [("H", 'Quotes "and" back\\slash'), ("R", "Caf\u00e9 \u65e5\u672c ??= %d"), ("P", ""),
                ("P", "Tab\tinside"), ("R", "trailing space ")]
        text = "# a comment\n" + "".join(f"{s}\t{t}\n" if t else f"{s}\n" for s, t in rows)
        proc, table = generate(text)
        self.assertEqual(0, proc.returncode, proc.stderr)
        self.assertIn("const int32_t CREDIT_LINE_COUNT = 5;", table)
        found = [m.groups() for m in map(ROW.match, table.splitlines()) if m]
        decoded = [(codecs.escape_decode(t.encode())[0].decode("utf-8"), int(s)) for t, s in found]
        self.assertEqual([(t, "PRH".index(s)) for s, t in rows], decoded)
        self.assertNotIn("??", table)
        self.assertIn("{nullptr, 0},", table)

    def test_unknown_style_fails_the_build(self):
        for text in ("X\tname\n", "Pname\n", " P\tname\n"):
            proc, _ = generate(text)
            self.assertNotEqual(0, proc.returncode, text)


if __name__ == "__main__":
    unittest.main()
