"""The site's microphone question in the real program started without WebDriver (which would
answer getUserMedia itself): a test build's made-up capture devices, the question window on
screen, answered with its buttons or closed, and what the site is told."""

from __future__ import annotations

import json
import subprocess
import tempfile
from pathlib import Path

import pytest

from harness.procs import Child, wait_until
from harness.windows import TITLE

LINK = "zarevo-plus://app/microphone"


def store_file(desktop) -> Path:
    return desktop.data / "com.zarevo-plus" / "permissions" / "media-permissions.json"


def stored(desktop):
    file = store_file(desktop)
    return json.loads(file.read_text()) if file.exists() else None


@pytest.fixture
def start(desktop, standins, program_path, artifacts):
    """start() runs the program on the desktop with made-up devices and the site's microphone
    page in main; each run is stopped at teardown (and before the next one starts)."""
    standins.update.update_status = None  # the gate lets main be built and shown
    runs: list[Child] = []

    def run() -> Child:
        for old in runs:
            old.stop()
        work = Path(tempfile.mkdtemp(prefix="unwatched-", dir=desktop.root))
        child = Child("zarevo-didu", [str(program_path), "--mock-capture-devices", LINK],
                      log=work / "program.log", env=desktop.env(), cwd=work,
                      stdin=subprocess.DEVNULL)
        runs.append(child)
        return child

    yield run
    for child in runs:
        child.stop()


def questions(desktop) -> list[str]:
    """The product's dialog windows on screen."""
    found = desktop.run("xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}$").stdout.split()
    kinds = {w: desktop.run("xprop", "-id", w, "_NET_WM_WINDOW_TYPE").stdout for w in found}
    return [w for w, kind in kinds.items() if "_NET_WM_WINDOW_TYPE_DIALOG" in kind]


def the_question(desktop) -> str:
    found = wait_until(lambda: questions(desktop), 40, "the microphone question")
    assert len(found) == 1, found
    return found[0]


def answer(desktop, window: str, keys: list[str]) -> None:
    # "Allow" has the focus; "Don't allow" is the button before it.
    assert desktop.run("xdotool", "windowactivate", "--sync", window).returncode == 0
    for key in keys:
        assert desktop.run("xdotool", "key", "--clearmodifiers", key).returncode == 0
    wait_until(lambda: window not in questions(desktop), 10, "the question to close")


ALLOW = ["space"]
DONT_ALLOW = ["shift+Tab", "space"]


def reports(site, count: int) -> list[dict]:
    """What the site posted, once it has posted at least `count` outcomes."""
    def seen():
        return [json.loads(e["body"]) for e in site.log.entries("/microphone/report")]

    if count:
        wait_until(lambda: len(seen()) >= count, 40, f"{count} microphone reports")
    return seen()


def test_allow_is_asked_once_and_the_site_captures(desktop, standins, start, artifacts):
    standins.site.microphone_steps = ["ask", "ask"]
    start()
    window = the_question(desktop)
    desktop.screenshot(artifacts / "microphone-question.png")
    assert reports(standins.site, 0) == []  # nothing answered before the user did
    answer(desktop, window, ALLOW)
    # The second request would wait on a question of its own had one been asked.
    assert reports(standins.site, 2) == [{"step": "ask", "result": "granted"}] * 2
    wait_until(lambda: stored(desktop) == {standins.site.origin: {"microphone": "allowed"}}, 10, "the grant kept")


def test_dont_allow_refuses_and_is_kept_across_a_restart(desktop, standins, start):
    start()
    answer(desktop, the_question(desktop), DONT_ALLOW)
    assert reports(standins.site, 1) == [{"step": "ask", "result": "NotAllowedError"}]
    wait_until(lambda: stored(desktop) == {standins.site.origin: {"microphone": "denied"}}, 10, "the denial kept")

    start()
    assert reports(standins.site, 2)[1] == {"step": "ask", "result": "NotAllowedError"}
    assert questions(desktop) == []
    assert stored(desktop) == {standins.site.origin: {"microphone": "denied"}}


def test_a_closed_question_refuses_and_is_asked_again_at_the_next_start(desktop, standins, start):
    # Within one document WebKit itself refuses again what was refused, so the next question
    # comes with the next start.
    start()
    close_with_alt_f4_of(desktop, the_question(desktop))
    assert reports(standins.site, 1) == [{"step": "ask", "result": "NotAllowedError"}]
    assert stored(desktop) is None  # nothing remembered

    start()
    answer(desktop, the_question(desktop), ALLOW)
    assert reports(standins.site, 2)[1] == {"step": "ask", "result": "granted"}
    assert stored(desktop) == {standins.site.origin: {"microphone": "allowed"}}


def test_after_a_reset_the_site_is_asked_again(desktop, standins, start):
    file = store_file(desktop)
    file.parent.mkdir(parents=True, exist_ok=True)
    file.write_text(json.dumps({standins.site.origin: {"microphone": "allowed", "camera": "denied"}}))
    standins.site.microphone_steps = ["ask", "reset"]
    start()
    # The stored grant answered without a question; the reset took it, and only it, away.
    assert reports(standins.site, 2) == [{"step": "ask", "result": "granted"}, {"step": "reset", "result": "reset"}]
    assert questions(desktop) == []
    assert stored(desktop) == {standins.site.origin: {"camera": "denied"}}

    # WebKit keeps a grant for the document that had it, so the question comes with the next one.
    standins.site.microphone_steps = ["ask"]
    start()
    answer(desktop, the_question(desktop), DONT_ALLOW)
    assert reports(standins.site, 3)[2] == {"step": "ask", "result": "NotAllowedError"}
    wait_until(lambda: stored(desktop) == {standins.site.origin: {"microphone": "denied", "camera": "denied"}}, 10,
               "the new denial kept")


def close_with_alt_f4_of(desktop, window: str) -> None:
    # The window manager's close binding, as on any window.
    assert desktop.run("xdotool", "windowactivate", "--sync", window).returncode == 0
    assert desktop.run("xdotool", "key", "--clearmodifiers", "alt+F4").returncode == 0
    wait_until(lambda: window not in questions(desktop), 10, "the question to close")
