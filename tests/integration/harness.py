"""Runs the real vesk123.exe under Wine in a scratch collection folder.

The folder is laid out as the collection's: vesk123.exe beside 1\\vesk1.dll,
2\\vesk2.dll and 3\\vesk3.dll (the stand-in game modules). A module runs the
scenario named in VESK_SCENARIO and appends what it sees to vesk_test.log.
Each collection has its own application-data folder (`appdata`): Wine sets
APPDATA from the prefix's profile for a process started from Linux, so the
program is started by a small Windows launcher that passes it on, as a
Windows parent process would.
scripts/test provides WINEPREFIX (a private prefix with a persistent
wineserver) and DISPLAY (Xvfb); run by hand, the harness makes its own.
"""
import atexit
import os
import re
import shutil
import struct
import subprocess
import tempfile
import time
from pathlib import Path

import run_report

BUILD_DIR = Path(os.environ.get("VESK_BUILD_DIR", Path(__file__).resolve().parents[2] / "build" / "windows"))
MODULE_DIR = BUILD_DIR / "modules"
STANDIN_DIR = BUILD_DIR / "standins"
LAUNCHER = MODULE_DIR / "vesk_launch.exe"
SOUND_DEVICE = BUILD_DIR / "tests" / "integration" / "libasound_module_pcm_vesk_paced.so"
RUNS_DIR = BUILD_DIR / "test-runs"  # each run's standard error and start status, kept per test
RUN_TIMEOUT = 60  # seconds; a hang fails the test instead of eating CI time
RECORD_SIZE = 0xBA0

_xvfb = None


def patience(seconds):
    """A hang guard's limit now: seconds on a machine with a core for each
    runnable job, stretched by how many jobs more there are. Other builds and
    tests beside the suite can make a start-up ten times slower than on an
    idle machine; a hang never ends, so the longer limit catches it all the same."""
    return seconds * max(1.0, os.getloadavg()[0] / (os.cpu_count() or 1))


def _ensure_environment():
    global _xvfb
    os.environ.setdefault("WINEDEBUG", "-all")
    os.environ.setdefault("WINEDLLOVERRIDES", "mscoree,mshtml=")
    if "WINEPREFIX" not in os.environ:
        prefix = BUILD_DIR / "wineprefix"
        os.environ["WINEPREFIX"] = str(prefix)
        subprocess.run([Path(__file__).resolve().parents[2] / "scripts" / "make-wineprefix", prefix], check=True)
        subprocess.run(["wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/t", "REG_SZ",
                        "/d", "N", "/f"], capture_output=True)
    if "DISPLAY" not in os.environ:
        _xvfb = XServer()
        os.environ["DISPLAY"] = _xvfb.display


class XServer:
    """An Xvfb of its own, for tests that need a given screen size."""

    def __init__(self, geometry="1920x1080x24"):
        # A display is ours once Xvfb's lock file holds our server's pid: of
        # two servers started on one number at once, one loses and exits, and
        # a test that took the socket for proof would run on the other's screen.
        n = 150 + os.getpid() % 500
        while True:
            while Path(f"/tmp/.X{n}-lock").exists() or Path(f"/tmp/.X11-unix/X{n}").exists():
                n += 1
            self.proc = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", geometry, "-nolisten", "tcp"],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + patience(20)
            while self.proc.poll() is None and time.monotonic() < deadline:
                try:
                    owner = int(Path(f"/tmp/.X{n}-lock").read_text().strip())
                except (OSError, ValueError):
                    owner = None
                if owner == self.proc.pid and Path(f"/tmp/.X11-unix/X{n}").exists():
                    self.display = f":{n}"
                    atexit.register(self.stop)
                    return
                time.sleep(0.05)
            if self.proc.poll() is None:
                self.stop()
                raise RuntimeError("Xvfb did not start")
            n += 1

    def stop(self):
        # Terminated, not killed: Xvfb then removes its lock file and socket.
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class OwnScreen:
    """An X server of a given size with a Wine prefix of its own.

    Wine keeps the screen's size in the prefix's wineserver from the first
    program that ran, so another size needs another prefix: a copy of the
    run's prefix, its registry copied and drive_c hard-linked (nothing there
    is rewritten in place), with its own persistent wineserver. Keys sent with
    xdotool reach only this screen's windows, whatever runs beside the test.
    """

    def __init__(self, geometry="1920x1080x24"):
        self.xserver = XServer(geometry)
        base = Path(os.environ["WINEPREFIX"])
        self.prefix = Path(tempfile.mkdtemp(prefix="vesk-prefix-", dir=os.environ.get("VESK_SCRATCH")))
        for item in base.iterdir():
            if item.name == "drive_c":
                subprocess.run(["cp", "-al", str(item), str(self.prefix / item.name)], check=True)
            elif item.name != "wineserver":
                subprocess.run(["cp", "-a", str(item), str(self.prefix / item.name)], check=True)
        self.env = {"DISPLAY": self.xserver.display, "WINEPREFIX": str(self.prefix)}
        env = dict(os.environ, **self.env)
        subprocess.run(["wineserver", "-p"], env=env, check=True)
        # The prefix's background processes start with this first program;
        # they must not hold a test's output pipes open.
        subprocess.run(["wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/t", "REG_SZ",
                        "/d", "N", "/f"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The desktop stays up between this screen's programs (see vesk_launch.c),
        # from before the first of them.
        ready = self.prefix / "desktop-held"
        self.desktop = subprocess.Popen(["wine", str(LAUNCHER), "--hold-desktop", windows_path(ready)], env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + patience(120)
        while not ready.exists():
            if self.desktop.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise RuntimeError("the desktop holder did not start")
            time.sleep(0.05)

    def run(self, *cmd):
        return subprocess.run(list(cmd), env=dict(os.environ, **self.env), capture_output=True, text=True)

    def stop(self):
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, **self.env), capture_output=True)
        try:
            self.desktop.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.desktop.kill()
            self.desktop.wait()
        self.xserver.stop()
        shutil.rmtree(self.prefix, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class OnOwnScreen:
    """Mix-in for a test class whose tests share one OwnScreen of SCREEN."""
    SCREEN = "1920x1080x24"

    @classmethod
    def setUpClass(cls):
        cls.screen = OwnScreen(cls.SCREEN)

    @classmethod
    def tearDownClass(cls):
        cls.screen.stop()


def srgb_byte(linear):
    """What the sRGB window framebuffer stores for a linear value, unrounded."""
    linear = min(max(linear, 0.0), 1.0)
    encoded = linear * 12.92 if linear <= 0.0031308 else 1.055 * linear ** (1 / 2.4) - 0.055
    return encoded * 255


def windows_path(path):
    """The Wine path of a Linux path (drive Z: is the Linux root)."""
    return "Z:" + str(path).replace("/", "\\")


def sound_device_config(capture, stalled=False):
    """ALSA configuration for a HOME: waveOut under Wine needs an ALSA device,
    and this one plays at a card's pace and keeps the bytes in capture
    (paced_sound_device.c)."""
    return ('pcm_type.vesk_paced { lib "%s" }\npcm.!default { type vesk_paced; file "%s"; stalled %s }\n'
            % (SOUND_DEVICE, capture, "true" if stalled else "false"))


class Result:
    def __init__(self, returncode, log, stderr):
        self.returncode = returncode
        self.log = log
        self.stderr = stderr

    def lines(self, prefix):
        return [l for l in self.log if l.startswith(prefix)]


class Collection:
    """A scratch collection folder with the program, modules and a HOME."""

    def __init__(self, modules=None, scenario="demo", env=None, standins=(), windowed=False):
        self.root = Path(tempfile.mkdtemp(prefix="vesk-", dir=os.environ.get("VESK_SCRATCH")))
        self.home = self.root / "home"
        self.home.mkdir()
        self.appdata = self.root / "appdata"
        self.appdata.mkdir()
        self.save_file = self.appdata / "VZX" / "savegame.dat"
        self.capture = self.root / "capture.raw"
        self.use_sound_device()
        shutil.copy(BUILD_DIR / "vesk123.exe", self.root)
        chosen = {1: "vesk1", 2: "vesk2", 3: "vesk3"}
        chosen.update(modules or {})
        for folder, name in chosen.items():
            (self.root / str(folder)).mkdir(exist_ok=True)
            if name:
                shutil.copy(MODULE_DIR / f"{name}.dll", self.root / str(folder) / f"vesk{folder}.dll")
        # Stand-ins of outside libraries by file name, e.g. "steam_api64.dll".
        for name in standins:
            shutil.copy(STANDIN_DIR / name, self.root)
        # Wine's error channels are on in every run, for the report of a failed test.
        self.env = dict(os.environ, HOME=str(self.home), VESK_SCENARIO=scenario, WINEDEBUG=run_report.WINE_CHANNELS)
        self.env.update(env or {})
        self.proc = None
        self.runs = []
        if windowed:
            self.place_windowed_save()

    def use_sound_device(self, stalled=False):
        (self.home / ".asoundrc").write_text(sound_device_config(self.capture, stalled))

    def cleanup(self):
        killed = self.proc and self.proc.poll() is None
        if killed:
            self.proc.kill()
            self.proc.wait()
        if self.proc and self.proc.stdout:
            self.proc.stdout.close()
        self._settle("killed at the test's clean-up" if killed else "")
        shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.cleanup()

    def place_windowed_save(self, language=0):
        """A current save file holding a fresh settings block with fullscreen
        off, for tests of the overlapped window (a first start goes fullscreen)."""
        import sys
        sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "host"))
        import save_oracle
        settings = bytearray(save_oracle.fresh_settings(language))
        struct.pack_into("<i", settings, 0x10, 0)
        image = bytearray(save_oracle.FILE_SIZE)
        struct.pack_into("<I", image, 0, 60)
        image[4:4 + save_oracle.SETTINGS_SIZE] = settings
        self.save_file.parent.mkdir(parents=True, exist_ok=True)
        self.save_file.write_bytes(bytes(image))

    def journal(self, name):
        """Lines a stand-in library wrote to its journal file."""
        path = self.root / name
        return path.read_text().splitlines() if path.exists() else None

    def log(self):
        path = self.root / "vesk_test.log"
        return path.read_text().splitlines() if path.exists() else []

    def command(self, *args):
        return ["wine", str(LAUNCHER), windows_path(self.appdata), "vesk123.exe", *args]

    def _begin(self, command):
        """A Run record for command, and the environment that makes Wine and
        the launcher fill in its files."""
        run = run_report.new_run(RUNS_DIR, self.root / "runs", command[3:])
        self.runs.append(run)
        env = dict(self.env, VESK_LAUNCH_STATUS=windows_path(run.status_path))
        return run, env

    def run(self, *args, timeout=RUN_TIMEOUT, preexec_fn=None, command=None):
        command = command or self.command(*args)
        run, env = self._begin(command)
        timeout = round(patience(timeout))
        with open(run.stderr_path, "w") as stderr:
            try:
                proc = subprocess.run(command, cwd=self.root, env=env, stdout=subprocess.PIPE, stderr=stderr,
                                      text=True, timeout=timeout, preexec_fn=preexec_fn)
            except subprocess.TimeoutExpired:
                run.finish(None, len(self.log()), f"killed after the {timeout} s time limit")
                raise
        run.finish(proc.returncode, len(self.log()))
        return Result(proc.returncode, self.log(), run.program_stderr())

    def _settle(self, how=""):
        """Records how the last started run ended, if it has and nobody waited for it."""
        if self.runs and self.proc and self.proc.poll() is not None:
            self.runs[-1].finish(self.proc.returncode, len(self.log()), how)

    def start(self, *args, **popen):
        self._settle()
        command = self.command(*args)
        self.run_record, env = self._begin(command)
        popen.setdefault("stdout", subprocess.PIPE)
        with open(self.run_record.stderr_path, "w") as stderr:
            self.proc = subprocess.Popen(command, cwd=self.root, env=env, stderr=stderr, text=True, **popen)
        return self.proc

    def wait(self, timeout=RUN_TIMEOUT):
        self.proc.communicate(timeout=patience(timeout))
        self.run_record.finish(self.proc.returncode, len(self.log()))
        return Result(self.proc.returncode, self.log(), self.run_record.program_stderr())

    def wait_for_log(self, pattern, timeout=RUN_TIMEOUT):
        # The first line comes after start-up, which creates every texture
        # slot: several seconds under llvmpipe, more with tests running beside.
        deadline = time.monotonic() + patience(timeout)
        while time.monotonic() < deadline:
            for line in self.log():
                if re.search(pattern, line):
                    return line
            if self.proc and self.proc.poll() is not None:
                break
            time.sleep(0.05)
        self._settle()
        raise AssertionError(f"no log line matching {pattern!r}; log: {self.log()}")

    def go(self, module, word):
        """Lets a module in the "wait" scenario return, after setNextGame(word) when a digit."""
        drop(self.root / f"go{module}", str(word))


def drop(path, text):
    """Writes a file that a running module reads as soon as it is there: it
    appears whole, by a rename, never created but not yet written."""
    tmp = path.with_suffix(".tmp")
    tmp.write_text(text)
    os.replace(tmp, path)


def window_names():
    """Names of the top-level X windows, read from outside the program."""
    out = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    return re.findall(r'^\s+0x[0-9a-f]+ "([^"]*)"', out, re.M)


def wait_for_window(name, timeout=20):
    deadline = time.monotonic() + patience(timeout)
    while time.monotonic() < deadline:
        if name in window_names():
            return True
        time.sleep(0.05)
    return False


def parse_record(result):
    """The HostContext bytes a module dumped with the "context" scenario."""
    line = result.lines("record ")
    assert line, f"no record in log: {result.log}"
    data = bytes.fromhex(line[0].split()[1])
    assert len(data) == RECORD_SIZE
    return data


_ensure_environment()
