"""Music tracks and subtitle texts laid out as the data ships: in language
folders under TRACKS and TEXT, directly in them, and in the English folder,
so that the program's look-up, not the fixture, decides what plays."""
import unittest

import numpy as np

from harness import Collection
from test_audio import read_capture
from test_music import encode

ENGLISH, FRENCH = 0, 2


def text(tag):
    return f"[0]{tag} one\n[700]{tag} two\n".encode()


class LocalizedMusic(unittest.TestCase):
    def play(self, language, files):
        """Runs the looping "TONE" scenario with files = {relative path: maker}."""
        with Collection(windowed=True, scenario="music") as c:
            c.place_windowed_save(language)
            ogg = encode(c.root, "tone", 1)
            for rel, content in files.items():
                path = c.root / "1" / rel
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_bytes(ogg.read_bytes() if content is None else content)
            r = c.run()
            self.assertEqual(0, r.returncode, r.stderr)
            captured = read_capture(c) if c.capture.exists() else np.zeros((0, 2), np.int64)
        lines = [l.split(maxsplit=2)[2] for l in r.lines("subtitle ")]
        return bool(np.any(captured != 0)), lines

    def test_each_file_is_found_by_language_then_directory_then_english(self):
        cases = (
            # The track only in the English folder; the French text wins
            # over the plain and English ones.
            ("French", FRENCH, {"TRACKS/EN/TONE.OGG": None, "TEXT/FR/TONE.TXT": text("fr"),
                                "TEXT/TONE.TXT": text("plain"), "TEXT/EN/TONE.TXT": text("en")}, "fr"),
            # The track directly in TRACKS, the text only in English: a
            # French run falls back to it, and another language's is not used.
            ("French fallback", FRENCH, {"TRACKS/TONE.OGG": None, "TEXT/EN/TONE.TXT": text("en"),
                                         "TEXT/DE/TONE.TXT": text("de")}, "en"),
            # English looks in its own folder before the directory.
            ("English", ENGLISH, {"TRACKS/EN/TONE.OGG": None, "TEXT/TONE.TXT": text("plain"),
                                  "TEXT/EN/TONE.TXT": text("en"), "TEXT/FR/TONE.TXT": text("fr")}, "en"),
        )
        for name, language, files, tag in cases:
            with self.subTest(name):
                heard, lines = self.play(language, files)
                self.assertTrue(heard, "the track played")
                self.assertEqual([f"{tag} one", f"{tag} two"], lines[:2])


if __name__ == "__main__":
    unittest.main()
