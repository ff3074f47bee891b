"""The renderer in the real program: context and framebuffer, present with
the vertical-sync setting, frame begin, and start-up without OpenGL 3.2."""
import unittest

from harness import Collection

GL_SRGB = 0x8C40


class Renderer(unittest.TestCase):
    def frame(self, *args):
        with Collection(scenario="frame") as c:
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
        with Collection(scenario="frame", env={"MESA_GL_VERSION_OVERRIDE": "3.1"}) as c:
            r = c.run()
        self.assertEqual(1, r.returncode)
        self.assertIn("OpenGL 3.2 core context could not be created", r.stderr)
        self.assertEqual([], r.log, "no module may run")

    def test_shaders_build_without_log_lines(self):
        with Collection(scenario="quit") as c:
            proc = c.start()
            out, _ = proc.communicate(timeout=60)
        self.assertEqual(0, proc.returncode)
        self.assertNotIn("! shader:", out)


if __name__ == "__main__":
    unittest.main()
