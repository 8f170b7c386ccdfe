"""Closing windows and ending the program as a user and the system do it: Alt+F4 through the
window manager, and signals to the program's pid."""

from __future__ import annotations

import os
import signal
import time

import pytest

from harness import HarnessError
from harness.store import STORE, write_store
from harness.windows import TITLE, close_with_alt_f4, shown_windows, sign_in_and_show_main, visible


def settle(check, timeout: float = 20):
    """Polls `check` until it gives something true, and gives that; the caller asserts."""
    deadline = time.monotonic() + timeout
    while True:
        value = check()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(0.1)


def one_new_window(app, known: set[str]) -> str:
    fresh = settle(lambda: shown_windows(app) - known)
    if len(fresh) != 1:
        raise HarnessError(f"expected one new window titled {TITLE!r}, got {fresh}\n{app.report()}")
    return fresh.pop()


@pytest.fixture
def recorded(program_path, standins, launch):
    """The program, started so that its exit status can be read."""
    return launch(program_path, record_exit=True)


def test_closing_a_declared_window_hides_it_and_keeps_its_page(app):
    app.window("welcome")
    welcome = settle(lambda: shown_windows(app))
    assert len(welcome) == 1, welcome
    assert app.invoke("welcome", "update_history_open") == {"ok": True, "value": None}
    history = one_new_window(app, welcome)
    app.run_js("history", "window.__kept = 'still here';")

    close_with_alt_f4(app, history)
    assert settle(lambda: history not in shown_windows(app)), f"history is still shown\n{app.report()}"
    app.screenshot("history-closed")
    # Hidden, not gone: the X window is there, unmapped, and the program goes on.
    info = app.desktop.run("xwininfo", "-id", history)
    assert info.returncode == 0 and "IsUnMapped" in info.stdout, info.stdout + info.stderr
    assert app.running()
    assert shown_windows(app) == welcome
    assert app.invoke("welcome", "is_logged_in") == {"ok": True, "value": False}

    # Opened again, it is the same page with its state.
    assert app.invoke("welcome", "update_history_open") == {"ok": True, "value": None}
    assert settle(lambda: history in shown_windows(app))
    assert app.run_js("history", "return window.__kept") == "still here"


def test_closing_welcome_ends_the_program_with_code_0(recorded):
    recorded.window("welcome")
    (welcome,) = settle(lambda: shown_windows(recorded))
    close_with_alt_f4(recorded, welcome)
    assert recorded.exit_status() == 0
    assert not recorded.running()


@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGINT, signal.SIGHUP], ids=lambda s: s.name)
def test_a_signal_ends_the_program_with_code_0_even_with_a_dialog_open(recorded, sig):
    recorded.window("welcome")
    (welcome,) = settle(lambda: shown_windows(recorded))
    assert recorded.invoke("welcome", "update_history_open") == {"ok": True, "value": None}
    one_new_window(recorded, {welcome})
    # A native question waiting for an answer must not hold a logout.
    asked = recorded.run_js("welcome", "return window.confirm('Delete the history?') instanceof Promise")
    assert asked is True
    settle(lambda: len(shown_windows(recorded)) == 3)
    assert len(shown_windows(recorded)) == 3, shown_windows(recorded)

    os.kill(recorded.pid, sig)
    assert recorded.exit_status() == 0
    assert not recorded.running()


@pytest.mark.parametrize("quit_type", ["background", "answer", "terminate"])
def test_closing_main_when_signed_in_follows_the_stored_quit_choice(program_path, standins, launch, desktop,
                                                                    quit_type):
    write_store(desktop, {"quitType": quit_type})
    app = launch(program_path)
    main = sign_in_and_show_main(app, standins)

    close_with_alt_f4(app, main)
    if quit_type == "background":
        # Keeps running in the background: main goes, nothing asks.
        assert settle(lambda: not visible(app, "main")), app.report()
        assert not visible(app, "exit")
    elif quit_type == "answer":
        assert settle(lambda: visible(app, "exit")), app.report()
        assert not visible(app, "welcome")
    else:
        # Start at logon is off (a fresh autostart folder): the one-time prompt comes first.
        assert settle(lambda: visible(app, "auto-start-alert")), app.report()
        stored = app.invoke("welcome", "plugin:store|get", {"path": STORE, "key": "skipAutostartAlert"})
        assert stored["ok"] and stored["value"][0] and stored["value"][1], stored
    time.sleep(0.5)
    assert app.running()


def test_closing_main_when_signed_out_ends_the_program(recorded, standins):
    ua = recorded.run_js("welcome", "return navigator.userAgent")
    assert recorded.invoke("welcome", "main_create", {"ua": ua})["ok"]
    standins.site.log.wait_for(lambda e: e["path"] == "/", 20)
    before = shown_windows(recorded)
    assert recorded.invoke("welcome", "show_main")["ok"]
    found = settle(lambda: shown_windows(recorded) - before)
    assert len(found) == 1, found
    close_with_alt_f4(recorded, found.pop())
    assert recorded.exit_status() == 0
