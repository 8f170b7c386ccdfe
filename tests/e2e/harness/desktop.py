"""A desktop of its own for one test: Xvfb on a free display, a session bus, optionally openbox,
and fresh home, XDG and runtime folders."""

from __future__ import annotations

import fcntl
import os
import select
import shutil
import struct
import subprocess
import tempfile
import time
from pathlib import Path

from .procs import Child, HarnessError, alive, children_of, kill_tree, reap, wait_until

SYSTEM_PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
X_SOCKETS = "/tmp/.X11-unix"
XVFB_START_LOCK = "/tmp/zd-xvfb-start.lock"


class _DisplayTaken(Exception):
    pass


def _read_line(fd: int, timeout: float, what: str, child: Child) -> str:
    """One line from a pipe, within `timeout`; fails early if the writer dies."""
    deadline = time.monotonic() + timeout
    data = b""
    while b"\n" not in data:
        left = deadline - time.monotonic()
        if left <= 0:
            raise HarnessError(f"timed out after {timeout:g} s waiting for {what}")
        ready, _, _ = select.select([fd], [], [], min(left, 0.1))
        if ready:
            chunk = os.read(fd, 256)
            if not chunk:
                raise HarnessError(f"{child.name} closed its output before {what} (exit {child.popen.poll()})")
            data += chunk
        elif not child.running():
            raise HarnessError(f"{child.name} exited with {child.popen.returncode} before {what}")
    return data.split(b"\n", 1)[0].decode().strip()


def png_size(path: Path) -> tuple[int, int]:
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


class Desktop:
    def __init__(self, root: Path, size: tuple[int, int] = (1920, 1080), window_manager: bool = True) -> None:
        self.root = Path(root)
        self.size = size
        self.window_manager = window_manager
        self.home = self.root / "home"
        self.config = self.root / "config"
        self.cache = self.root / "cache"
        self.data = self.root / "data"
        # A short folder of its own under /tmp, made at start, like /run/user/<uid>: sockets live
        # in it, and a socket's path has at most 107 bytes, which a folder under a test's
        # temporary folder can pass (a parallel run's are longer).
        self.runtime = self.root / "runtime"
        self._made_runtime: Path | None = None
        self.bin = self.root / "bin"  # first on PATH: tests put stand-in commands here
        self.display: str | None = None
        self.bus_address: str | None = None
        self.xvfb: Child | None = None
        self.bus: Child | None = None
        self.wm: Child | None = None
        self._children_before: set[int] = set()
        self.stopped_pids: list[int] = []

    def env(self, **extra: str) -> dict[str, str]:
        """The environment for what runs on this desktop: nothing of the caller's leaks in."""
        env = {
            "PATH": f"{self.bin}:{SYSTEM_PATH}",
            "HOME": str(self.home),
            "XDG_CONFIG_HOME": str(self.config),
            "XDG_CACHE_HOME": str(self.cache),
            "XDG_DATA_HOME": str(self.data),
            "XDG_RUNTIME_DIR": str(self.runtime),
            "LANG": "C.UTF-8",
            # The accessibility bus would be one more process started behind our back.
            "NO_AT_BRIDGE": "1",
        }
        if self.display:
            env["DISPLAY"] = self.display
        if self.bus_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        env.update(extra)
        return env

    def start(self) -> "Desktop":
        require_tools("Xvfb", "dbus-daemon", *(["openbox"] if self.window_manager else []))
        self._children_before = set(children_of(os.getpid()))
        for d in (self.home, self.config, self.cache, self.data, self.bin):
            d.mkdir(parents=True, exist_ok=True)
        self.runtime = self._made_runtime = Path(tempfile.mkdtemp(prefix="zd-run-", dir="/tmp"))  # mode 0700
        try:
            self._start_xvfb()
            self._start_bus()
            if self.window_manager:
                self._start_wm()
        except BaseException:
            self.stop()
            raise
        return self

    def _start_xvfb(self) -> None:
        # Xvfb's -displayfd takes the first number whose socket it can bind, but the abstract
        # socket it binds is private to a network namespace while /tmp/.X11-unix is shared: a
        # runner in a namespace of its own would take :0 again and replace another runner's
        # socket file. So the number is chosen here, under a lock all runners share, as the
        # first one with no socket file; Xvfb has made its file by the time it reports ready.
        with open(XVFB_START_LOCK, "a") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            for number in range(0, 1000):
                if os.path.exists(f"{X_SOCKETS}/X{number}"):
                    continue
                try:
                    self.xvfb = self._xvfb_on(number)
                except _DisplayTaken:
                    continue
                self.display = f":{number}"
                return
        raise HarnessError("no free X display below :1000")

    def _xvfb_on(self, number: int) -> Child:
        width, height = self.size
        read_fd, write_fd = os.pipe()
        try:
            # -displayfd with a number given: Xvfb writes it once it accepts connections.
            xvfb = Child(
                "Xvfb",
                ["Xvfb", f":{number}", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24",
                 "-nolisten", "tcp", "-noreset"],
                log=self.root / "xvfb.log", pass_fds=[write_fd], env=self.env(),
            )
            os.close(write_fd)
            write_fd = -1
            try:
                _read_line(read_fd, 20, "Xvfb's display number", xvfb)
            except HarnessError:
                # A server of this namespace without a socket file holds the number.
                if xvfb.popen.poll() is not None and "already running" in xvfb.log_text():
                    xvfb.stop()
                    raise _DisplayTaken() from None
                xvfb.stop()
                raise
            return xvfb
        finally:
            if write_fd >= 0:
                os.close(write_fd)
            os.close(read_fd)

    def _start_bus(self) -> None:
        # Our own child, not --fork: stopped by its pid like everything else.
        self.bus = Child(
            "dbus-daemon",
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
             f"--address=unix:path={self.runtime / 'bus'}"],
            log=self.root / "dbus.log", env=self.env(), stdout=subprocess.PIPE,
        )
        self.bus_address = _read_line(self.bus.popen.stdout.fileno(), 20, "the session bus address", self.bus)

    def _start_wm(self) -> None:
        ready = self.root / "openbox.ready"
        # openbox runs its startup command once it manages the screen.
        self.wm = Child(
            "openbox",
            ["openbox", "--sm-disable", "--startup", f"touch {ready}"],
            log=self.root / "openbox.log", env=self.env(),
        )
        wait_until(lambda: ready.exists() or not self.wm.running(), 20, "openbox to manage the screen")
        if not self.wm.running():
            raise HarnessError(f"openbox exited with {self.wm.popen.returncode}: {self.wm.log_text()}")

    def run(self, *argv: str, timeout: float = 20, **kw) -> subprocess.CompletedProcess:
        """A command on this desktop, output captured, bounded in time."""
        return subprocess.run(list(argv), env=self.env(), capture_output=True, text=True, timeout=timeout, **kw)

    def screenshot(self, path: Path) -> Path:
        """The whole X screen as a PNG."""
        path = Path(path)
        path.parent.mkdir(parents=True, exist_ok=True)
        done = self.run("import", "-window", "root", str(path))
        if done.returncode != 0:
            raise HarnessError(f"screenshot failed: {done.stderr.strip()}")
        return path

    def stop(self) -> None:
        pids: list[int] = []
        for child in (self.wm, self.bus, self.xvfb):
            if child:
                pids += child.stop()
        # Anything else started meanwhile and left running (an orphan handed to us) goes too.
        for pid in set(children_of(os.getpid())) - self._children_before:
            if alive(pid):
                pids += kill_tree(pid)
            reap(pid)
        self.stopped_pids = pids
        if self.bus and self.bus.popen.stdout:
            self.bus.popen.stdout.close()
        if self._made_runtime:
            shutil.rmtree(self._made_runtime, ignore_errors=True)
            self._made_runtime = None

    def __enter__(self) -> "Desktop":
        return self.start()

    def __exit__(self, *exc) -> None:
        self.stop()


def require_tools(*names: str) -> None:
    missing = [n for n in names if not shutil.which(n, path=SYSTEM_PATH)]
    if missing:
        raise HarnessError(f"missing tools {missing}: scripts/test installs them")
