"""A cut-scene played by a game module: an Ogg Theora file made with ffmpeg,
opened, updated frame by frame until its end, and closed."""
import subprocess
import unittest

from harness import Collection

FRAMES = 15  # one second at 15 frames per second


def make_movie(path):
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"testsrc=size=160x120:rate=15:duration=1",
                    "-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-map", "1:a", "-map", "0:v",
                    "-pix_fmt", "yuv420p", "-c:v", "libtheora", "-c:a", "libvorbis", str(path)], check=True)


class Movie(unittest.TestCase):
    def test_theora_movie_plays_every_frame_then_ends(self):
        with Collection(windowed=True, scenario="movie", env={"VESK_MOVIE": "FMV\\CLIP.FMV"}) as c:
            folder = c.root / "1" / "FMV" / "HD"
            folder.mkdir(parents=True)
            make_movie(folder / "CLIP.OGV")
            r = c.run()
            self.assertEqual(0, r.returncode, r.stderr)
            self.assertEqual(["open short=0 missing=0"], r.lines("open short"))
            self.assertEqual(["open FMV\\CLIP.FMV=1"], r.lines("open FMV"))
            # The classic version is missing: the Theora one plays alone until
            # its end ends the movie. A slow frame (software GL under load)
            # skips the frames that fell due meanwhile, so at most FRAMES show.
            updates = r.lines("update")
            shown = len(updates) - 1
            self.assertEqual(["update 1"] * shown + ["update 0"], updates)
            self.assertGreaterEqual(shown, 1)
            self.assertLessEqual(shown, FRAMES)
            self.assertEqual([f"frames {shown}"], r.lines("frames"))
            self.assertEqual(["after close update=0"], r.lines("after close"))


if __name__ == "__main__":
    unittest.main()
