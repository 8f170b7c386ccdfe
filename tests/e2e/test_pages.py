"""The embedded pages in every declared window: each loads its route, themes from the store,
texts in the system's language. Screenshots of the pages on screen, light and dark, are kept in
tests/artifacts for a person to look at."""

from __future__ import annotations

import pytest

from harness import wait_until
from harness.store import write_store
from harness.windows import painted

# Declared windows and the page each shows.
WINDOWS = {
    "welcome": ("/welcome", "Welcome"),
    "info": ("/info", "Info"),
    "setting": ("/setting", "Setting"),
    "history": ("/update-history", "UpdateHistory"),
    "exit": ("/exit", "QuitAlert"),
    "auto-start-alert": ("/auto-start-alert", "AutoStartAlert"),
    "global-shortcut-auth": ("/shortcut-auth", "ShortCutAuth"),
    "account": ("/account", "Account"),
    "website-language": ("/website-language", "WebsiteLanguage"),
    "error": ("/error", "Error"),
    "screen-capture-auth": ("/capture-auth", "CaptureAuth"),
    "microphone-auth": ("/microphone-auth", "MicrophoneAuth"),
    "realtime-translator": ("/realtime-translator", "RealtimeTranslator"),
    "realtime-translator-language": ("/realtime-translator-language", "RealtimeTranslatorLanguage"),
    "realtime-translator-settings": ("/realtime-translator-settings", "RealtimeTranslatorSettings"),
}
# The subtitle windows keep their own look: nothing re-themes them.
NOT_THEMED = {"realtime-translator", "realtime-translator-language", "realtime-translator-settings"}

PAGE_STATE = """
    const root = document.getElementById('root');
    const page = root && root.querySelector('[data-page]');
    return {
        path: location.pathname,
        origin: location.origin,
        page: page ? page.dataset.page : null,
        theme: document.documentElement.getAttribute('color-theme'),
        dark: document.documentElement.classList.contains('dark'),
        lang: document.documentElement.lang,
    };
"""


def _state(app, label):
    return app.run_js(label, PAGE_STATE)


@pytest.mark.parametrize("stored", ["light", "dark"])
def test_every_window_shows_its_page_in_the_stored_theme(program_path, standins, launch, desktop, stored):
    write_store(desktop, {"theme": stored})
    app = launch(program_path)
    app.artifacts.mkdir(parents=True, exist_ok=True)
    for label, (path, page) in WINDOWS.items():
        state = wait_until(lambda: (s := _state(app, label))["page"] and s, 20, f"the page of {label}")
        assert state["origin"] == "didu://localhost", label
        assert (state["path"], state["page"]) == (path, page), label
        if label not in NOT_THEMED:
            wait_until(lambda: _state(app, label)["theme"] == stored, 15, f"{label} to be {stored}")
            assert _state(app, label)["dark"] == (stored == "dark"), label
    app.screenshot(f"welcome-{stored}")
    # A second page on screen: the update history opens over the desktop.
    assert app.invoke("welcome", "update_history_open")["ok"]
    wait_until(lambda: app.invoke("history", "plugin:window|is_visible")["value"], 10, "the history window")
    painted(app, "history")
    app.screenshot(f"welcome-and-history-{stored}")


def test_pages_speak_the_systems_language(program_path, standins, launch):
    app = launch(program_path, env={"LANGUAGE": "ja_JP.UTF-8"})
    wait_until(lambda: _state(app, "welcome")["lang"] == "ja", 15, "the welcome page to turn Japanese")
    wait_until(lambda: _state(app, "setting")["lang"] == "ja", 15, "the setting page to turn Japanese")


# Text measured in `family` and in the fallback family alone.
FONT_PROBE = """
const [family, text] = arguments;
const ctx = document.createElement('canvas').getContext('2d');
const width = (font) => { ctx.font = font; return ctx.measureText(text).width; };
return {named: width(`32px "${family}", monospace`), fallback: width('32px monospace')};
"""
SAMPLE = "Zarevo Didu 번역 AaBbWw"


def test_pages_get_their_font_from_the_font_lookup(program_path, standins, launch):
    """The shipped font reaches the pages' web process by family name, as an installed font
    would, so the pages' local() source takes it instead of each page loading its own."""
    app = launch(program_path)
    for label in ("welcome", "setting"):
        wait_until(lambda: _state(app, label)["page"], 20, f"the page of {label}")
        probe = app.run_js(label, FONT_PROBE, "Pretendard Variable", SAMPLE)
        assert probe["named"] != probe["fallback"], (label, probe)
        # The probe itself tells a missing family from a present one.
        missing = app.run_js(label, FONT_PROBE, "No Such Family Anywhere", SAMPLE)
        assert missing["named"] == missing["fallback"], (label, missing)
    assert "load their own font" not in app.errors()


# When the document's navigation started and when it first drew content, on the wall clock in ms.
TIMES = """
const nav = performance.getEntriesByType('navigation')[0];
const paint = performance.getEntriesByName('first-contentful-paint')[0];
return {start: performance.timeOrigin, loaded: nav && nav.loadEventEnd ? performance.timeOrigin + nav.loadEventEnd : null,
        painted: paint ? performance.timeOrigin + paint.startTime : null};
"""
# How long the hidden pages wait at most for welcome's first frame after its load.
PAINT_WAIT_MS = 3000


def test_the_hidden_windows_pages_wait_for_the_welcome_pages_first_frame(app):
    """They share welcome's web process, where their views alone held up its first frame."""
    welcome = wait_until(lambda: (t := app.run_js("welcome", TIMES))["painted"] and t["loaded"] and t, 20,
                         "welcome's first contentful paint")
    due = min(welcome["painted"], welcome["loaded"] + PAINT_WAIT_MS)
    for label in WINDOWS.keys() - {"welcome"}:
        wait_until(lambda: _state(app, label)["page"], 20, f"the page of {label}")
        started = app.run_js(label, TIMES)["start"]
        # timeOrigin is rounded to the millisecond in each process.
        assert started >= due - 1, (label, started - welcome["painted"], started - welcome["loaded"])
