"""decodeUtf8 as a game module calls it, against Python's own UTF-8 codec."""
import unittest

import numpy as np

from harness import Collection


class DecodeUtf8(unittest.TestCase):
    def test_every_code_point_decodes_as_pythons_codec_encodes_it(self):
        # Every scalar value but NUL (the terminator) and the surrogates.
        text = "".join(chr(c) for c in range(1, 0x110000) if not 0xD800 <= c <= 0xDFFF)
        with Collection(scenario="utf8") as c:
            (c.root / "text.txt").write_bytes(text.encode("utf-8"))
            r = c.run()
            self.assertEqual(0, r.returncode, r.stderr)
            got = np.fromfile(c.root / "codepoints.bin", dtype="<i4").reshape(-1, 2)
        want = np.array([ord(ch) for ch in text], dtype=np.int64)
        np.testing.assert_array_equal(want, got[:, 0])
        np.testing.assert_array_equal([len(ch.encode("utf-8")) for ch in text], got[:, 1])


if __name__ == "__main__":
    unittest.main()
