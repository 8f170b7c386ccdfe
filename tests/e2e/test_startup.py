"""Start-up as a person sees it: the lines on the console and the welcome window on screen."""

import re

from harness import wait_until


def test_start_up_prints_version_and_theme_and_shows_the_welcome_window(app, settings):
    # The test build talks to the stand-ins and nothing else.
    app.wait_for_output(rf"^=> web_server: {re.escape(settings.web_origin)}$")
    app.wait_for_output(rf"^=> update_server: {re.escape(settings.update_origin)}$")
    app.wait_for_output(r"^=> version: 1\.10\.0$")
    # No stored theme yet: the line ends after the colon.
    app.wait_for_output(r"^=> theme: $")
    app.window("welcome")
    # The native window, as the window manager has it: mapped, with the product's title.
    visible = wait_until(
        lambda: app.desktop.run("xdotool", "search", "--onlyvisible", "--name", "^Zarevo Didu$").stdout.split(),
        15, "a visible window titled 'Zarevo Didu'",
    )
    assert len(visible) == 1, visible
    app.screenshot("welcome")
    # Nothing GTK, GLib or WebKit would call a programming error on the way (the tray's menu
    # once asked for a parent of no widget).
    assert "CRITICAL **" not in app.errors()
