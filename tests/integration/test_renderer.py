"""The renderer in the real program: context and framebuffer, present with
the vertical-sync setting, frame begin, and start-up without OpenGL 3.2."""
import os
import re
import subprocess
import unittest

import math

from harness import BUILD_DIR, Collection, OwnScreen, XServer, srgb_byte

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

    def test_screenshot_of_the_window_shows_the_scene(self):
        """Seen from outside through the X server, not through GL. An X server
        of its own, so no window of a test running beside it can cover this one."""
        W, H = self.W, self.H
        xserver = XServer("1280x720x24")
        x_env = dict(os.environ, DISPLAY=xserver.display)
        try:
            with Collection(windowed=True, scenario="scene", env={"VESK_HOLD": "1", "DISPLAY": xserver.display}) as c:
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
                self.assertEqual(0, c.wait().returncode)
        finally:
            xserver.stop()

        def pixel(x, y):  # top-down screenshot coordinates
            out = subprocess.run(["convert", str(shot), "-format", f"%[fx:int(255*p{{{x},{y}}}.r)] "
                                  f"%[fx:int(255*p{{{x},{y}}}.g)] %[fx:int(255*p{{{x},{y}}}.b)]", "info:"],
                                 capture_output=True, text=True, check=True).stdout
            return tuple(int(v) for v in out.split())
        x, y = self.window_point(-120, 0, 400)
        self.assertEqual((255, 0, 0), pixel(x, H - 1 - y))
        x, y = self.window_point(0, 160, 400)
        self.assertEqual((0, 0, 255), pixel(x, H - 1 - y))
        self.assertEqual((255, 255, 255), pixel(W // 8, H // 8))
        self.assertEqual((0, 0, 0), pixel(W // 8, H - H // 8))


if __name__ == "__main__":
    unittest.main()
