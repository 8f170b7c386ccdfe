"""save_file and the native dialogs in the real program, driven as a user drives them: the GTK
save dialog takes a typed path and the file then holds the bytes; data that is not base64
creates nothing, is reported and shown; confirm() answers by the button pressed."""

from __future__ import annotations

import base64
import json
import os
import resource
import signal
import time

from harness import HarnessError, page

DATA = bytes(range(256)) * 3


def windows_named(app, title: str) -> set[str]:
    done = app.desktop.run("xdotool", "search", "--onlyvisible", "--name", f"^{title}$")
    return set(done.stdout.split())


def program_windows(app) -> set[str]:
    """The visible windows the program itself made; the window manager's frames are not."""
    done = app.desktop.run("xdotool", "search", "--onlyvisible", "--pid", str(app.pid))
    return set(done.stdout.split())


def shown_welcome(app) -> set[str]:
    """Welcome's window once it is mapped: a dialog is any other window of that title."""
    return {new_window(app, "Zarevo Didu")}


def new_window(app, title: str, known: set[str] = frozenset(), timeout: float = 20) -> str:
    """The id of a visible window titled `title` that is not among `known`, once it is mapped."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        fresh = windows_named(app, title) - set(known)
        if fresh:
            return fresh.pop()
        time.sleep(0.1)
    raise HarnessError(f"no new window titled {title!r} within {timeout:g} s\n{app.report()}")


def new_program_window(app, known: set[str], timeout: float = 20) -> str:
    """A window the program mapped that is not among `known`: the title of GTK's own dialogs
    may be empty, and a search by title also finds the window manager's frame pieces."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        fresh = program_windows(app) - set(known)
        if fresh:
            return fresh.pop()
        time.sleep(0.1)
    raise HarnessError(f"no new window of the program within {timeout:g} s\n{app.report()}")


def gone(app, window: str, timeout: float = 20) -> None:
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if window not in app.desktop.run("xdotool", "search", "--onlyvisible", "--name", ".").stdout.split():
            return
        time.sleep(0.1)
    raise HarnessError(f"window {window} is still shown after {timeout:g} s")


def press(app, window: str, *keys: str) -> None:
    app.desktop.run("xdotool", "windowactivate", "--sync", window)
    app.desktop.run("xdotool", "key", "--clearmodifiers", *keys)


def type_into(app, window: str, text: str) -> None:
    app.desktop.run("xdotool", "windowactivate", "--sync", window)
    app.desktop.run("xdotool", "type", "--clearmodifiers", "--delay", "10", text)


def wait_until(check, timeout: float = 20) -> None:
    """Polls `check` until it holds; the test's own assertion then says what was wrong."""
    deadline = time.monotonic() + timeout
    while not check() and time.monotonic() < deadline:
        time.sleep(0.1)


def open_save_dialog(app, data: str, filename: str = "../../notes.bin") -> str:
    """Calls save_file from the welcome page as the site does; the dialog's window id."""
    assert app.invoke("welcome", "save_file", {"filename": filename, "data": data}) == {"ok": True, "value": None}
    return new_window(app, "Save File")


def type_path(app, dialog: str, target) -> None:
    # The proposed name is selected in the name field: select all of it and type over it.
    press(app, dialog, "ctrl+a")
    type_into(app, dialog, str(target))


def test_the_file_holds_the_bytes_where_the_user_saved_it(app, tmp_path):
    target = tmp_path / "saved" / "out.bin"
    target.parent.mkdir()
    dialog = open_save_dialog(app, base64.b64encode(DATA).decode())
    app.screenshot("save-dialog")
    type_path(app, dialog, target)
    press(app, dialog, "Return")
    wait_until(target.exists)
    gone(app, dialog)
    assert target.read_bytes() == DATA
    assert list(target.parent.iterdir()) == [target], "a temporary file was left behind"


def test_saving_over_a_file_asks_first_and_keeps_its_mode(app, tmp_path):
    folder = tmp_path / "files"
    folder.mkdir()
    target = folder / "kept.txt"
    target.write_text("old")
    os.chmod(target, 0o640)
    dialog = open_save_dialog(app, base64.b64encode(b"new").decode(), "kept.txt")
    shown = windows_named(app, ".*")
    type_path(app, dialog, target)
    # The name matches a file: GTK lists it under the field first, then Enter goes on.
    completion = new_window(app, ".*", known=shown)
    press(app, dialog, "Return")
    question = new_program_window(app, known=shown | {completion})
    app.screenshot("overwrite-question")
    assert target.read_text() == "old"
    press(app, question, "alt+r")
    gone(app, dialog)
    wait_until(lambda: target.read_text() == "new")
    assert target.read_text() == "new"
    assert (target.stat().st_mode & 0o777) == 0o640
    assert list(folder.iterdir()) == [target], "a temporary file was left behind"


SAVE_ZEROS = """
const [length, filename, done] = arguments;
window.__SHELL__.invoke('save_file', {filename, data: 'A'.repeat(length)}).then(() => done(true), (e) => done(String(e)));
"""


def test_a_save_killed_mid_way_leaves_nothing_once_the_program_starts_again(desktop, standins, launch,
                                                                            program_path, tmp_path):
    app = launch(program_path, record_exit=True)
    # The system ends the program in the middle of the write: no file of its own may grow past
    # 2 MiB (its web processes, started already, keep their limits).
    resource.prlimit(app.pid, resource.RLIMIT_CORE, (0, 0))
    resource.prlimit(app.pid, resource.RLIMIT_FSIZE, (2 << 20, 2 << 20))
    folder = tmp_path / "files"
    folder.mkdir()
    # 4 MiB of "A" is the base64 of 3 MiB of zero bytes, made in the page rather than sent to it.
    assert app.run_async("welcome", SAVE_ZEROS, 4 << 20, "big.bin") is True
    dialog = new_window(app, "Save File")
    type_path(app, dialog, folder / "big.bin")
    press(app, dialog, "Return")
    assert app.exit_status(30) == 128 + signal.SIGXFSZ
    assert len(list(folder.iterdir())) == 1  # the half-written temporary

    launch(program_path)
    assert list(folder.iterdir()) == []


def test_bad_base64_creates_no_file_and_is_reported_and_shown(app, standins, tmp_path):
    folder = tmp_path / "files"
    folder.mkdir()
    welcome = shown_welcome(app)
    dialog = open_save_dialog(app, "aGVs\nbG8=")
    type_path(app, dialog, folder / "never.txt")
    press(app, dialog, "Return")
    report = standins.update.log.wait_for(
        lambda e: e["path"] == "/sentry" and "Failed to decode base64" in e["body"], 20)
    assert "[save_file] Failed to decode base64: invalid symbol byte 0x0A at offset 4" in report["body"]
    error = new_window(app, "Zarevo Didu", known=welcome)
    app.screenshot("save-error")
    assert list(folder.iterdir()) == []
    press(app, error, "Return")
    gone(app, error)


def test_confirm_answers_by_the_button_pressed_and_alert_does_not_wait(app):
    welcome = shown_welcome(app)
    # Enter presses OK, which has the focus; Alt+C the Cancel button; Escape closes the dialog.
    for keys, expected in [("Return", True), ("alt+c", False), ("Escape", False)]:
        started = app.run_js("welcome", """
            window.__answer = 'pending';
            const asked = window.confirm('Delete the history?');
            asked.then((ok) => { window.__answer = ok; });
            return asked instanceof Promise;
        """)
        assert started is True
        dialog = new_window(app, "Zarevo Didu", known=welcome)
        if expected:
            app.screenshot("confirm")
        assert app.run_js("welcome", "return window.__answer") == "pending"
        press(app, dialog, keys)
        gone(app, dialog)
        wait_until(lambda: app.run_js("welcome", "return window.__answer") != "pending", 10)
        assert app.run_js("welcome", "return window.__answer") is expected, keys

    # alert() cannot hold the page either: it returns at once and the dialog stays until OK.
    assert app.run_js("welcome", "return window.alert('Saved.') === undefined") is True
    message = new_window(app, "Zarevo Didu", known=welcome)
    press(app, message, "Return")
    gone(app, message)


def test_a_large_call_goes_while_a_question_waits_for_its_answer(app):
    welcome = shown_welcome(app)
    app.run_js("welcome", """
        window.__answer = 'pending';
        window.confirm('Keep it?').then((ok) => { window.__answer = ok; });
    """)
    dialog = new_window(app, "Zarevo Didu", known=welcome)
    # More than the page may have waiting in all, sent while the question's call still waits.
    large = json.dumps({"cmd": "is_logged_in", "payload": {"pad": "A" * (4 << 20)}})
    assert app.run_async("welcome", page.POST, large) == {"ok": True, "text": "false"}
    assert app.run_js("welcome", "return window.__answer") == "pending"
    press(app, dialog, "Escape")
    gone(app, dialog)
    wait_until(lambda: app.run_js("welcome", "return window.__answer") is False, 10)
