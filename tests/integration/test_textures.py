"""Texture slots in the real program: a layer a module uploads and a font the
host loaded at start-up, drawn and read back; a page the module has loaded,
and the white texture and noise volume loaded from the collection folder. The folder's texture files come from
the fixture script, written into the scratch collection before the run."""
import subprocess
import sys
import unittest
from pathlib import Path

from harness import Collection, srgb_byte

FIXTURE_SCRIPT = Path(__file__).resolve().parents[1] / "render" / "make_texture_fixtures.py"


def drawn(texel, colour_factor, reencoded=False):
    """What the quad programs write: texel times vertex colour (the texel
    first raised to 1 / 2.2 by the re-encoding one), made linear with the 2.2
    power, encoded by the sRGB framebuffer."""
    power = 1 / 2.2 if reencoded else 1.0
    return tuple(round(srgb_byte(min((t / 255) ** power * colour_factor, 1.0) ** 2.2)) for t in texel)


class Textures(unittest.TestCase):
    def run_scenario(self, fixtures):
        with Collection(windowed=True, scenario="textures") as c:
            if fixtures:
                subprocess.run(["/usr/bin/python3", str(FIXTURE_SCRIPT), str(c.root)], check=True)
            r = c.run("-width", "320", "-height", "180")
        self.assertEqual(0, r.returncode, r.stderr)
        seen = {}
        for line in r.log:
            words = line.split()
            if words[0] in ("layer", "font", "white", "noise", "page"):
                name = [w for w in words if not w.isdigit()]
                seen[" ".join(name)] = tuple(int(w) for w in words if w.isdigit())
        return seen

    def assertClose(self, want, got, what):
        for a, b in zip(want, got):
            self.assertLessEqual(abs(a - b), 3, f"{what}: {got} != {want}")

    def test_uploaded_layer_and_startup_textures(self):
        got = self.run_scenario(fixtures=True)
        # Layer 5 of slot 1 through the page program (colour 255 with light 128: x 1.0018).
        self.assertClose(drawn((200, 100, 50), 1.0018), got["layer"][:3], "layer")
        # The third game's TEX\FONT0.DDS, level 0 solid (200, 40, 10); colour 128 doubled.
        self.assertClose(drawn((200, 40, 10), 1.0039, reencoded=True), got["font"][:3], "font")
        self.assertEqual((200, 40, 10, 254), got["font texel"])
        self.assertEqual((254, 254, 254, 254), got["white"])  # first game's TEX\WHITE.DDS
        self.assertEqual((200, 40, 10, 254), got["page"])     # loadTexturePages: TEX\8123.DDS, level 0
        self.assertEqual((0, 7, 14, 21), got["noise"])        # DATA\NOISE.RAW: byte i is 7 i mod 251

    def test_missing_files_leave_the_startup_slots_unfilled(self):
        got = self.run_scenario(fixtures=False)
        self.assertNotEqual((254, 254, 254, 254), got["white"])
        self.assertNotEqual((0, 7, 14, 21), got["noise"])
        self.assertNotEqual((200, 40, 10, 254), got["font texel"])
        self.assertNotEqual((200, 40, 10, 254), got["page"])
        # The module's own layer does not depend on the folder.
        self.assertClose(drawn((200, 100, 50), 1.0018), got["layer"][:3], "layer")


if __name__ == "__main__":
    unittest.main()
