"""The system's colour scheme and language as the real program reads them."""

from __future__ import annotations

import time

from harness import wait_until
from harness.store import write_store


def _keyfile(desktop, scheme: str) -> None:
    # GLib's keyfile settings backend: what `gsettings set` writes, without a dconf daemon.
    path = desktop.config / "glib-2.0" / "settings" / "keyfile"
    path.parent.mkdir(parents=True, exist_ok=True)
    tmp = path.with_suffix(".tmp")
    tmp.write_text(f"[org/gnome/desktop/interface]\ncolor-scheme='{scheme}'\n")
    tmp.replace(path)


def _page_theme(app, label: str) -> str | None:
    return app.run_js(label, "return document.documentElement.getAttribute('color-theme')")


HANDING_OVER = ("welcome", "info", "setting", "history", "exit", "auto-start-alert", "global-shortcut-auth", "account",
                "website-language", "error", "screen-capture-auth", "microphone-auth")


def _wait_for_hand_overs(app) -> None:
    for label in HANDING_OVER:
        wait_until(lambda: app.run_js(label, "return document.documentElement.dataset.themeHandedOver === 'true'"),
                   20, f"the theme hand-over of {label}")


def test_pages_follow_the_desktops_colour_scheme(program_path, standins, launch, desktop):
    _keyfile(desktop, "prefer-dark")
    app = launch(program_path, env={"GSETTINGS_BACKEND": "keyfile"})
    app.window("welcome")
    assert app.invoke("welcome", "plugin:window|theme") == {"ok": True, "value": "dark"}
    wait_until(lambda: _page_theme(app, "welcome") == "dark", 15, "the welcome page to turn dark")
    app.screenshot("welcome-dark")
    # A page's hand-over sends the theme it read from its window: one still loading when the
    # desktop changes would send the old one after the change.
    _wait_for_hand_overs(app)

    _keyfile(desktop, "prefer-light")
    wait_until(lambda: _page_theme(app, "welcome") == "light", 15, "the welcome page to follow the desktop to light")
    assert app.invoke("welcome", "plugin:window|theme") == {"ok": True, "value": "light"}




def test_a_chosen_theme_stays_when_the_desktop_changes(program_path, standins, launch, desktop):
    write_store(desktop, {"theme": "light"})
    _keyfile(desktop, "prefer-light")
    app = launch(program_path, env={"GSETTINGS_BACKEND": "keyfile"})
    app.window("welcome")
    wait_until(lambda: _page_theme(app, "welcome") == "light", 15, "the welcome page to be light")
    # Each page's hand-over themes every window; info is left to the desktop after the last one.
    _wait_for_hand_overs(app)
    # A window left to follow the desktop shows when the change has been seen.
    assert app.invoke("welcome", "plugin:window|set_theme", {"label": "info", "value": None})["ok"]

    _keyfile(desktop, "prefer-dark")
    wait_until(lambda: app.invoke("welcome", "plugin:window|theme", {"label": "info"})["value"] == "dark", 15,
               "the program to see the desktop turn dark")
    time.sleep(1)  # the re-theme, were there one, is posted at once
    assert _page_theme(app, "welcome") == "light"
    assert app.invoke("welcome", "plugin:window|theme") == {"ok": True, "value": "light"}


def test_language_comes_from_the_first_language_entry(program_path, standins, launch):
    app = launch(program_path, env={"LANGUAGE": "zh_TW:en", "LANG": "ko_KR.UTF-8"})
    app.window("welcome")
    assert app.invoke("welcome", "get_app_i18n_code") == {"ok": True, "value": "zh-TW"}
    assert app.invoke("welcome", "plugin:os|locale") == {"ok": True, "value": "zh-TW"}
    # Handed to every page before its own scripts run, so that its first paint speaks it.
    assert app.run_js("welcome", "return window.__SHELL__.plugins.os") == {"family": "linux", "locale": "zh-TW"}
    wait_until(lambda: app.run_js("welcome", "return document.documentElement.lang") == "zh-TW", 15,
               "the welcome page in Traditional Chinese")
    app.wait_for_output(r"=> locale: zh-TW")
