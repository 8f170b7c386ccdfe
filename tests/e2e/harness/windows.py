"""The program's windows as a test watches them: shown or not, painted, and main signed in and
closed through the window manager."""

from __future__ import annotations

from .procs import HarnessError, wait_until
from .program import Program

TITLE = "Zarevo Didu"  # untitled declared windows carry the product name


def visible(app: Program, label: str) -> bool:
    # Asked from welcome: main may be on a page that has no command channel.
    reply = app.invoke("welcome", "plugin:window|is_visible", {"label": label})
    if reply["ok"]:
        return reply["value"] is True
    # Main may not exist yet: the gate builds it once the update server answers.
    if reply["err"] == f"window not found: {label}":
        return False
    raise HarnessError(f"is_visible for {label!r} failed: {reply}")


def painted(app: Program, label: str) -> None:
    """Returns once the page in `label` has been drawn with what it holds now."""
    app.run_async(label, "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(done));")


def shown_windows(app: Program) -> set[str]:
    """X windows on screen titled with the product name."""
    done = app.desktop.run("xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}$")
    return set(done.stdout.split())


def sign_in_and_show_main(app: Program, standins) -> str:
    """Main on the site stand-in with a signed-in user, on screen; gives main's X window."""
    ua = app.run_js("welcome", "return navigator.userAgent")
    assert app.invoke("welcome", "main_create", {"ua": ua})["ok"]
    standins.site.log.wait_for(lambda e: e["path"] == "/", 20)
    assert app.emit("main", "onLoginChanged", {"isLogin": True})["ok"]
    wait_until(lambda: app.invoke("welcome", "is_logged_in")["value"], 20, "the sign-in to count")
    before = shown_windows(app)
    assert app.invoke("welcome", "show_main")["ok"]
    wait_until(lambda: visible(app, "main"), 20, "main on screen")
    found = wait_until(lambda: shown_windows(app) - before, 20, "main's X window")
    assert len(found) == 1, found
    return found.pop()


def close_with_alt_f4(app: Program, window: str) -> None:
    # The window manager's own binding: it asks the window to close, as its title-bar button does.
    assert app.desktop.run("xdotool", "windowactivate", "--sync", window).returncode == 0
    assert app.desktop.run("xdotool", "key", "--clearmodifiers", "alt+F4").returncode == 0
