"""A desktop of the benchmark's own: Xvfb on a display it picks itself, a private session bus,
and fresh XDG folders for each program run. Everything here is stopped by pid."""

from __future__ import annotations

import os
import select
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

from . import procs

SYSTEM_PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"


def _read_line(stream_fd: int, timeout: float, what: str) -> str:
    deadline = time.monotonic() + timeout
    data = b""
    while b"\n" not in data:
        left = deadline - time.monotonic()
        if left <= 0:
            raise RuntimeError(f"timed out waiting for {what}")
        ready, _, _ = select.select([stream_fd], [], [], left)
        if ready:
            chunk = os.read(stream_fd, 4096)
            if not chunk:
                raise RuntimeError(f"{what}: the writer closed its end")
            data += chunk
    return data.split(b"\n", 1)[0].decode().strip()


class Desktop:
    def __init__(self, root: Path, size: str = "1920x1080x24") -> None:
        self.root = root
        self.size = size
        self.display: str | None = None
        self.bus_address: str | None = None
        self._xvfb: subprocess.Popen | None = None
        self._bus: subprocess.Popen | None = None

    def start(self) -> "Desktop":
        self.root.mkdir(parents=True, exist_ok=True)
        r, w = os.pipe()
        try:
            self._xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(w), "-screen", "0", self.size, "-nolisten", "tcp", "-noreset"],
                pass_fds=[w], stdin=subprocess.DEVNULL,
                stdout=open(self.root / "xvfb.log", "wb"), stderr=subprocess.STDOUT,
                env={"PATH": SYSTEM_PATH},
            )
            os.close(w)
            w = -1
            self.display = ":" + _read_line(r, 20, "Xvfb's display number")
        finally:
            if w >= 0:
                os.close(w)
            os.close(r)
        runtime = self.root / "bus-runtime"
        runtime.mkdir(mode=0o700, exist_ok=True)
        self._bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
             f"--address=unix:path={runtime}/bus"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=open(self.root / "bus.log", "wb"),
            env={"PATH": SYSTEM_PATH},
        )
        self.bus_address = _read_line(self._bus.stdout.fileno(), 10, "the session bus address")
        return self

    @property
    def xvfb_pid(self) -> int | None:
        return self._xvfb.pid if self._xvfb else None

    def env(self, home: Path, **extra: str) -> dict[str, str]:
        """The environment of one program run: nothing of the caller's leaks in."""
        dirs = {"HOME": home / "home", "XDG_CONFIG_HOME": home / "config", "XDG_DATA_HOME": home / "data",
                "XDG_CACHE_HOME": home / "cache", "XDG_RUNTIME_DIR": home / "runtime"}
        for path in dirs.values():
            path.mkdir(parents=True, exist_ok=True)
        os.chmod(dirs["XDG_RUNTIME_DIR"], 0o700)
        env = {k: str(v) for k, v in dirs.items()}
        env.update({
            "PATH": SYSTEM_PATH,
            "DISPLAY": self.display or "",
            "DBUS_SESSION_BUS_ADDRESS": self.bus_address or "",
            "LANG": "C.UTF-8",
            "GDK_BACKEND": "x11",
            # The accessibility bus would be one more process, started behind our back.
            "NO_AT_BRIDGE": "1",
        })
        env.update(extra)
        return env

    def stop(self) -> None:
        for child in (self._bus, self._xvfb):
            if child and child.poll() is None:
                p = procs.proc(child.pid)
                procs.stop([p] if p else [])
            if child:
                try:
                    child.wait(5)
                except subprocess.TimeoutExpired:
                    pass
                if child.stdout:
                    child.stdout.close()


def fresh_home(parent: Path, name: str) -> Path:
    path = Path(tempfile.mkdtemp(prefix=f"{name}-", dir=parent))
    return path


def remove(path: Path) -> None:
    shutil.rmtree(path, ignore_errors=True)
