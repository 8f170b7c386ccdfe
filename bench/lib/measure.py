"""The three measurements: launch to a visible titled window, idle PSS of the whole process
tree, and the page -> native -> page round trip."""

from __future__ import annotations

import json
import os
import select
import shlex
import socket
import subprocess
import threading
import time
from pathlib import Path

from . import procs
from .desk import Desktop

DRIVER = "/usr/bin/WebKitWebDriver"


class Failure(RuntimeError):
    pass


def _tail(path: Path, lines: int = 15) -> str:
    try:
        return "\n".join(path.read_text(errors="replace").splitlines()[-lines:])
    except OSError:
        return ""


class Run:
    """One start of a program on the desktop, with its stdout and stderr in files."""

    def __init__(self, desktop: Desktop, argv: list[str], home: Path, name: str) -> None:
        self.desktop = desktop
        self.argv = argv
        self.home = home
        self.name = name
        self.stdout = home / "stdout.log"
        self.stderr = home / "stderr.log"
        self.popen: subprocess.Popen | None = None
        self.root: procs.Proc | None = None

    def start_timed(self, title_regex: str, mapwatch: Path, timeout: float = 60) -> float:
        """Seconds from starting the process to a viewable window whose title matches."""
        env = self.desktop.env(self.home)
        watch = subprocess.Popen([str(mapwatch), title_regex, str(timeout)], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, env=env)
        try:
            fd = watch.stdout.fileno()
            if read_line(fd, 10, watch) != "ready":
                raise Failure("mapwatch did not start")
            with open(self.stdout, "wb") as out, open(self.stderr, "wb") as err:
                t0 = time.monotonic()
                self.popen = subprocess.Popen(self.argv, stdin=subprocess.DEVNULL, stdout=out, stderr=err, env=env)
            self.root = procs.proc(self.popen.pid)
            deadline = t0 + timeout
            while True:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise Failure(f"{self.name}: no window matching {title_regex!r} within {timeout:g} s")
                if self.popen.poll() is not None:
                    raise Failure(f"{self.name} exited with {self.popen.returncode} before its window showed\n"
                                  f"{_tail(self.stderr)}")
                ready, _, _ = select.select([fd], [], [], min(left, 0.1))
                if ready:
                    line = read_line(fd, 5, watch)
                    if line.startswith("seen "):
                        return float(line.split()[1]) - t0
                    raise Failure(f"mapwatch: {line!r}")
        finally:
            if watch.poll() is None:
                p = procs.proc(watch.pid)
                procs.stop([p] if p else [])
            watch.wait()
            watch.stdout.close()

    def pss(self) -> dict:
        """PSS of the program and every process below it, in KiB."""
        rows = []
        members = procs.tree(self.popen.pid)
        for p in members:
            kib = procs.memory_kib(p.pid)
            if kib is not None:
                rows.append({"pid": p.pid, "name": p.name, **kib})
        t0 = time.monotonic()
        own = procs.own_pss_kib([r["pid"] for r in rows])
        for r in rows:
            r["own_pss_kib"] = own.get(r["pid"]) if own else None
        return {"total_kib": sum(r["pss_kib"] for r in rows), "processes": rows,
                "own_total_kib": sum(own.values()) if own else None,
                "own_read_s": round(time.monotonic() - t0, 3),
                "others_mapping_webkit": procs.others_mapping("libwebkit2gtk-4.1.so", {p.pid for p in members})}

    def stop(self) -> None:
        if self.popen is None:
            return
        # Taken before the program goes: afterwards its helpers are no longer below it.
        procs.stop(procs.tree(self.popen.pid) or ([self.root] if self.root else []))
        try:
            self.popen.wait(5)
        except subprocess.TimeoutExpired:
            pass


def read_line(fd: int, timeout: float, child: subprocess.Popen) -> str:
    data = b""
    deadline = time.monotonic() + timeout
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0:
            raise Failure("timed out reading a helper's output")
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            continue
        chunk = os.read(fd, 1)
        if not chunk:
            raise Failure(f"helper exited ({child.poll()}) without a line")
        data += chunk
    return data.decode().strip()


def _tree_pss_kib(pid: int) -> int:
    return sum((procs.memory_kib(p.pid) or {}).get("pss_kib", 0) for p in procs.tree(pid))


def wait_until_steady(pid: int, step: float = 1.0, span: int = 3, growth: float = 0.01, most: float = 30) -> float:
    """Seconds waited until the tree's PSS grew by less than `growth` over `span` steps: the
    hidden pages load after the first one, and on a busy machine that takes a while."""
    t0 = time.monotonic()
    reads = [_tree_pss_kib(pid)]
    while time.monotonic() - t0 < most:
        time.sleep(step)
        reads.append(_tree_pss_kib(pid))
        if len(reads) > span and reads[-1] <= reads[-1 - span] * (1 + growth):
            break
    return time.monotonic() - t0


def launch_and_weigh(desktop: Desktop, argv: list[str], home: Path, name: str, title_regex: str,
                     mapwatch: Path, settle: float) -> dict:
    """One run: launch time, then the PSS of the tree at least `settle` seconds after the window
    showed, once it has stopped growing."""
    run = Run(desktop, argv, home, name)
    try:
        launch = run.start_timed(title_regex, mapwatch)
        time.sleep(settle)
        steady = wait_until_steady(run.popen.pid)
        if run.popen.poll() is not None:
            raise Failure(f"{name} exited with {run.popen.returncode} while settling\n{_tail(run.stderr)}")
        weight = run.pss()
        weight["settled_s"] = round(settle + steady, 1)
    finally:
        run.stop()
        # The next run starts on a quiet machine, not during this one's teardown.
        time.sleep(0.5)
    result = {"launch_s": launch, **weight, "exit_code": run.popen.returncode,
              "stdout": run.stdout.read_text(errors="replace")}
    if _tail(run.stderr):
        result["stderr_tail"] = _tail(run.stderr)
    return result


def weigh_after(desktop: Desktop, runs: list[tuple[list[str], Path, str, str]], mapwatch: Path,
                seconds: float) -> list[dict]:
    """Starts the programs one after another and weighs each `seconds` after its own start, all
    running together: a minute of idling each, in the time of one. Only the own-tree figure
    holds then, as the trees share the library pages they map."""
    started = []
    try:
        for argv, home, name, title in runs:
            run = Run(desktop, argv, home, name)
            started.append(run)
            t0 = time.monotonic()
            run.start_timed(title, mapwatch)
            run.t0 = t0
        out = []
        for run in started:
            time.sleep(max(0.0, run.t0 + seconds - time.monotonic()))
            if run.popen.poll() is not None:
                raise Failure(f"{run.name} exited with {run.popen.returncode} while idling\n{_tail(run.stderr)}")
            w = run.pss()
            w["after_s"] = round(time.monotonic() - run.t0, 1)
            out.append(w)
        return out
    finally:
        for run in started:
            run.stop()
        time.sleep(0.5)


# --- round trip -------------------------------------------------------------------------

# arguments: n, callback. Timed inside the page, so WebDriver's own cost stays out.
LOOP = """
const [n, done] = arguments;
(async () => {
  const call = () => %s;
  let v;
  const t0 = performance.now();
  for (let i = 0; i < n; i++) v = await call();
  const ms = performance.now() - t0;
  done({ok: true, n, total_ms: ms, value: v === undefined ? null : v});
})().catch((e) => done({ok: false, err: String((e && e.message) || e)}));
"""

PROGRAM_CALL = "window.__SHELL__.invoke('is_logged_in')"
BARE_CALL = "window.webkit.messageHandlers.bench.postMessage(0)"

PROGRAM_PAGE = """
const s = window.__SHELL__;
return !!(s && s.metadata && s.metadata.currentWindow && s.metadata.currentWindow.label === 'welcome');
"""
BARE_PAGE = """
return location.protocol === 'bare:' && !!(window.webkit && window.webkit.messageHandlers
  && window.webkit.messageHandlers.bench);
"""


TICKS = os.sysconf("SC_CLK_TCK")


def _free_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Session:
    """A program under WebKitWebDriver, switched to the window whose page passes `page_check`;
    round() runs one timed loop of awaited calls in that page."""

    def __init__(self, desktop: Desktop, argv: list[str], home: Path, name: str, browser_name: str,
                 page_check: str, call: str) -> None:
        self.desktop, self.argv, self.home, self.name = desktop, argv, home, name
        self.browser_name, self.page_check = browser_name, page_check
        self.script = LOOP % call
        self.pidfile = home / "program.pid"
        self.driver = None
        self._driver_proc: subprocess.Popen | None = None
        self._driver_log = None
        self._tree: list[procs.Proc] = []

    def start(self) -> "Session":
        try:
            self._start()
        except BaseException:
            self.stop()
            raise
        return self

    def _start(self) -> None:
        from selenium import webdriver
        from selenium.common.exceptions import WebDriverException
        from selenium.webdriver.remote.remote_connection import RemoteConnection
        from selenium.webdriver.webkitgtk.options import Options

        class W3COptions(Options):
            # Selenium's defaults add capabilities that are not W3C ones.
            @property
            def default_capabilities(self):
                return {"browserName": "MiniBrowser"}

        home, q = self.home, shlex.quote
        launcher = home / "launch.sh"
        # The driver starts this in place of the program: it notes the pid we must stop later.
        launcher.write_text("#!/bin/sh\n"
                            f"echo $$ > {q(str(self.pidfile))}\n"
                            f"exec {' '.join(q(a) for a in self.argv)} \"$@\" </dev/null "
                            f">{q(str(home / 'stdout.log'))} 2>{q(str(home / 'stderr.log'))}\n")
        launcher.chmod(0o755)
        port = _free_port()
        self._driver_log = open(home / "driver.log", "wb")
        self._driver_proc = subprocess.Popen([DRIVER, f"--port={port}", "--host=local"], stdin=subprocess.DEVNULL,
                                             stdout=self._driver_log, stderr=subprocess.STDOUT,
                                             env=self.desktop.env(home), cwd=home)
        deadline = time.monotonic() + 10
        while True:
            try:
                socket.create_connection(("127.0.0.1", port), 0.2).close()
                break
            except OSError:
                if self._driver_proc.poll() is not None or time.monotonic() > deadline:
                    raise Failure(f"WebKitWebDriver did not listen\n{_tail(home / 'driver.log')}")
                time.sleep(0.05)
        options = W3COptions()
        options.binary_location = str(launcher)
        options.set_capability("browserName", self.browser_name)
        RemoteConnection.set_timeout(120)
        try:
            self.driver = webdriver.Remote(command_executor=f"http://127.0.0.1:{port}", options=options)
        except WebDriverException as e:
            raise Failure(f"{self.name}: no automation session: {e.msg}\n{_tail(home / 'stderr.log')}") from None
        self.driver.set_script_timeout(300)
        self._note_tree()
        deadline = time.monotonic() + 30
        while not self._find_page():
            if time.monotonic() > deadline:
                raise Failure(f"{self.name}: no window with the page to measure")
            time.sleep(0.2)

    def _find_page(self) -> bool:
        from selenium.common.exceptions import WebDriverException
        for h in self.driver.window_handles:
            try:
                self.driver.switch_to.window(h)
                if self.driver.execute_script(self.page_check):
                    return True
            except WebDriverException:
                continue
        return False

    def _note_tree(self) -> None:
        try:
            self._tree = procs.tree(int(self.pidfile.read_text().strip())) or self._tree
        except (OSError, ValueError):
            pass

    def round(self, calls: int) -> dict:
        self._note_tree()
        before = {p.pid: (p.name, procs.cpu_ticks(p.pid)) for p in self._tree}
        r = self.driver.execute_async_script(self.script, calls)
        if not r.get("ok"):
            raise Failure(f"{self.name}: the page's call failed: {r.get('err')}")
        # Where the time went: each process's CPU per call over the round, WebDriver's share included.
        cpu = {}
        for pid, (name, start) in before.items():
            end = procs.cpu_ticks(pid)
            if start is not None and end is not None and end > start:
                cpu[f"{name}[{pid}]"] = round((end - start) / TICKS * 1e6 / r["n"])
        return {"n": r["n"], "total_ms": r["total_ms"], "ms_per_call": r["total_ms"] / r["n"], "value": r["value"],
                "cpu_us_per_call": cpu}

    def stop_drawing(self) -> None:
        """The page stays and runs its scripts, but no longer lays out or paints anything."""
        self.driver.execute_script("document.documentElement.style.display = 'none';")

    def stop(self) -> None:
        # Taken before the session ends: afterwards the web processes are no longer below it.
        self._note_tree()
        if self.driver is not None:
            # Bounded: a hung session must not hold the benchmark.
            t = threading.Thread(target=lambda: _quietly(self.driver.quit), daemon=True)
            t.start()
            t.join(10)
            self.driver = None
        procs.stop(self._tree)
        if self._driver_proc is not None:
            d = procs.proc(self._driver_proc.pid)
            procs.stop([d] if d else [])
            self._driver_proc.wait(5)
            self._driver_proc = None
        if self._driver_log:
            self._driver_log.close()
            self._driver_log = None


def roundtrip_webdriver(sessions: dict[str, Session], calls: int, rounds: int, settle: float) -> dict:
    """Rounds of `calls` sequential awaited calls in each session, taken in turn so that a change
    in the machine's load touches each alike; one unmeasured round each first."""
    # Let the other pages load first, as in the memory figure.
    time.sleep(settle)
    for s in sessions.values():
        # The first thousands of calls run slower (the JIT's tiers).
        s.round(calls)
    results: dict[str, dict] = {k: {"rounds": []} for k in sessions}
    for _ in range(rounds):
        for k, s in sessions.items():
            results[k]["rounds"].append(s.round(calls))
    # The same loop with neither page drawing: what the channel costs apart from what the page
    # draws meanwhile (welcome animates while it waits for the update server).
    for s in sessions.values():
        s.stop_drawing()
    time.sleep(1)
    for k in sessions:
        results[f"{k}_not_drawing"] = {"rounds": []}
    for _ in range(rounds):
        for k, s in sessions.items():
            results[f"{k}_not_drawing"]["rounds"].append(s.round(calls))
    return results


def _quietly(f) -> None:
    try:
        f()
    except Exception:
        pass


def roundtrip_self(desktop: Desktop, argv: list[str], home: Path, name: str, timeout: float = 120) -> dict:
    """The bare program's page runs the loop on its own and prints the result."""
    run = Run(desktop, argv, home, name)
    try:
        with open(run.stdout, "wb") as out, open(run.stderr, "wb") as err:
            run.popen = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                         env=desktop.env(home))
        run.root = procs.proc(run.popen.pid)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for line in run.stdout.read_text(errors="replace").splitlines():
                if line.startswith("=> roundtrip: "):
                    rounds = json.loads(line[len("=> roundtrip: "):])
                    return {"rounds": [{"n": r["n"], "total_ms": r["total_ms"],
                                        "ms_per_call": r["total_ms"] / r["n"], "value": r["value"]}
                                       for r in rounds]}
            if run.popen.poll() is not None:
                raise Failure(f"{name} exited with {run.popen.returncode}\n{_tail(run.stderr)}")
            time.sleep(0.1)
        raise Failure(f"{name}: no round-trip result within {timeout:g} s")
    finally:
        run.stop()
