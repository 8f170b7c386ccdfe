"""A menu bar above a window's web view in the real program, driven from the keyboard as a user
would: its items reach the application's menu handler, its Edit entries run the page's
editing commands, and its shown shortcuts leave the keys to the page."""

from __future__ import annotations

import pytest

from harness import wait_until

# The shape of main's bar: two plain items, Home, Edit.
BAR = [
    {"id": "history_back", "text": "\u3008"},
    {"id": "history_forward", "text": "\u3009"},
    {"text": "Home", "items": [{"id": "setting", "text": "Settings"}, {"item": "Separator"},
                               {"id": "quit", "text": "Exit"}]},
    {"text": "Edit", "items": [{"item": "Cut", "text": "Cut"}, {"item": "Copy", "text": "Copy"},
                               {"item": "Paste", "text": "Paste"}, {"item": "SelectAll", "text": "Select all"}]},
]

FIELD = """
const field = document.createElement('input');
field.id = 'field';
field.value = arguments[0];
document.body.prepend(field);
window.__keys = [];
document.addEventListener('keydown', (e) => window.__keys.push((e.ctrlKey ? 'ctrl+' : '') + e.key.toLowerCase()));
field.focus();
"""


def window_id(app, title: str = "Zarevo Didu") -> str:
    found = wait_until(lambda: app.desktop.run("xdotool", "search", "--onlyvisible", "--name", f"^{title}$").stdout.split(),
                       20, f"a visible window titled {title!r}")
    return found[0]


def height_of(app, window: str) -> int:
    geometry = app.desktop.run("xdotool", "getwindowgeometry", "--shell", window).stdout
    return int(dict(line.split("=") for line in geometry.split())["HEIGHT"])


def keys(app, window: str, *names: str) -> None:
    app.desktop.run("xdotool", "windowactivate", "--sync", window)
    for name in names:
        app.desktop.run("xdotool", "key", "--clearmodifiers", "--delay", "60", name)


def clipboard(app) -> str:
    return app.desktop.run("xclip", "-o", "-selection", "clipboard").stdout


@pytest.fixture
def with_bar(app):
    welcome = window_id(app)
    before = height_of(app, welcome)
    made = app.invoke("welcome", "plugin:menu|new", {"items": BAR})
    assert made["ok"], made
    assert app.invoke("welcome", "plugin:menu|set_as_window_menu", {"rid": made["value"]}) == {"ok": True, "value": None}
    # The bar goes above the page, which keeps its size: the window grows by the bar.
    wait_until(lambda: height_of(app, welcome) > before, 10, "the window to grow by its menu bar")
    return welcome


def test_menu_bar_item_reaches_the_menu_handler(app, with_bar):
    app.screenshot("welcome-with-menu-bar")
    assert app.invoke("welcome", "plugin:window|is_visible", {"label": "setting"})["value"] is False
    # F10 selects the first item of the bar; right twice is Home, whose first entry is Settings.
    keys(app, with_bar, "F10", "Right", "Right", "Down")
    app.screenshot("home-menu-open")
    keys(app, with_bar, "Return")
    wait_until(lambda: app.invoke("welcome", "plugin:window|is_visible", {"label": "setting"})["value"], 10,
               "the settings window to show")


def test_shown_copy_shortcut_still_reaches_the_page(app, with_bar):
    app.run_js("welcome", FIELD, "typed by the user")
    assert clipboard(app) == ""  # a fresh desktop
    keys(app, with_bar, "ctrl+a", "ctrl+c")
    wait_until(lambda: clipboard(app) == "typed by the user", 10, "the page's copy")
    assert app.run_js("welcome", "return window.__keys") == ["ctrl+control", "ctrl+a", "ctrl+control", "ctrl+c"]


def test_edit_entries_select_and_copy_in_the_page(app, with_bar):
    app.run_js("welcome", FIELD, "chosen from the menu")
    assert clipboard(app) == ""  # a fresh desktop
    # Edit is the fourth item of the bar; Select all its fourth entry, Copy its second.
    keys(app, with_bar, "F10", "Right", "Right", "Right", "Down", "Down", "Down", "Down")
    app.screenshot("edit-menu-open")  # the entries show their shortcuts
    keys(app, with_bar, "Return")
    keys(app, with_bar, "F10", "Right", "Right", "Right", "Down", "Down", "Return")
    wait_until(lambda: clipboard(app) == "chosen from the menu", 10, "the menu's copy")
    assert app.run_js("welcome", "return window.__keys.filter(k => k.startsWith('ctrl+'))") == []
