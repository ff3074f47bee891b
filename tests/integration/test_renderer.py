"""The renderer in the real program: context and framebuffer, present with
the vertical-sync setting, frame begin, and start-up without OpenGL 3.2."""
import os
import re
import subprocess
import unittest

from harness import BUILD_DIR, Collection, XServer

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
        # Mesa offering only OpenGL 3.1 refuses the 3.2 core context.
        with Collection(windowed=True, scenario="frame", env={"MESA_GL_VERSION_OVERRIDE": "3.1"}) as c:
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


class Scene(unittest.TestCase):
    """Polygons, a mesh, culling and the scissor, drawn by the stand-in
    module; where each lands is computed here from the projection formulas
    (perspective with t = 1, camera at the origin looking along +z, screen y
    pointing down)."""

    W, H = 640, 360

    def window_point(self, x, y, z):
        """A world point to bottom-up window pixels."""
        return (round((self.H * x / (self.W * z) + 1) / 2 * self.W), round((1 - y / z) / 2 * self.H))

    def test_scene_pixels(self):
        W, H = self.W, self.H
        expected = {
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
