"""The renderer in the real program: context and framebuffer, present with
the vertical-sync setting, frame begin, start-up without OpenGL 3.2, the
scene of the stand-in module and the demo's screenshot."""
import math
import os
import re
import shutil
import subprocess
import unittest

from harness import BUILD_DIR, MODULE_DIR, Collection, OwnScreen, XServer, srgb_byte
from test_meshes import gaussian_fog
from test_movie import shown_rgb

DEMO_DATA = MODULE_DIR / "demo_data"

GL_SRGB = 0x8C40


class Renderer(unittest.TestCase):
    def frame(self, *args):
        with Collection(windowed=True, scenario="frame") as c:
            r = c.run(*args)
        self.assertEqual(0, r.returncode, r.stderr)
        return r

    def test_window_framebuffer_encodes_srgb(self):
        r = self.frame()
        self.assertEqual([f"encoding 0x{GL_SRGB:X}"], r.lines("encoding"))

    def test_swap_interval_follows_vsync_at_the_next_present(self):
        for args, first, second in (([], 1, 0), (["-novsync"], 0, 1)):
            with self.subTest(args=args):
                r = self.frame(*args)
                self.assertEqual([f"present result=1 interval={first}"], r.lines("present "))
                self.assertEqual([f"vsync changed interval={first}"], r.lines("vsync changed"))
                self.assertEqual([f"next present interval={second}"], r.lines("next present"))

    def test_begin_frame_clears_colour_only_with_bit_0(self):
        r = self.frame()
        self.assertEqual(["after flags 2 255 255 255"], r.lines("after flags 2"))
        self.assertEqual(["after flags 1 0 0 0"], r.lines("after flags 1"))

    def test_no_core_context_ends_the_run_with_code_1(self):
        # Mesa offering only OpenGL 3.1 refuses the 3.2 core context. A
        # wineserver of its own: see test_startup's Binding.
        with OwnScreen() as screen, Collection(windowed=True, scenario="frame",
                                                env=dict(screen.env, MESA_GL_VERSION_OVERRIDE="3.1")) as c:
            r = c.run()
        self.assertEqual(1, r.returncode)
        self.assertIn("OpenGL 3.2 core context could not be created", r.stderr)
        self.assertEqual([], r.log, "no module may run")

    def test_shaders_build_without_log_lines(self):
        with Collection(windowed=True, scenario="quit") as c:
            proc = c.start()
            out, _ = proc.communicate(timeout=60)
        self.assertEqual(0, proc.returncode)
        self.assertNotIn("! shader:", out)


def textured_lit(rgba):
    """Draw type 4 over a white texel with full vertex light: colour x 2, made
    linear with the 2.2 power."""
    return tuple(round(srgb_byte((2 * v / 255) ** 2.2)) for v in rgba)


def sprite(rgba):
    """Draw type 59 over a white texel with light 128: colour x 256/255."""
    return tuple(round(srgb_byte((v / 255 * 256 / 255) ** 2.2)) for v in rgba)


class Scene(unittest.TestCase):
    """Polygons, sprites, a mesh, depth, culling, the matrix chain and the
    scissor, drawn by the stand-in module; where each lands is computed here
    from the projection formulas (perspective with t = 1, camera at the origin
    looking along +z, screen y pointing down)."""

    W, H = 640, 360

    def window_point(self, x, y, z):
        """A world point to bottom-up window pixels."""
        return (round((self.H * x / (self.W * z) + 1) / 2 * self.W), round((1 - y / z) / 2 * self.H))

    def chain_point(self, local_x, local_y):
        """A point of the quad drawn through the matrix chain: model matrix
        (scale 2, translation (100, 0, 500)), then the view rotation of 30
        degrees, whose third row is negated, then the perspective matrix."""
        k = 1 / 16384
        c, s = 14189 * k, 8192 * k
        world = (2 * local_x + 100, 2 * local_y, 500)
        rows = ((c, 0, s), (0, 1, 0), (s, 0, -c))  # the third: -(-s, 0, c)
        x, y, z = (sum(r * p for r, p in zip(row, world)) for row in rows)
        w = -z  # element 11 of the perspective matrix is -1
        return (round((self.H / self.W * x / w + 1) / 2 * self.W), round((-y / w + 1) / 2 * self.H))

    def sprite_point(self, centre_x, dx, dy):
        """A sprite corner offset (dx, dy) in the camera's plane at depth 500."""
        return self.window_point(centre_x + dx, -300 + dy, 500)

    def test_scene_pixels(self):
        W, H = self.W, self.H
        near, far = textured_lit((100, 60, 20)), textured_lit((20, 100, 60))
        chain, lit_sprite = textured_lit((60, 20, 100)), sprite((200, 150, 50))
        # The turned sprite is a square of half-size 60 at 45 degrees: it
        # reaches 60 * sqrt(2) along the axes and not into the corners.
        reach = 60 * math.sqrt(2)
        expected = {
            # Drawn first at depth 300, then a quad at 350 across it: the nearer wins.
            self.window_point(-1.3 * 300, 0, 300): near,
            self.window_point(-1.1 * 300, -0.15 * 300, 300): near,
            self.window_point(-1.5 * 350, 0.3 * 350, 350): far,
            self.window_point(-1.7 * 350, 0, 350): (0, 0, 0),
            # Model scale and translation, and the turned view.
            self.chain_point(0, 0): chain,
            self.chain_point(15, 0): chain,
            self.chain_point(-15, 15): chain,
            self.chain_point(26, 0): (0, 0, 0),
            self.chain_point(0, -26): (0, 0, 0),
            # Upright sprite: inside its corners, outside its sides.
            self.sprite_point(100, 0, 0): lit_sprite,
            self.sprite_point(100, 51, 51): lit_sprite,
            self.sprite_point(100, 0.8 * reach, 0): (0, 0, 0),
            # Turned sprite: along the axes beyond the side, not in the corners.
            self.sprite_point(300, 0.8 * reach, 0): lit_sprite,
            self.sprite_point(300, 0, -0.8 * reach): lit_sprite,
            self.sprite_point(300, 51, 51): (0, 0, 0),
            # Untextured polygons and a mesh.
            self.window_point(-120, 0, 400): (255, 0, 0),    # red quad, facing the camera
            self.window_point(-30, 0, 400): (0, 0, 0),       # just right of its edge
            self.window_point(120, 0, 400): (0, 0, 0),       # green quad facing away: culled
            self.window_point(0, 160, 400): (0, 0, 255),     # the mesh
            self.window_point(0, 110, 400): (0, 0, 0),       # above the mesh
            (W // 8, H - H // 8): (255, 255, 255),           # inside the top-left scissor quarter
            (W // 8, H // 8): (0, 0, 0),                     # the bottom-left quarter: not drawn
            (W // 4 + 4, H - H // 8): (0, 0, 0),             # right of the scissor
            (W // 8, H - H // 4 - 4): (0, 0, 0),             # below it
        }
        points = ";".join(f"{x},{y}" for x, y in expected)
        with Collection(windowed=True, scenario="scene", env={"VESK_POINTS": points}) as c:
            r = c.run("-width", str(W), "-height", str(H))
        self.assertEqual(0, r.returncode, r.stderr)
        self.assertEqual([f"size {W} {H}"], r.lines("size "))
        got = {}
        for line in r.lines("pixel "):
            _, x, y, *rgb = line.split()
            got[(int(x), int(y))] = tuple(int(v) for v in rgb)
        for point, want in expected.items():
            for a, b in zip(want, got[point]):
                self.assertLessEqual(abs(a - b), 2, f"{point}: {got[point]} != {want}")


class Demo(unittest.TestCase):
    """The test modules' demo, what scripts/run shows and the README's
    screenshot, seen from outside through the X server. Where each element
    lands and what colour it has is worked out here from where
    tests/modules/demo_scene.c places it and from the shader formulas; the
    data it draws is the build's demo_data folder."""

    W, H = 640, 360
    BRIGHTNESS = 5
    TEXEL = tuple(v / 255 for v in (41, 81, 21))   # the skinned mesh's layer
    SKY = (61, 111, 171)                            # the background's layer
    CHECKER = (200, 120, 40, 254)                   # the page square the static quads show at their centre
    VERTEX_COLOUR = 40
    STATIC = ((-5000, -2250, 4000), (-3000, -2250, 4000))
    STATIC_SIZE = 800
    LIGHT_COLOURS = ((2.0, 1.6, 1.0), (0.6, 1.2, 2.0))
    LIGHT_DISTANCE = 500
    TEXT_COLOUR = (110, 120, 40)
    MOVIE_LEFT = (150, 90, 170)  # Y, Cb, Cr of the classic movie's left half

    def window_point(self, x, y, z):
        return (round((self.H * x / (self.W * z) + 1) / 2 * self.W), round((1 - y / z) / 2 * self.H))

    def static_lit(self, q, px, py):
        """Draw type 55 at a pixel of quad q in the page square of its centre:
        the texel x the brightness curve of (vertex colour + the two lights of
        the light services) x 2, premultiplied fog to white. The lights stand
        in front of each quad; a light's reach falls with the square of the
        distance."""
        W, H = self.W, self.H
        c = self.STATIC[q]
        length = math.sqrt(sum(v * v for v in c))
        # The point of the quad's plane seen through the pixel's centre.
        ray = ((2 * (px + 0.5) / W - 1) * W / H, 1 - 2 * (py + 0.5) / H, 1.0)
        t = length ** 2 / sum(a * b for a, b in zip(c, ray))
        pos = [t * r for r in ray]
        normal = [round(127 - 127 * v / length) - 127 for v in c]
        n_len = math.sqrt(sum(v * v for v in normal))
        normal = [v / n_len for v in normal]
        light = [(self.VERTEX_COLOUR / 255) ** 2.2] * 3
        for i in range(2):
            lamp = [v * (1 - self.LIGHT_DISTANCE / math.sqrt(sum(u * u for u in self.STATIC[i])))
                    for v in self.STATIC[i]]
            lv = [a - b for a, b in zip(lamp, pos)]
            d2 = sum(v * v for v in lv)
            shade = max(0.0, sum(a * b for a, b in zip(normal, lv)) / math.sqrt(d2))
            for ch in range(3):
                light[ch] += self.LIGHT_COLOURS[i][ch] * (1024 / 6) ** 2 / d2 * shade
        b = 1 - self.BRIGHTNESS * 0.05
        curve = [l ** b + l * (1 - b) * 2 for l in light]
        g = gaussian_fog(math.sqrt(2 * self.STATIC_SIZE ** 2 + length ** 2))
        alpha = self.CHECKER[3] / 255
        return tuple(t / 255 * k * 2 * g + alpha * (1 - g) for t, k in zip(self.CHECKER, curve))

    def expected(self):
        """Name: (bottom-up window pixel, colour the window shows)."""
        W, H = self.W, self.H
        byte = lambda linear: tuple(srgb_byte(v) for v in linear)

        def skinned(distance):  # unlit texel x 2, fog to white
            g = gaussian_fog(distance)
            return byte(2 * t * g + (1 - g) for t in self.TEXEL)

        body, left_arm, right_arm = (0, -3600, 8000), (-2400, -3000, 8000), (2400, -3000, 8000)
        blend = (1.2 * 192 + 0.8 * 63) / 255
        water, water_fog = (-2000, 1000, 3000), (2000, 3000, 9000)
        k = min(max(math.sqrt(math.hypot(*water) / 2048), 0), 2)
        tint = tuple(1 + k * (t - 1) for t in (0.6, 0.843, 0.901))
        fog_layer = tuple(f * (1 - gaussian_fog(math.sqrt(2 * 900 ** 2 + math.hypot(*water_fog) ** 2)))
                          for f in (1.0, 0.5, 0.25))
        text = tuple(srgb_byte(min(2 * v / 255, 1.0) ** 2.2) for v in self.TEXT_COLOUR)
        sky = byte(v / 255 for v in self.SKY)
        # The movie's viewport: the bottom-right third, 8 pixels in; the
        # render size's ortho shows movie rows 30..210, the picture's left
        # half is its columns 0..159.
        mw, mh = W // 3, H // 3
        movie_point = (W - mw - 8 + round(80 / 320 * mw), 8 + mh - round((120 - 30) / 180 * mh))
        # Beside each light's bright spot, where no channel is cut at 1.
        static = [(x - 8, y) for x, y in (self.window_point(*c) for c in self.STATIC)]
        return {
            "static mesh, warm light": (static[0], byte(self.static_lit(0, *static[0]))),
            "static mesh, cool light": (static[1], byte(self.static_lit(1, *static[1]))),
            "skinned body": (self.window_point(*body), skinned(math.sqrt(2 * 1000 ** 2 + math.hypot(*body) ** 2))),
            "skinned left arm": (self.window_point(*left_arm),
                                 skinned(math.sqrt(2 * 1000 ** 2 + math.hypot(*left_arm) ** 2))),
            "skinned right arm, two joints": (self.window_point(*right_arm),
                                              skinned(math.sqrt(2 * 1000 ** 2 + (blend * math.hypot(*right_arm)) ** 2))),
            "water tint": (self.window_point(*water), byte(tint)),
            "water fog layer": (self.window_point(*water_fog), byte(fog_layer)),
            "background": ((W // 2, 40), sky),
            "upright sprite": (self.window_point(300, -300, 500), sprite((200, 150, 50))),
            "turned sprite": (self.window_point(450 + 0.8 * 60 * math.sqrt(2), -300, 500), sprite((200, 150, 50))),
            "text, block glyph": ((16 + 8 * 16 + 8, 31), text),
            "text, between glyphs": ((16 + 7 * 16 + 8, 31), sky),
            "classic movie": (movie_point, shown_rgb(*self.MOVIE_LEFT)),
        }

    def test_screenshot_shows_every_element(self):
        """An X server of its own, so no window of a test running beside it
        can cover this one."""
        W, H = self.W, self.H
        xserver = XServer("1280x720x24")
        x_env = dict(os.environ, DISPLAY=xserver.display)
        try:
            with Collection(windowed=True, scenario="demo", env={"VESK_HOLD": "1", "DISPLAY": xserver.display}) as c:
                shutil.copytree(DEMO_DATA, c.root, dirs_exist_ok=True)
                c.start("-width", str(W), "-height", str(H))
                c.wait_for_log("^presented")
                info = subprocess.run(["xwininfo", "-name", "Vesk Zarnel I"], capture_output=True, text=True,
                                      env=x_env).stdout
                field = lambda name: int(re.search(name + r":\s+(-?\d+)", info).group(1))
                # The X window holds the frame Wine draws: equal side borders,
                # the caption on top.
                border = (field("Width") - W) // 2
                left = field("Absolute upper-left X") + border
                top = field("Absolute upper-left Y") + field("Height") - H - border
                shot = BUILD_DIR / "scene.png"
                subprocess.run(["import", "-window", "root", "-crop", f"{W}x{H}+{left}+{top}", "+repage", "-strip",
                                str(shot)], check=True, env=x_env)
                c.go(0, "end")
                r = c.wait()
        finally:
            xserver.stop()
        self.assertEqual(0, r.returncode, r.stderr)
        self.assertEqual([f"demo size {W} {H} movie=1"] * 3, r.lines("demo size"))
        self.assertEqual(["demo movie=1"] * 3, r.lines("demo movie"), "the movie still plays in the last frame")

        def pixel(x, y):  # top-down screenshot coordinates
            out = subprocess.run(["convert", str(shot), "-format", f"%[fx:int(255*p{{{x},{y}}}.r+0.5)] "
                                  f"%[fx:int(255*p{{{x},{y}}}.g+0.5)] %[fx:int(255*p{{{x},{y}}}.b+0.5)]", "info:"],
                                 capture_output=True, text=True, check=True).stdout
            return tuple(int(v) for v in out.split())
        for name, ((x, y), want) in self.expected().items():
            with self.subTest(name):
                have = pixel(x, H - 1 - y)
                for w, h in zip(want, have):
                    self.assertLessEqual(abs(w - h), 3, f"({x}, {y}): {have} != {tuple(round(v) for v in want)}")


if __name__ == "__main__":
    unittest.main()
