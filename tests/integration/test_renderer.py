"""The renderer in the real program: context and framebuffer, present with
the vertical-sync setting, frame begin, start-up without OpenGL 3.2, the
scene of the stand-in module and the demo's screenshot."""
import math
import os
import re
import shutil
import subprocess
import sys
import unittest
from pathlib import Path

from harness import BUILD_DIR, MODULE_DIR, Collection, OwnScreen, XServer, srgb_byte
from test_meshes import gaussian_fog
from test_movie import shown_rgb

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "modules"))
import make_demo_data  # noqa: E402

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
    POOL_Y, POOL_X, POOL_NEAR, POOL_FAR = 1000, 600, 1200, 2000
    # Reflection colours by the direction a reflected ray leaves in: right,
    # left, down, up, away; the alphas of the first three: towards the camera.
    POOL_COLOURS = ((170, 80, 30, 30), (30, 130, 60, 60), (140, 20, 140, 90), (70, 90, 120, 0), (100, 90, 70, 0))
    WATER_TINT = (0.6, 0.843, 0.901)

    def window_point(self, x, y, z):
        return (round((self.H * x / (self.W * z) + 1) / 2 * self.W), round((1 - y / z) / 2 * self.H))

    def pixel_ray(self, px, py):
        """Direction through the centre of a bottom-up window pixel, z = 1."""
        return ((2 * (px + 0.5) / self.W - 1) * self.W / self.H, 1 - 2 * (py + 0.5) / self.H, 1.0)

    def movie_pixel(self, mx, my):
        """A point of the movie's 320-unit space to a bottom-up window pixel:
        the viewport is the bottom-right third, 8 pixels in, and the render
        size's ortho shows the band y 30..210 (a 640 x 360 target)."""
        mw, mh = self.W // 3, self.H // 3
        return (self.W - mw - 8 + round(mx / 320 * mw), 8 + mh - round((my - 30) / 180 * mh))

    def pool(self, px, py):
        """The pool at a pixel, linear: the sky as the framebuffer holds it,
        times the water tint by distance (blend 4), plus the reflection
        (alpha 0 under blend 1). The reflection's normal comes from the
        noise volume's ripples, sampled bilinearly with wrapping; the surface
        is seen from its front."""
        ray = self.pixel_ray(px, py)
        pos = [self.POOL_Y / ray[1] * r for r in ray]
        assert abs(pos[0]) < self.POOL_X and self.POOL_NEAR < pos[2] < self.POOL_FAR, pos
        u = (pos[0] + self.POOL_X) / (2 * self.POOL_X)
        v = (pos[2] - self.POOL_NEAR) / (self.POOL_FAR - self.POOL_NEAR)
        noise = (DEMO_DATA / "1" / "DATA" / "NOISE.RAW").read_bytes()

        def height(u, v):  # layer 0; every layer holds the same ripples
            s, t = u * 128 - 0.5, v * 128 - 0.5
            i, j = math.floor(s), math.floor(t)
            a, b = s - i, t - j
            at = lambda x, y: noise[x % 128 + 128 * (y % 128)] / 255
            return ((1 - b) * ((1 - a) * at(i, j) + a * at(i + 1, j))
                    + b * ((1 - a) * at(i, j + 1) + a * at(i + 1, j + 1)))

        def unit(p):
            length = math.sqrt(sum(c * c for c in p))
            return [c / length for c in p]

        dot = lambda p, q: sum(a * b for a, b in zip(p, q))
        h = height(u, v)
        hx, hy = height(u + 1 / 128, v) - h, height(u, v + 1 / 128) - h
        p, q = (0, hy / 16, 1 / 128), (1 / 128, hx / 16, 0)
        normal = [-c for c in unit((p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]))]
        view = unit(pos)  # from the eye to the surface
        n_dot_v = max(0.0, dot(normal, view))
        r = unit([c - 2 * dot(normal, view) * n for c, n in zip(view, normal)])
        right, left, down, up, away = ([(c / 255) ** 2.2 for c in colour] for colour in self.POOL_COLOURS)
        towards = (right[3], left[3], down[3])
        ref = [r[0] ** 2 * (right if r[0] >= 0 else left)[k] + r[1] ** 2 * (down if r[1] >= 0 else up)[k]
               + r[2] ** 2 * (away if r[2] >= 0 else towards)[k] for k in range(3)]
        fresnel = 0.04 + 0.96 * (1 - n_dot_v) ** 3
        k = min(max(math.sqrt(math.sqrt(dot(pos, pos)) / 2048), 0), 2)
        tint = [1 + k * (t - 1) for t in self.WATER_TINT]
        held = lambda linear: srgb_linear(round(srgb_byte(linear)))  # an 8-bit sRGB framebuffer between passes
        sky = [held(c / 255) for c in self.SKY]
        return tuple(held(s * t) + 2 * fresnel * f for s, t, f in zip(sky, tint, ref))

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
        # The classic picture spans the movie space; its left half is x 0..160.
        movie_point = self.movie_pixel(80, 120)
        pool = [self.window_point(x, self.POOL_Y, z) for x, z in ((-420, 1300), (420, 1300), (0, 1750), (-150, 1500))]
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
            "background": ((W // 2, H // 2), sky),
            "upright sprite": (self.window_point(300, -300, 500), sprite((200, 150, 50))),
            "turned sprite": (self.window_point(450 + 0.8 * 60 * math.sqrt(2), -300, 500), sprite((200, 150, 50))),
            "text, block glyph": ((16 + 8 * 16 + 8, 31), text),
            "text, between glyphs": ((16 + 7 * 16 + 8, 31), sky),
            "classic movie": (movie_point, shown_rgb(*make_demo_data.MOVIE_LEFT)),
            **{f"pool {i}, tint and reflection": (p, byte(self.pool(*p))) for i, p in enumerate(pool)},
        }

    def expected_theora(self):
        """The Theora movie of the second game: its picture (not 320 wide, so
        studio range) spans the movie space's width and keeps its aspect,
        centred on y 120; a point at the centre of each quadrant."""
        w, h = make_demo_data.THEORA_W, make_demo_data.THEORA_H
        half = (h * 320 // w) >> 1
        out = {}
        for r, row in enumerate(make_demo_data.THEORA_QUADRANTS):
            for c, ycbcr in enumerate(row):
                x, y = (2 * c + 1) * w / 4, (2 * r + 1) * h / 4
                out[f"Theora movie, quadrant {r} {c}"] = (self.movie_pixel(x * 320 / w, 120 - half + y * 2 * half / h),
                                                           studio_rgb(*ycbcr))
        return out

    def screenshot(self, caption, shot, x_env):
        """The client area of the window with the caption, from the X server;
        the X window holds the frame Wine draws: equal side borders, the
        caption on top."""
        info = subprocess.run(["xwininfo", "-name", caption], capture_output=True, text=True, env=x_env).stdout
        field = lambda name: int(re.search(name + r":\s+(-?\d+)", info).group(1))
        border = (field("Width") - self.W) // 2
        left = field("Absolute upper-left X") + border
        top = field("Absolute upper-left Y") + field("Height") - self.H - border
        subprocess.run(["import", "-window", "root", "-crop", f"{self.W}x{self.H}+{left}+{top}", "+repage", "-strip",
                        str(shot)], check=True, env=x_env)

    def check_pixels(self, shot, expected):
        for name, ((x, y), want) in expected.items():
            with self.subTest(name):
                top_down = self.H - 1 - y
                out = subprocess.run(["convert", str(shot), "-format",
                                      " ".join(f"%[fx:int(255*p{{{x},{top_down}}}.{c}+0.5)]" for c in "rgb"), "info:"],
                                     capture_output=True, text=True, check=True).stdout
                have = tuple(int(v) for v in out.split())
                for w, h in zip(want, have):
                    self.assertLessEqual(abs(w - h), 3, f"({x}, {y}): {have} != {tuple(round(v) for v in want)}")

    def test_screenshot_shows_every_element(self):
        """An X server of its own, so no window of a test running beside it
        can cover this one. The first game's screenshot is the README's; the
        second game's shows the Theora movie."""
        W, H = self.W, self.H
        xserver = XServer("1280x720x24")
        x_env = dict(os.environ, DISPLAY=xserver.display)
        shots = BUILD_DIR / "scene.png", BUILD_DIR / "scene-game2.png"
        try:
            with Collection(windowed=True, scenario="demo", env={"VESK_HOLD": "1", "DISPLAY": xserver.display}) as c:
                shutil.copytree(DEMO_DATA, c.root, dirs_exist_ok=True)
                c.start("-width", str(W), "-height", str(H))
                for module, caption in enumerate(("Vesk Zarnel I", "Vesk Zarnel II")):
                    c.wait_for_log(f"^presented module={module}")
                    self.screenshot(caption, shots[module], x_env)
                    c.go(module, "end")
                r = c.wait()
        finally:
            xserver.stop()
        self.assertEqual(0, r.returncode, r.stderr)
        self.assertEqual([f"demo size {W} {H} movie=1"] * 3, r.lines("demo size"))
        self.assertEqual(["demo movie=1"] * 3, r.lines("demo movie"), "the movie still plays in the last frame")
        self.check_pixels(shots[0], self.expected())
        self.check_pixels(shots[1], self.expected_theora())


def srgb_linear(byte):
    """The linear value an sRGB byte stands for."""
    c = byte / 255
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def studio_rgb(y, cb, cr):
    """Program 73 on a picture that is not 320 wide: studio-range Y'CbCr with
    the luma offset 1/15, the 2.2 power, then the framebuffer's encoding."""
    y, cb, cr = (y / 255 - 1 / 15) * 1.1643, cb / 255 - 0.5, cr / 255 - 0.5
    rgb = (y + 1.5958 * cr, y - 0.39173 * cb - 0.8129 * cr, y + 2.017 * cb)
    return tuple(srgb_byte(max(v, 0.0) ** 2.2) for v in rgb)


if __name__ == "__main__":
    unittest.main()
