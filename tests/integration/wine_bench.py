"""Benchmarks of the whole program under Wine, for scripts/bench (not a
test). Prints bench rows, each the median of several runs as a ratio
against a baseline measured in the same run:
  startup    start-up to the first presented frame / a bare process start
  memory     resident memory after start-up / the lent blocks' total
  save-write the atomic save write / a plain write (measured by the module)
usage: wine_bench.py   (WINEPREFIX and DISPLAY as scripts/test sets them)"""
import os
import re
import statistics
import subprocess
import time
from pathlib import Path

from harness import LAUNCHER, Collection, windows_path

RUNS = 5
ROOT = Path(__file__).resolve().parents[2]


def row(name, what, runs, ratio, context):
    print(f"bench-row: {name} | {what} | runs {runs} | ratio {ratio:.2f} | {context}", flush=True)


def lent_block_bytes():
    """The four lent blocks' sizes, as the host declares them."""
    text = (ROOT / "host" / "memory_blocks.h").read_text()
    sizes = re.findall(r"constexpr size_t \w+_SIZE = ([\d']+);", text)
    return sum(int(s.replace("'", "")) for s in sizes)


def program_pid(session):
    """The Linux process of vesk123.exe among those of a session."""
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.getsid(int(pid)) != session:
                continue
            # Not the launcher, whose arguments name the program too.
            if Path(f"/proc/{pid}/cmdline").read_bytes().split(b"\0")[0].endswith(b"vesk123.exe"):
                return int(pid)
        except OSError:
            pass
    return None


def start(c, *args, command=None):
    c.proc = subprocess.Popen(command or c.command(*args), cwd=c.root, env=c.env, start_new_session=True,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return c.proc


def wait_for(c, pattern, timeout=60):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if any(re.search(pattern, line) for line in c.log()):
            return True
        if c.proc.poll() is not None:
            return False
        time.sleep(0.002)
    return False


def stop(c):
    try:
        c.proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        c.proc.kill()
        c.proc.wait()


def startup():
    bare, program = [], []
    with Collection(scenario="frame") as c:
        for _ in range(RUNS):
            # The baseline: the same launcher starting a process that exits at once.
            t0 = time.monotonic()
            start(c, command=["wine", str(LAUNCHER), windows_path(c.appdata), "vesk_launch.exe"])
            c.proc.wait()
            bare.append(time.monotonic() - t0)
            log = c.root / "vesk_test.log"
            if log.exists():
                log.unlink()
            t0 = time.monotonic()
            start(c)
            if not wait_for(c, r"^present result="):
                raise SystemExit("startup: the program presented no frame")
            program.append(time.monotonic() - t0)
            stop(c)
    p, b = statistics.median(program), statistics.median(bare)
    row("startup", "start-up to the first presented frame / a bare process start, under Wine", RUNS, p / b,
        f"{p * 1e3:.0f} ms / {b * 1e3:.0f} ms")


def memory():
    lent = lent_block_bytes()
    resident = []
    with Collection(scenario="wait") as c:
        for _ in range(RUNS):
            log = c.root / "vesk_test.log"
            if log.exists():
                log.unlink()
            start(c)
            if not wait_for(c, r"^run module="):
                raise SystemExit("memory: the program did not start its game")
            time.sleep(0.5)
            pid = program_pid(c.proc.pid)
            status = Path(f"/proc/{pid}/status").read_text() if pid else ""
            found = re.search(r"VmRSS:\s+(\d+) kB", status)
            if not found:
                raise SystemExit("memory: no vesk123.exe process found")
            resident.append(int(found.group(1)) * 1024)
            c.go(0, "x")
            stop(c)
    r = statistics.median(resident)
    row("memory", "resident memory after start-up / the lent blocks' total", RUNS, r / lent,
        f"{r / 2**20:.0f} MiB / {lent / 2**20:.0f} MiB")


def save_write():
    with Collection(scenario="savebench") as c:
        # Seven writes of each kind after a start-up: more than a test's minute
        # on a busy machine.
        r = c.run(timeout=600)
        rows = r.lines("bench-row: ")
        if r.returncode != 0 or not rows:
            raise SystemExit(f"save-write: no result (exit {r.returncode}): {r.log[-3:]}")
        print(rows[0], flush=True)


if __name__ == "__main__":
    startup()
    memory()
    save_write()
