"""Processes the harness starts: started as children, found again by pid, stopped by pid with
everything they started in turn."""

from __future__ import annotations

import ctypes
import os
import signal
import subprocess
import time
from pathlib import Path
from typing import Callable, TypeVar

T = TypeVar("T")


class HarnessError(AssertionError):
    """The harness could not bring something up, or a deadline passed. An AssertionError, so that
    pytest shows it as a test failure with its message."""


def wait_until(check: Callable[[], T], timeout: float, what: str, interval: float = 0.05) -> T:
    """Polls `check` until it returns something true; the value, or HarnessError at the deadline."""
    deadline = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise HarnessError(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def become_subreaper() -> None:
    """Orphans of what we start (a daemon that forks away from the program, say) become our
    children instead of init's, so teardown still finds them."""
    PR_SET_CHILD_SUBREAPER = 36
    try:
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    except (OSError, AttributeError):
        pass


def _stat(pid: int) -> tuple[str, int] | None:
    """(state, parent pid) of a process, None when it is gone."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            data = f.read().decode(errors="replace")
    except (FileNotFoundError, ProcessLookupError, PermissionError):
        return None
    # The command name is in parentheses and may hold blanks; fields follow the last ")".
    fields = data[data.rindex(")") + 2:].split()
    return fields[0], int(fields[1])


def alive(pid: int) -> bool:
    stat = _stat(pid)
    return stat is not None and stat[0] not in ("Z", "X")


def children_of(pid: int) -> list[int]:
    found = []
    for name in os.listdir("/proc"):
        if name.isdigit():
            stat = _stat(int(name))
            if stat and stat[1] == pid:
                found.append(int(name))
    return found


def copies_in(where: Path) -> dict[int, list[str]]:
    """pid -> argv of each running child of ours whose executable is `where` or lies in it."""
    found = {}
    for pid in children_of(os.getpid()):
        try:
            if Path(os.readlink(f"/proc/{pid}/exe")).is_relative_to(where):
                found[pid] = Path(f"/proc/{pid}/cmdline").read_bytes().decode().split("\0")[:-1]
        except OSError:
            continue
    return found


def descendants(pid: int) -> list[int]:
    parents: dict[int, list[int]] = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            stat = _stat(int(name))
            if stat:
                parents.setdefault(stat[1], []).append(int(name))
    found, todo = [], [pid]
    while todo:
        for child in parents.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def reap(*pids: int) -> None:
    # Zombies of ours (orphans handed to us as subreaper) go away only when waited for.
    for pid in pids:
        try:
            os.waitpid(pid, os.WNOHANG)
        except ChildProcessError:
            pass


def kill_tree(pid: int, timeout: float = 5.0) -> list[int]:
    """SIGTERM to `pid` and its descendants, SIGKILL to whatever is left at the deadline.
    Returns the pids that were signalled. `pid` itself is left for its parent to wait for."""
    below = descendants(pid)
    pids = [pid, *below]
    for p in pids:
        try:
            os.kill(p, signal.SIGTERM)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + timeout
    while any(alive(p) for p in pids) and time.monotonic() < deadline:
        reap(*below)
        time.sleep(0.02)
    for p in pids:
        if alive(p):
            try:
                os.kill(p, signal.SIGKILL)
            except ProcessLookupError:
                pass
    wait_until(lambda: (reap(*below), not any(alive(p) for p in pids))[1], 5, f"process tree of {pid} to end")
    return pids


class Child:
    """A process we start, with a name for messages."""

    def __init__(self, name: str, argv: list[str], log: str | os.PathLike | None = None, **popen) -> None:
        """`log`: a file for the child's stderr (and its stdout, unless `popen` says otherwise)."""
        self.name = name
        self.argv = argv
        self.log = log
        self._log_file = open(log, "wb") if log else None
        if self._log_file:
            popen.setdefault("stdout", self._log_file)
            popen.setdefault("stderr", self._log_file)
        try:
            self.popen = subprocess.Popen(argv, **popen)
        except BaseException:
            self._close_log()
            raise

    def _close_log(self) -> None:
        if self._log_file:
            self._log_file.close()
            self._log_file = None

    def log_text(self) -> str:
        return open(self.log, errors="replace").read() if self.log and os.path.exists(self.log) else ""

    @property
    def pid(self) -> int:
        return self.popen.pid

    def running(self) -> bool:
        return self.popen.poll() is None

    def stop(self, timeout: float = 5.0) -> list[int]:
        pids = kill_tree(self.pid, timeout) if self.popen.poll() is None else []
        try:
            self.popen.wait(timeout)
        except subprocess.TimeoutExpired:
            pass
        self._close_log()
        return pids
