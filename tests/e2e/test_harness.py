"""The harness itself, without the program: desktops come up and go away, the stand-ins sit on
the test build's ports, and WebKitGTK's own MiniBrowser proves the driver plumbing and helpers."""

import glob
import os
import signal
import urllib.request

import pytest

from harness import Desktop, HarnessError, Program, alive, page, png_size
from harness.procs import descendants

MINIBROWSER = next(iter(sorted(glob.glob("/usr/lib/*/webkit2gtk-4.1/MiniBrowser"))), None)
needs_minibrowser = pytest.mark.skipif(MINIBROWSER is None, reason="WebKitGTK's MiniBrowser is not installed")


class TestDesktop:
    def test_comes_up_with_x_bus_and_window_manager_and_goes_away(self, tmp_path):
        d = Desktop(tmp_path, size=(1280, 720)).start()
        try:
            assert d.run("xdotool", "getdisplaygeometry").stdout.split() == ["1280", "720"]
            bus = d.run("dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                        "/org/freedesktop/DBus", "org.freedesktop.DBus.GetId")
            assert bus.returncode == 0 and 'string "' in bus.stdout, bus.stderr
            assert d.bus_address == f"unix:path={d.runtime / 'bus'}" or d.bus_address.startswith(f"unix:path={d.runtime / 'bus'},")
            wm = d.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK")
            assert "window id #" in wm.stdout, wm.stdout + wm.stderr
            assert os.stat(d.runtime).st_mode & 0o777 == 0o700
            env = d.env()
            for key in ("HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"):
                assert env[key].startswith(str(tmp_path)), key
            # The runtime folder is short whatever the test's folder, so sockets fit in it.
            assert env["XDG_RUNTIME_DIR"] == str(d.runtime) and len(str(d.runtime)) < 32
            assert "PYTEST_CURRENT_TEST" not in env
            assert png_size(d.screenshot(tmp_path / "screen.png")) == (1280, 720)
            pids = [d.xvfb.pid, d.bus.pid, d.wm.pid]
            socket = f"/tmp/.X11-unix/X{d.display[1:]}"
            ours = os.stat(socket).st_ino
        finally:
            d.stop()
        # Its server, bus and window manager are gone, and its socket with them; a runner beside
        # this one may take the freed number at once, so a socket there now is another server's.
        assert [p for p in pids if alive(p)] == []
        assert not os.path.exists(socket) or os.stat(socket).st_ino != ours
        assert not d.runtime.exists()

    def test_two_desktops_take_different_displays(self, tmp_path):
        with Desktop(tmp_path / "a", window_manager=False) as a, Desktop(tmp_path / "b", window_manager=False) as b:
            assert a.display != b.display and a.bus_address != b.bus_address
            assert a.run("xdotool", "getdisplaygeometry").returncode == 0
            assert b.run("xdotool", "getdisplaygeometry").returncode == 0
            assert a.wm is None and "window id #" not in a.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK").stdout


def test_stand_ins_sit_on_the_test_build_ports(standins, settings):
    assert standins.site.origin == settings.web_origin
    assert standins.update.origin == settings.update_origin
    origins = {s.origin for s in (standins.site, standins.update, standins.frame, standins.foreign)}
    assert len(origins) == 4
    with urllib.request.urlopen(settings.web_origin + "/probe", timeout=5) as answer:
        assert answer.status == 200
    assert [e["path"] for e in standins.site.log.entries()] == ["/probe"]


def write_script(path, body):
    path.write_text("#!/bin/sh\n" + body)
    path.chmod(0o755)
    return path


@pytest.fixture
def fake_program(tmp_path):
    """MiniBrowser behind a script that prints as the program does and notes how it was run."""
    return write_script(
        tmp_path / "fake-program",
        f'echo "=> version: harness"\n'
        f'echo "to stderr" >&2\n'
        f'env > {tmp_path}/program.env\n'
        f'pwd > {tmp_path}/program.cwd\n'
        f'echo "$@" > {tmp_path}/program.args\n'
        f'exec {MINIBROWSER} "$@"\n',
    )


FAKE_SHELL = """
const label = arguments[0];
const handlers = {};
window.__SHELL__ = {
  metadata: {currentWindow: {label}},
  invoke: (c, a) => c === 'echo' ? Promise.resolve(a)
    : c === 'throw' ? Promise.reject(new Error('boom'))
    : Promise.reject('Command ' + c + ' not found'),
  event: {
    listen: (n, h) => { handlers[n] = h; return Promise.resolve(1); },
    emit: (n, p) => { if (handlers[n]) handlers[n]({event: n, payload: p}); return Promise.resolve(); },
  },
};
"""


@needs_minibrowser
class TestWithMiniBrowser:
    def test_session_gets_the_desktop_and_the_output_is_read(self, launch, standins, fake_program, desktop, tmp_path):
        p = launch(fake_program, browser_name="MiniBrowser")
        assert p.wait_for_output(r"^=> version: (\S+)$").group(1) == "harness"
        p.wait_for_output(r"^to stderr$", stream="stderr")
        env = dict(line.split("=", 1) for line in (tmp_path / "program.env").read_text().splitlines() if "=" in line)
        assert env["DISPLAY"] == desktop.display
        assert env["DBUS_SESSION_BUS_ADDRESS"] == desktop.bus_address
        assert env["XDG_RUNTIME_DIR"] == str(desktop.runtime) and env["HOME"] == str(desktop.home)
        assert "WEBKIT_INSPECTOR_SERVER" in env and "PYTEST_CURRENT_TEST" not in env
        assert (tmp_path / "program.cwd").read_text().strip() == str(p.work)
        assert "--automation" in (tmp_path / "program.args").read_text().split()

        p.driver.get(standins.site.url("/hello?x=1"))
        assert p.driver.title == "Stand-in site"
        assert p.driver.execute_script("return document.getElementById('path').textContent") == "/hello"
        request = standins.site.log.wait_for(lambda e: e["path"] == "/hello", timeout=5)
        assert "AppleWebKit" in request["headers"]["user-agent"]
        assert png_size(p.screenshot("minibrowser")) == desktop.size

    def test_window_invoke_and_event_helpers(self, launch, fake_program):
        p = launch(fake_program, browser_name="MiniBrowser")
        d = p.driver
        d.get("data:text/html,<title>a</title>")
        a = d.current_window_handle
        d.execute_script(FAKE_SHELL, "a")
        d.switch_to.new_window("window")
        b = d.current_window_handle
        d.get("data:text/html,<title>b</title>")
        d.execute_script(FAKE_SHELL, "b")

        assert p.window("a") == a and d.current_window_handle == a
        assert p.window("b") == b and d.current_window_handle == b
        assert p.invoke("a", "echo", {"x": [1, "y"]}) == {"ok": True, "value": {"x": [1, "y"]}}
        assert p.invoke("a", "echo") == {"ok": True, "value": {}}
        assert p.invoke("b", "nope") == {"ok": False, "err": "Command nope not found"}
        assert p.invoke("b", "throw") == {"ok": False, "err": "boom"}

        p.listen("a", "probe")
        assert p.events("a", "probe") == []
        assert p.emit("a", "probe", {"k": 1}) == {"ok": True}
        assert p.events("a", "probe") == [{"event": "probe", "payload": {"k": 1}}]

        with pytest.raises(HarnessError, match="no window labelled 'c'"):
            p.window("c", timeout=0.3)
        p.window("b")
        d.get("data:text/html,<title>plain</title>")  # a page without the shell object
        with pytest.raises(HarnessError, match="no window labelled 'b'"):
            p.window("b", timeout=0.3)
        d.switch_to.window(b)
        with pytest.raises(HarnessError, match="no window.__SHELL__.invoke"):
            p.invoke_here("echo")

    def test_channel_scripts_capture_replay_and_post(self, launch, fake_program, standins):
        p = launch(fake_program, browser_name="MiniBrowser")
        d = p.driver
        d.get(standins.foreign.url("/"))
        d.execute_script(FAKE_SHELL, "a")
        # A page script that sends its calls down a channel object, as the shell's does.
        d.execute_script("""
            window.__sent = [];
            window.__SHELL_IPC__ = {postMessage: (m) => { window.__sent.push(m); return Promise.resolve(null); }};
            window.__SHELL__.event.emit = (n, p) => window.__SHELL_IPC__.postMessage(
                JSON.stringify({cmd: 'plugin:event|emit', event: n, payload: p}));
        """)
        sent = '{"cmd":"plugin:event|emit","event":"probe","payload":"mark-1"}'
        captured = p.run_async("a", page.CAPTURE_EMIT, "probe", "mark-1")
        assert captured == {"ok": True, "seen": [{"via": "__SHELL_IPC__", "message": sent}]}

        missing = {"via": "webkit.messageHandlers.__SHELL_IPC__", "message": sent}
        replies = p.run_async("a", page.REPLAY, captured["seen"] + [missing], "mark-1", "mark-2")
        assert replies == [{"via": "__SHELL_IPC__", "outcome": "resolved", "value": None},
                           {"via": "webkit.messageHandlers.__SHELL_IPC__", "outcome": "absent"}]
        assert d.execute_script("return window.__sent") == [sent, sent.replace("mark-1", "mark-2")]

        posts = p.run_async("a", page.NO_CORS_POSTS, [standins.site.url("/sink"), "didu://localhost/x"], "body-1")
        assert posts[0] == {"url": standins.site.url("/sink"), "outcome": "answered", "type": "opaque"}
        assert posts[1]["outcome"] == "rejected"  # MiniBrowser serves no such scheme
        (sink,) = standins.site.log.entries(path="/sink", method="POST")
        assert sink["body"] == "body-1"

        # Inside the site's cross-origin frame, where nothing gave the page a channel.
        d.get(standins.site.url("/frame-test"))
        d.switch_to.frame(d.find_element("id", "frame"))
        assert d.execute_script("return location.origin") == standins.frame.origin
        assert d.execute_async_script(page.REPLAY, [missing, dict(missing, via="__SHELL_IPC__")], "a", "b") == [
            {"via": "webkit.messageHandlers.__SHELL_IPC__", "outcome": "absent"},
            {"via": "__SHELL_IPC__", "outcome": "absent"},
        ]
        d.switch_to.default_content()
        assert d.execute_script("return location.origin") == standins.site.origin

    def test_stop_ends_the_program_its_web_processes_and_the_driver(self, desktop, fake_program, artifacts):
        p = Program(desktop, fake_program, artifacts, browser_name="MiniBrowser").start()
        p.driver.get("data:text/html,<title>x</title>")
        started = [p.pid, p._driver_proc.pid, *descendants(p.pid)]
        assert len(started) >= 4, "MiniBrowser runs its pages in processes of their own"
        p.stop()
        assert [pid for pid in started if alive(pid)] == []
        assert not p.running()

    def test_record_exit_reads_how_the_program_ended(self, launch, fake_program):
        p = launch(fake_program, browser_name="MiniBrowser", record_exit=True)
        os.kill(p.pid, signal.SIGKILL)
        assert p.exit_status() == 128 + signal.SIGKILL
        assert not p.running()

    def test_a_program_that_dies_at_start_fails_the_start_with_its_output(self, launch, tmp_path):
        dies = write_script(tmp_path / "dies", 'echo "=> boom"\necho "bad flag" >&2\nexit 3\n')
        with pytest.raises(HarnessError, match="exited before its automation session started") as error:
            launch(dies, browser_name="MiniBrowser", timeout=30)
        assert "=> boom" in str(error.value) and "bad flag" in str(error.value)


def test_a_missing_program_is_named(desktop, tmp_path, artifacts):
    with pytest.raises(HarnessError, match=f"no program at {tmp_path}/nowhere"):
        Program(desktop, tmp_path / "nowhere", artifacts).start()
