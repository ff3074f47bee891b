"""Mesh shaders in the real program: skinned quads placed by their joints,
a static quad lit by its vertex light, water surfaces and the far-plane
background, drawn by the stand-in module (scenario "meshes"). Every quad
faces the camera, so its corners lie at one distance and the per-vertex fog
is even across it; the colours expected are worked out here from the shader
formulas. The module fills layer 0 of the page slot with one BC7 colour,
which the skinned, static and background quads sample."""
import math
import unittest

from harness import Collection, srgb_byte

W, H = 640, 360
WATER_TINT = (0.6, 0.843, 0.901)
WATER_FOG_COLOR = (0.0036, 0.0169, 0.0231)
WHITE, ORANGE = (1.0, 1.0, 1.0), (1.0, 0.5, 0.25)
TEXEL = tuple(v / 255 for v in (41, 81, 21))  # opaque


def window_point(x, y, z):
    """Camera-relative point to bottom-up window pixels (perspective with t = 1)."""
    return (round((H * x / (W * z) + 1) / 2 * W), round((1 - y / z) / 2 * H))


def gaussian_fog(d):
    return math.exp(-(d / 15000) ** 2)


def corner_distance(centre, half_size, scale=1.0):
    """Distance of each corner of a camera-facing quad of the given half size."""
    return math.sqrt(2 * half_size ** 2 + (scale * math.hypot(*centre)) ** 2)


class Meshes(unittest.TestCase):
    def test_mesh_pixels(self):
        a, b, c, d = (-8533, -3200, 8000), (-2844, -3200, 8000), (2844, -3200, 8000), (8533, -3200, 8000)
        lit = (6000, -2000, 9000)
        close, deep, above, below = (-2000, 1000, 3000), (-12000, 3000, 9000), (6000, 3000, 9000), (0, 0, 9000)

        def textured(fog_colour, distance):  # texel x 2, premultiplied fog (alpha 1)
            g = gaussian_fog(distance)
            return tuple(2 * t * g + f * (1 - g) for t, f in zip(TEXEL, fog_colour))

        def static_lit(distance):
            """Draw type 52: texel x the brightness curve of vertex light plus
            colour (both made linear) x 2, premultiplied fog to white.
            Brightness setting 5: exponent 1 - 5 x 0.05."""
            b = 1 - 5 * 0.05
            light = [(128 / 255) ** 2.2 + (v / 255) ** 2.2 for v in (64, 32, 0)]
            curve = [l ** b + l * (1 - b) * 2 for l in light]
            g = gaussian_fog(distance)
            return tuple(t * k * 2 * g + (1 - g) for t, k in zip(TEXEL, curve))

        def fogged(fog_colour, distance):  # the water sources sample no texture
            return tuple(f * (1 - gaussian_fog(distance)) for f in fog_colour)

        def tint(centre):
            k = min(max(math.sqrt(math.hypot(*centre) / 2048), 0), 2)
            return tuple(1 + k * (t - 1) for t in WATER_TINT)

        # Joints 5 and 9 carry b at 1.2 and 0.8 times its distance, with
        # weights 192 and 63; joint 31 with weight 0 lies far off.
        blend = (1.2 * 192 + 0.8 * 63) / 255
        water_distance = corner_distance(below, 900)
        water_amount = 1 - math.exp(-(water_distance / 12288) ** 2)
        expected = {
            "one joint": (a, textured(WHITE, corner_distance(a, 1000))),
            "two joints blended": (b, textured(WHITE, math.sqrt(2 * 1000 ** 2 + (blend * math.hypot(*b)) ** 2))),
            # Weights adding up to 128/255: pulled towards the camera, same place on screen.
            "weights short of one": (c, textured(WHITE, 128 / 255 * corner_distance(c, 1000))),
            "format 4": (d, textured(WHITE, corner_distance(d, 1000))),
            "static, vertex light and brightness curve": (lit, static_lit(corner_distance(lit, 900))),
            "water tint": (close, tint(close)),
            "water tint clamped at 2": (deep, tint(deep)),
            "fog layer above water": (above, fogged(ORANGE, corner_distance(above, 900))),
            "fog layer under water": (below, tuple(f * water_amount for f in WATER_FOG_COLOR)),
            # Nothing else drawn there: the background's texel, unchanged,
            # replaces the clear colour.
            "background": ((0, -3000, 3700), TEXEL),
        }
        points = {name: window_point(*centre) for name, (centre, _) in expected.items()}
        with Collection(windowed=True, scenario="meshes",
                        env={"VESK_POINTS": ";".join(f"{x},{y}" for x, y in points.values())}) as col:
            r = col.run("-width", str(W), "-height", str(H))
        self.assertEqual(0, r.returncode, r.stderr)
        got = {}
        for line in r.lines("pixel "):
            _, x, y, *rgb = line.split()
            got[(int(x), int(y))] = tuple(int(v) for v in rgb)
        for name, (_, linear) in expected.items():
            with self.subTest(name):
                want = tuple(srgb_byte(v) for v in linear)
                have = got[points[name]]
                for w, h in zip(want, have):
                    self.assertLessEqual(abs(w - h), 2, f"{have} != {tuple(round(v) for v in want)}")


if __name__ == "__main__":
    unittest.main()
