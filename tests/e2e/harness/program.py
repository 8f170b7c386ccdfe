"""The program under WebKitWebDriver, on a Desktop: start, the window and command helpers, its
output, and a stop that leaves nothing running."""

from __future__ import annotations

import os
import re
import select
import shlex
import shutil
import socket
import tempfile
import termios
import threading
import time
from pathlib import Path

from selenium import webdriver
from selenium.common.exceptions import NoSuchWindowException, WebDriverException
from selenium.webdriver.remote.remote_connection import RemoteConnection
from selenium.webdriver.webkitgtk.options import Options

from . import page
from .desktop import Desktop
from .procs import Child, HarnessError, alive, copies_in, descendants, kill_tree, reap, wait_until

DRIVER = "/usr/bin/WebKitWebDriver"


def free_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class _Console:
    """A terminal for the program's stdout, as a console gives it: the program's C library then
    flushes each line, so a test sees a line as soon as it is printed."""

    def __init__(self, log: Path) -> None:
        self.master, self.slave = os.openpty()
        attrs = termios.tcgetattr(self.slave)
        attrs[1] &= ~termios.OPOST  # no "\r" before each "\n"
        termios.tcsetattr(self.slave, termios.TCSANOW, attrs)
        self.path = os.ttyname(self.slave)
        self.log = log
        self._text = []
        self._lock = threading.Lock()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._copy, name="program-stdout", daemon=True)
        self._thread.start()

    def _copy(self) -> None:
        with open(self.log, "ab") as out:
            while True:
                ready, _, _ = select.select([self.master], [], [], 0.05)
                if not ready:
                    if self._stop.is_set():
                        return
                    continue
                try:
                    chunk = os.read(self.master, 65536)
                except OSError:
                    return
                if not chunk:
                    return
                out.write(chunk)
                out.flush()
                with self._lock:
                    self._text.append(chunk.decode(errors="replace"))

    def text(self) -> str:
        with self._lock:
            return "".join(self._text)

    def close(self) -> None:
        self._stop.set()
        self._thread.join(5)
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass


class _Options(Options):
    # Selenium's defaults add capabilities that are not W3C ones ("platform", "version").
    @property
    def default_capabilities(self):
        return {"browserName": "MiniBrowser"}


class Program:
    """One run of the program (or, to prove the plumbing, any WebKitGTK browser) under
    WebKitWebDriver. `browser_name` must be the application name the program gives its
    automation session."""

    def __init__(
        self,
        desktop: Desktop,
        binary: str | os.PathLike,
        artifacts: Path,
        browser_name: str = "zarevo-didu",
        args: tuple[str, ...] = ("--automation",),
        env: dict[str, str] | None = None,
        command_timeout: float = 60,
        script_timeout: float = 10,
        record_exit: bool = False,
    ) -> None:
        self.desktop = desktop
        self.binary = Path(binary)
        self.artifacts = Path(artifacts)
        self.browser_name = browser_name
        self.args = tuple(args)
        self.extra_env = dict(env or {})
        self.command_timeout = command_timeout
        self.script_timeout = script_timeout
        # One folder per run: a test may start the program twice on one desktop.
        self.work = Path(tempfile.mkdtemp(prefix="program-", dir=desktop.root))
        self.stdout_log = self.work / "stdout.log"
        self.stderr_log = self.work / "stderr.log"
        self.driver_log = self.work / "driver.log"
        self._pidfile = self.work / "program.pid"
        # With record_exit the launcher stays as the program's parent to note how it ended.
        self.record_exit = record_exit
        self._exitfile = self.work / "program.exit"
        self.driver = None
        self._driver_proc: Child | None = None
        self._console: _Console | None = None
        self._handles: dict[str, str] = {}  # label -> window handle
        self._switch_error = "none yet"  # why the last switch to a labelled window did not hold
        self.pid: int | None = None
        self.stopped_pids: list[int] = []

    # Start and stop.
    def start(self, timeout: float = 60) -> "Program":
        if not self.binary.is_file() or not os.access(self.binary, os.X_OK):
            raise HarnessError(f"no program at {self.binary}")
        if not os.access(DRIVER, os.X_OK):
            raise HarnessError(f"no {DRIVER}: scripts/test installs webkit2gtk-driver")
        try:
            self._console = _Console(self.stdout_log)
            launcher = self._write_launcher()
            self._start_driver()
            self._start_session(launcher, timeout)
        except BaseException:
            self.stop()
            raise
        return self

    def _write_launcher(self) -> Path:
        # WebKitWebDriver starts this in place of the program: it notes the program's pid and
        # gives it the console for stdout and a file for stderr.
        q = shlex.quote
        launcher = self.work / "launch.sh"
        run = f"{q(str(self.binary))} \"$@\" </dev/null >{q(self._console.path)} 2>>{q(str(self.stderr_log))}"
        if not self.record_exit:
            launcher.write_text(f"#!/bin/sh\necho $$ > {q(str(self._pidfile))}\nexec {run}\n")
        else:
            # The program is the launcher's child: signals to the launcher are passed on, and a
            # wait cut short by one is repeated until the program has really ended.
            launcher.write_text(
                "#!/bin/sh\n"
                f"{run} &\n"
                "child=$!\n"
                f"echo $child > {q(str(self._pidfile))}\n"
                "trap 'kill -TERM $child 2>/dev/null' TERM INT HUP\n"
                "while :; do\n"
                "  wait $child\n"
                "  status=$?\n"
                "  kill -0 $child 2>/dev/null || break\n"
                "done\n"
                f"echo $status > {q(str(self._exitfile))}\n"
                "exit $status\n"
            )
        launcher.chmod(0o755)
        return launcher

    def _start_driver(self) -> None:
        port = free_port()
        # Its environment, and so the program's, is the desktop's; its folder holds no ".env".
        self._driver_proc = Child(
            "WebKitWebDriver", [DRIVER, f"--port={port}", "--host=local"],
            log=self.driver_log, env=self.desktop.env(**self.extra_env), cwd=self.work,
        )

        def listening():
            if not self._driver_proc.running():
                raise HarnessError(f"WebKitWebDriver exited: {self._driver_proc.log_text()}")
            try:
                socket.create_connection(("127.0.0.1", port), 0.2).close()
                return True
            except OSError:
                return False

        wait_until(listening, 10, "WebKitWebDriver to listen")
        self._driver_url = f"http://127.0.0.1:{port}"

    def _start_session(self, launcher: Path, timeout: float) -> None:
        options = _Options()
        options.binary_location = str(launcher)
        for arg in self.args:
            options.add_argument(arg)
        options.set_capability("browserName", self.browser_name)
        RemoteConnection.set_timeout(self.command_timeout)

        result: dict = {}

        def connect():
            try:
                result["driver"] = webdriver.Remote(command_executor=self._driver_url, options=options)
            except BaseException as error:  # handed to the waiting thread
                result["error"] = error

        thread = threading.Thread(target=connect, name="webdriver-session", daemon=True)
        thread.start()
        deadline = time.monotonic() + timeout
        while thread.is_alive():
            thread.join(0.05)
            pid = self._read_pid()
            if pid and not alive(pid) and thread.is_alive():
                raise HarnessError(f"the program exited before its automation session started\n{self.report()}")
            if not self._driver_proc.running():
                raise HarnessError(f"WebKitWebDriver exited while starting the session\n{self.report()}")
            if time.monotonic() > deadline:
                raise HarnessError(f"no automation session within {timeout:g} s\n{self.report()}")
        if "error" in result:
            raise HarnessError(f"the automation session failed: {result['error']}\n{self.report()}")
        self.driver = result["driver"]
        self.pid = self._read_pid()
        self.driver.set_script_timeout(self.script_timeout)
        self.driver.set_page_load_timeout(30)

    def _read_pid(self) -> int | None:
        try:
            return int(self._pidfile.read_text().strip())
        except (FileNotFoundError, ValueError):
            return None

    def exit_status(self, timeout: float = 20) -> int:
        """How the program ended (the shell's $?: 128 + n for signal n), waiting for it to end.
        Needs record_exit."""
        if not self.record_exit:
            raise HarnessError("exit_status needs a program started with record_exit=True")

        def ended():
            try:
                return self._exitfile.read_text().strip() or None
            except FileNotFoundError:
                return None

        try:
            return int(wait_until(ended, timeout, "the program to end"))
        except HarnessError as error:
            raise HarnessError(f"{error}\n{self.report()}") from None

    def running(self) -> bool:
        pid = self.pid or self._read_pid()
        return bool(pid and alive(pid))

    def restart(self, into: Path) -> dict[int, list[str]]:
        """Has the program restart itself; once this copy has ended, pid -> argv of the new copy
        (or copies) whose executable is `into` or lies in it."""
        old = self.pid
        try:
            self.invoke("welcome", "plugin:process|restart")
        except WebDriverException:
            pass  # the answer may not outlive the copy that sent it
        wait_until(lambda: not alive(old), 15, "the restarted copy to end")
        # The new copy is no child of the driver: it was started on its own, and became ours.
        return wait_until(lambda: copies_in(into), 15, "the new copy to start")

    def stop(self) -> None:
        pid = self.pid or self._read_pid()
        # Taken before the session ends: once the program is gone its web processes are no
        # longer found below it.
        tree = [pid, *descendants(pid)] if pid else []
        if self.driver:
            # Ending the session asks the program to close its windows; bounded, as a hung
            # program must not hold the test.
            quitter = threading.Thread(target=self._quit_quietly, daemon=True)
            quitter.start()
            quitter.join(10)
            self.driver = None
        pids: list[int] = []
        for p in tree:
            if alive(p):
                pids += kill_tree(p)
            reap(p)
        if self._driver_proc:
            pids += self._driver_proc.stop()
        if self._console:
            self._console.close()
            self._console = None
        self.stopped_pids = pids

    def _quit_quietly(self) -> None:
        try:
            self.driver.quit()
        except Exception:
            pass

    def report(self) -> str:
        """The program's output and the driver's log, for failure messages."""
        def tail(text: str, lines: int = 40) -> str:
            return "\n".join(text.splitlines()[-lines:]) or "(empty)"

        return (
            f"--- program stdout ---\n{tail(self.output())}\n"
            f"--- program stderr ---\n{tail(self.errors())}\n"
            f"--- WebKitWebDriver ---\n{tail(self._driver_proc.log_text() if self._driver_proc else '')}"
        )

    def save_logs(self, where: Path) -> None:
        where.mkdir(parents=True, exist_ok=True)
        for log in (self.stdout_log, self.stderr_log, self.driver_log):
            if log.exists():
                shutil.copy(log, where / f"{self.work.name}-{log.name}")

    # Output.
    def output(self) -> str:
        if self._console:
            return self._console.text()
        return self.stdout_log.read_text(errors="replace") if self.stdout_log.exists() else ""

    def errors(self) -> str:
        return self.stderr_log.read_text(errors="replace") if self.stderr_log.exists() else ""

    def wait_for_output(self, pattern: str, timeout: float = 10, stream: str = "stdout") -> re.Match:
        """The first line of stdout (or stderr) that matches `pattern`, waiting for it."""
        regex = re.compile(pattern, re.MULTILINE)
        read = self.output if stream == "stdout" else self.errors
        try:
            return wait_until(lambda: regex.search(read()), timeout, f"{stream} line matching {pattern!r}")
        except HarnessError as error:
            raise HarnessError(f"{error}\n{self.report()}") from None

    # Windows.
    def labels(self) -> dict[str, str | None]:
        """Window handle -> the label its page reports (None: no shell object in that page)."""
        found = {}
        for handle in self.driver.window_handles:
            try:
                self.driver.switch_to.window(handle)
                found[handle] = self.driver.execute_script(page.LABEL)
            except NoSuchWindowException:
                continue
            except WebDriverException:
                found[handle] = None
        for handle, label in found.items():
            if label:
                self._handles[label] = handle
        return found

    def window(self, label: str, timeout: float = 15) -> str:
        """Switches to the window labelled `label`, waiting until it exists; its handle."""
        deadline = time.monotonic() + timeout
        while True:
            handle = self._handles.get(label)
            if handle and self._switch_if(handle, label):
                return handle
            seen = self.labels()
            handle = self._handles.get(label)
            if handle and self._switch_if(handle, label):
                return handle
            self._handles.pop(label, None)
            if time.monotonic() >= deadline:
                raise HarnessError(f"no window labelled {label!r} within {timeout:g} s; windows: {seen}; "
                                   f"the last switch: {self._switch_error}")
            time.sleep(0.1)

    def _switch_if(self, handle: str, label: str) -> bool:
        try:
            self.driver.switch_to.window(handle)
            found = self.driver.execute_script(page.LABEL)
            self._switch_error = f"{handle} reported {found!r}"
            return found == label
        except WebDriverException as error:
            self._switch_error = f"{handle}: {error.msg or type(error).__name__}"
            return False

    def run_js(self, label: str, script: str, *args):
        self.window(label)
        return self.driver.execute_script(script, *args)

    def run_async(self, label: str, script: str, *args):
        """`script` gets a callback as its last argument and calls it with the result."""
        self.window(label)
        return self.driver.execute_async_script(script, *args)

    # Commands and events, in the current frame of the window `label`.
    def invoke(self, label: str, command: str, args: dict | None = None) -> dict:
        """{"ok": True, "value": ...} or {"ok": False, "err": "<rejection text>"}."""
        self.window(label)
        return self.invoke_here(command, args)

    def invoke_here(self, command: str, args: dict | None = None) -> dict:
        """As invoke(), in the window and frame the driver is in now."""
        answer = self.driver.execute_async_script(page.INVOKE, command, {} if args is None else args)
        if answer.get("missing"):
            raise HarnessError(f"no window.__SHELL__.invoke in {self.driver.current_url}")
        return answer

    def listen(self, label: str, event: str) -> None:
        """Records the event `event` in that window's page, for events() to read."""
        answer = self.run_async(label, page.LISTEN, event)
        if not answer.get("ok"):
            raise HarnessError(f"listening to {event!r} in {label!r} failed: {answer}")

    def events(self, label: str, event: str) -> list:
        return self.run_js(label, page.EVENTS, event)

    def emit(self, label: str, event: str, payload) -> dict:
        return self.run_async(label, page.EMIT, event, payload)

    # Screen.
    def screenshot(self, name: str) -> Path:
        return self.desktop.screenshot(self.artifacts / f"{name}.png")
