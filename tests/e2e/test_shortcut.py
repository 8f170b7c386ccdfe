"""The copy shortcut: left Control held, C pressed twice in another program's input, as
xdotool types it; the text that xclip holds goes to the site in main or in mini."""

from __future__ import annotations

import subprocess
import time
from contextlib import contextmanager

import pytest

from harness import wait_until

STORE = "zarevo-plus-store.bin"
PATH = "/?sl=auto&tl=auto&text="


SELECT = """
const [text] = arguments;
document.body.textContent = text;
window.getSelection().selectAllChildren(document.body);
"""


@contextmanager
def clipboard(app, text: str, label: str = "main"):
    """`text` is selected in the focused window's page, as a user would select it before the
    copy; the first Ctrl+C puts it on the clipboard, which xclip reads back afterwards."""
    app.run_js(label, SELECT, text)
    yield
    assert app.desktop.run("xclip", "-selection", "clipboard", "-o").stdout == text


@contextmanager
def held_by_xclip(app, text: str):
    """xclip owns the clipboard with `text` while the block runs (no window has the focus to
    copy anything itself)."""
    proc = subprocess.Popen(["xclip", "-selection", "clipboard", "-quiet"], stdin=subprocess.PIPE,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=app.desktop.env())
    try:
        proc.stdin.write(text.encode())
        proc.stdin.close()
        wait_until(lambda: app.desktop.run("xclip", "-selection", "clipboard", "-o").stdout == text, 10, "xclip")
        yield
    finally:
        proc.kill()
        proc.wait()


def copy_twice(app, gap: float = 0.1, control: str = "Control_L", c: str = "c") -> None:
    """`c` names the C key by what the first layout puts on it."""
    done = app.desktop.run("xdotool", "keydown", control, "keydown", c, "keyup", c, "sleep", str(gap),
                           "keydown", c, "keyup", c, "keyup", control)
    assert done.returncode == 0, done.stderr


def main_on_the_site(app, standins) -> None:
    # The page keeps the events it heard only while it is not replaced by the path it is sent.
    standins.site.follow_navigate = False
    ua = app.run_js("welcome", "return navigator.userAgent")
    assert app.invoke("welcome", "main_create", {"ua": ua})["ok"]
    standins.site.log.wait_for(lambda e: e["path"] == "/", 20)
    for event in ("onNavigateUrl", "onTextTranslationRequest", "onLogClick"):
        app.listen("main", event)


def payloads(app, label: str, event: str) -> list:
    return [e["payload"] for e in app.events(label, event)]


def settled(app) -> None:
    """A fire would have reached the pages by the time a later round trip through main has."""
    app.run_async("main", "const done = arguments[0]; setTimeout(done, 300);")
    assert app.invoke("main", "is_logged_in")["ok"]


def test_main_on_screen_gets_the_encoded_text(app, standins):
    main_on_the_site(app, standins)
    assert app.invoke("welcome", "show_main")["ok"]
    wait_until(lambda: app.invoke("main", "plugin:window|is_visible")["value"], 10, "main on screen")
    with clipboard(app, "a&b 한"):
        copy_twice(app)
        wait_until(lambda: payloads(app, "main", "onTextTranslationRequest"), 10, "the text in main")
    assert payloads(app, "main", "onTextTranslationRequest") == ["a%26b%20%ED%95%9C"]
    assert payloads(app, "main", "onNavigateUrl") == [PATH]
    assert {"zqj": "desktop", "area": "sho.text"} in payloads(app, "main", "onLogClick")
    # The site asks for the pending text once.
    assert app.invoke("main", "text_translation_ready")["ok"]
    assert app.invoke("main", "text_translation_ready")["ok"]
    assert payloads(app, "main", "onTextTranslationRequest") == ["a%26b%20%ED%95%9C"] * 2


@pytest.mark.parametrize("layouts, c", [("ru,us", "Cyrillic_es"), ("us,ru", "c")])
def test_the_c_key_counts_whichever_layout_comes_first(app, standins, layouts, c):
    # Switched while the program runs: the watcher follows the new keyboard map. With Russian
    # first, the C key gives Cyrillic_es, and it is still the key of the shortcut.
    done = app.desktop.run("setxkbmap", "-layout", layouts)
    assert done.returncode == 0, done.stderr
    main_on_the_site(app, standins)
    assert app.invoke("welcome", "show_main")["ok"]
    wait_until(lambda: app.invoke("main", "plugin:window|is_visible")["value"], 10, "main on screen")
    with clipboard(app, "привет"):
        copy_twice(app, c=c)
        wait_until(lambda: payloads(app, "main", "onTextTranslationRequest"), 10, "the text in main")
    assert payloads(app, "main", "onTextTranslationRequest") == ["%D0%BF%D1%80%D0%B8%D0%B2%D0%B5%D1%82"]


def test_main_hidden_and_signed_in_fills_mini(app, standins):
    main_on_the_site(app, standins)
    assert app.emit("main", "onLoginChanged", {"isLogin": True})["ok"]
    standins.site.log.wait_for(lambda e: e["path"] == "/mini", 20)
    app.listen("mini", "onTranslationReady")
    with held_by_xclip(app, "hello world"):
        copy_twice(app)
        wait_until(lambda: payloads(app, "mini", "onTranslationReady"), 10, "the text in mini")
    assert payloads(app, "mini", "onTranslationReady") == ["hello%20world"]
    assert app.invoke("mini", "plugin:window|is_visible")["value"] is True
    assert app.invoke("main", "plugin:window|is_visible")["value"] is False
    assert payloads(app, "main", "onTextTranslationRequest") == []


@pytest.mark.parametrize("gap, control", [(0.7, "Control_L"), (0.1, "Control_R")])
def test_too_slow_or_the_right_control_does_nothing(app, standins, gap, control):
    main_on_the_site(app, standins)
    assert app.invoke("welcome", "show_main")["ok"]
    with clipboard(app, "nothing"):
        copy_twice(app, gap, control)
        # The same keys done right afterwards fire, so the watcher was listening.
        copy_twice(app)
        wait_until(lambda: payloads(app, "main", "onTextTranslationRequest"), 10, "the control fire")
        settled(app)
    assert payloads(app, "main", "onTextTranslationRequest") == ["nothing"]


def test_the_store_switch_turns_it_off(app, standins):
    main_on_the_site(app, standins)
    assert app.invoke("welcome", "show_main")["ok"]
    for command, args in (
        ("plugin:store|load", {"path": STORE}),
        ("plugin:store|set", {"path": STORE, "key": "globalShortCut", "value": "disabled"}),
        ("plugin:store|save", {"path": STORE}),
    ):
        assert app.invoke("welcome", command, args)["ok"], command
    with clipboard(app, "off"):
        copy_twice(app)
        time.sleep(1)
        settled(app)
        assert payloads(app, "main", "onTextTranslationRequest") == []
        assert payloads(app, "main", "onLogClick") == []
        assert app.invoke("welcome", "plugin:store|set",
                          {"path": STORE, "key": "globalShortCut", "value": "on"})["ok"]
        assert app.invoke("welcome", "plugin:store|save", {"path": STORE})["ok"]
        copy_twice(app)
        wait_until(lambda: payloads(app, "main", "onTextTranslationRequest"), 10, "the fire once on")
    assert payloads(app, "main", "onTextTranslationRequest") == ["off"]
