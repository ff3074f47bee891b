"""What each run of the program left behind, told when its test fails.

A run keeps two files in build/windows/test-runs/<test>/: N.stderr, the raw
standard error of the Wine process, where the program's own text and Wine's
error channels meet, and N.status, which the launcher fills in (it ran, it
started the program or Wine refused, the program's exit code). When a test
fails, its failure carries a note with every run of the test: the exit code,
how far the start got, the program's standard error and the tail of Wine's
error output. Nothing here changes a verdict.
"""
import re
import shutil
import time
import unittest

# Wine's error and fixme channels, each line with its process id. "-all"
# first also keeps Debian's wine wrapper from printing its 32-bit hint.
WINE_CHANNELS = "-all,+pid,err+all,fixme+all"
_WINE_LINE = re.compile(r"^(?:[0-9a-f]{4,8}:){1,2}(?:err|fixme|warn|trace):")
WINE_TAIL = 25

_test = {"id": None, "runs": [], "folder_ready": False}


def split_stderr(text):
    """(the program's own lines, Wine's channel lines) of a run's standard error."""
    own, wine = [], []
    for line in text.splitlines(keepends=True):
        (wine if _WINE_LINE.match(line) else own).append(line)
    return "".join(own), "".join(wine)


class Run:
    """One start of the launcher: its files, and how it ended once known."""

    def __init__(self, folder, index, args):
        self.index = index
        self.args = args
        self.stderr_path = folder / f"{index}.stderr"
        self.status_path = folder / f"{index}.status"
        self.began = time.monotonic()
        self.seconds = None
        self.returncode = None
        self.log_lines = None
        self.how = ""

    def finish(self, returncode, log_lines, how=""):
        if self.seconds is not None:
            return
        self.seconds = time.monotonic() - self.began
        self.returncode = returncode
        self.log_lines = log_lines
        self.how = how

    def _stderr(self):
        try:
            return self.stderr_path.read_text(errors="replace")
        except OSError:
            return ""

    def program_stderr(self):
        return split_stderr(self._stderr())[0]

    def status(self):
        try:
            return self.status_path.read_text().split("\n")
        except OSError:
            return []

    def went_wrong(self):
        return self.returncode != 0 or not self.log_lines

    def start_story(self):
        status = self.status()
        if not any(s.startswith("launcher up") for s in status):
            return "the launcher never ran: Wine did not start it"
        refused = [s for s in status if s.startswith("refused")]
        started = [s for s in status if s.startswith("started")]
        exited = [s for s in status if s.startswith("exited")]
        if not started:
            return f"the launcher ran but the program never started ({', '.join(refused)})"
        story = f"the program {started[0]}" + (f" after {', '.join(refused)}" if refused else "")
        return story + (f", {exited[0]}" if exited else ", and never ended by itself")

    def describe(self):
        ended = f"exit code {self.returncode}" if self.returncode is not None else "no exit code"
        took = f"{self.seconds:.1f} s" if self.seconds is not None else "unfinished"
        head = (f"run {self.index} ({' '.join(self.args) or 'no arguments'}): {ended}{', ' + self.how if self.how else ''},"
                f" {took}, module log {self.log_lines if self.log_lines is not None else '?'} lines")
        if not self.went_wrong():
            return head
        own, wine = split_stderr(self._stderr())
        wine_lines = wine.splitlines()
        text = [head, f"  start: {self.start_story()}",
                "  program's standard error: " + (repr(own.strip()) if own.strip() else "(empty)"),
                f"  Wine's error output ({len(wine_lines)} lines in {self.stderr_path})"
                + (f", the last {WINE_TAIL}:" if len(wine_lines) > WINE_TAIL else ":" if wine_lines else "")]
        text += ["    " + l for l in wine_lines[-WINE_TAIL:]]
        return "\n".join(text)


def new_run(base, fallback, args):
    """A Run kept under base/<test id>, or under fallback outside a test."""
    if _test["id"]:
        folder = base / _test["id"]
        if not _test["folder_ready"]:
            shutil.rmtree(folder, ignore_errors=True)
            _test["folder_ready"] = True
    else:
        folder = fallback
    folder.mkdir(parents=True, exist_ok=True)
    run = Run(folder, len(_test["runs"]) + 1, args)
    _test["runs"].append(run)
    return run


def explanation():
    runs = _test["runs"]
    if not runs:
        return ""
    return "\nprogram runs of this test:\n" + "\n".join(r.describe() for r in runs)


def _note(err):
    text = explanation()
    if text and err and isinstance(err[1], BaseException):
        err[1].add_note(text)


def _install():
    result = unittest.TestResult
    if getattr(result, "_runs_reported", False):
        return
    start, failure, error, subtest = result.startTest, result.addFailure, result.addError, result.addSubTest

    def start_test(self, test):
        _test.update(id=test.id(), runs=[], folder_ready=False)
        start(self, test)

    def add_failure(self, test, err):
        _note(err)
        failure(self, test, err)

    def add_error(self, test, err):
        _note(err)
        error(self, test, err)

    def add_subtest(self, test, sub, err):
        if err is not None:
            _note(err)
        subtest(self, test, sub, err)

    result.startTest, result.addFailure, result.addError, result.addSubTest = (
        start_test, add_failure, add_error, add_subtest)
    result._runs_reported = True


_install()
