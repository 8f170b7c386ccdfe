"""The real-time translator's subtitle window in the real program, driven by the site stand-in's
speech session in main: opening, hover, subtitles, settings, the language list and the way
back to main."""

from __future__ import annotations

import json
import re
import time
from pathlib import Path

from harness import HarnessError, wait_until
from harness.store import store_file
from harness.windows import painted, shown_windows, sign_in_and_show_main, visible

SUBTITLE = "realtime-translator"
SETTINGS = "realtime-translator-settings"
LIST = "realtime-translator-language"


def start_session(app, standins, **options) -> tuple[str, str]:
    """Main signed in and shown, then the site opens the subtitle window: (main's X window, the
    subtitle window's)."""
    main = sign_in_and_show_main(app, standins)
    wait_until(lambda: app.run_js("main", "return !!window.__session"), 15, "the site's session script")
    before = shown_windows(app)
    done = app.run_async("main", "const d = arguments[1]; window.__session.open(arguments[0]).then("
                                 "() => d('ok'), (e) => d(String(e)))", options)
    assert done == "ok", done
    wait_until(lambda: visible(app, SUBTITLE) and not visible(app, "main"), 15, "the subtitle window instead of main")
    fresh = wait_until(lambda: shown_windows(app) - before, 15, "the subtitle window's X window")
    assert len(fresh) == 1, fresh
    return main, fresh.pop()


def session(app, call: str):
    """Runs `window.__session.<call>` in main and waits for it."""
    return app.run_async("main", f"const d = arguments[0]; Promise.resolve(window.__session.{call}).then("
                                 "(v) => d(v === undefined ? null : v), (e) => d('failed: ' + e))")


def reports(standins, event: str) -> list:
    out = []
    for e in standins.site.log.entries(path="/session/report", method="POST"):
        body = json.loads(e["body"])
        if body["event"] == event:
            out.append(body["payload"])
    return out


def net_wm_state(app, window: str) -> str:
    done = app.desktop.run("xprop", "-id", window, "_NET_WM_STATE")
    assert done.returncode == 0, done.stderr
    return done.stdout


def controls_shown(app) -> bool:
    return app.run_js(SUBTITLE, "return document.querySelector('.realtime-translator').classList.contains('on')")


def click(app, label: str, selector: str) -> None:
    app.run_js(label, "document.querySelector(arguments[0]).click()", selector)


def geometry(app, window: str) -> tuple[int, int, int, int]:
    out = app.desktop.run("xdotool", "getwindowgeometry", "--shell", window).stdout
    v = dict(line.split("=", 1) for line in out.split())
    return int(v["X"]), int(v["Y"]), int(v["WIDTH"]), int(v["HEIGHT"])


def settled_geometry(app, window: str, changed, timeout: float, what: str) -> tuple[int, int, int, int]:
    """The window's geometry once `changed(g)` holds and it stays put: the window manager can
    still be working through a drag's motion after the button is up, so the first change seen
    may be a step on the way."""
    last = None

    def settled():
        nonlocal last
        g = geometry(app, window)
        done = changed(g) and g == last
        last = g
        return done and g

    return wait_until(settled, timeout, what, interval=0.25)


def test_a_session_shows_the_subtitle_window_and_closing_brings_main_back(app, standins, settings):
    main, subtitle = start_session(app, standins)

    # Main is unmapped, off the taskbar; the subtitle window is dark, on top, off the taskbar.
    assert main not in shown_windows(app)
    assert "IsUnMapped" in app.desktop.run("xwininfo", "-id", main).stdout
    assert app.run_js(SUBTITLE, "const r = document.documentElement;"
                                "return [r.getAttribute('color-theme'), r.classList.contains('dark')]") == ["dark", True]
    state = net_wm_state(app, subtitle)
    assert "_NET_WM_STATE_ABOVE" in state and "_NET_WM_STATE_SKIP_TASKBAR" in state, state
    # A visual with alpha, for the page's translucent panel.
    assert re.search(r"Depth: 32", app.desktop.run("xwininfo", "-id", subtitle).stdout)

    # The pointer leaves: the controls hide; it comes back: they show.
    app.desktop.run("xdotool", "mousemove", "1", "1")
    wait_until(lambda: not controls_shown(app), 10, "the controls to hide")
    x, y, w, h = geometry(app, subtitle)
    app.desktop.run("xdotool", "mousemove", str(x + w // 2), str(y + h // 2))
    wait_until(lambda: controls_shown(app), 10, "the controls to show")

    # The site's transcripts become subtitles.
    session(app, "recognized('Good morning', '좋은 아침', false)")
    session(app, "recognized('Good morning everyone', '여러분 좋은 아침입니다', true)")
    session(app, "recognized('How are you', '어떻게 지내세요', false)")
    session(app, "time('00:07')")
    session(app, "audio([10, 90, 160, 220, 40])")

    def lines():
        return app.run_js(SUBTITLE, "return [...document.querySelectorAll('.subtitle-item')]"
                                    ".map((i) => i.innerText.replace(/\\s+/g, ' ').trim())")

    wait_until(lambda: len(lines()) == 2, 10, "two subtitle lines")
    assert lines() == ["Good morning everyone 여러분 좋은 아침입니다", "How are you... 어떻게 지내세요..."]
    painted(app, SUBTITLE)
    app.screenshot("subtitle-window")

    # While it is open, main hears it is alive; the first time after 3 s.
    wait_until(lambda: True in reports(standins, "onAudioTranscriptHealthCheck"), 10, "a health check")

    # Its close button, while translating: main is sent to the recording page and comes back.
    click(app, SUBTITLE, ".header-right button.icon")
    wait_until(lambda: visible(app, "main") and not visible(app, SUBTITLE), 15, "main back")
    standins.site.log.wait_for(lambda e: e["path"] == "/voice/recording", 15)
    wait_until(lambda: "/voice/recording" in reports(standins, "onNavigateUrl"), 10, "the recording path")
    assert reports(standins, "onAudioTranscriptHealthCheck")[-1] is False
    assert wait_until(lambda: main in shown_windows(app), 10, "main's X window on screen")
    assert "_NET_WM_STATE_SKIP_TASKBAR" not in net_wm_state(app, main)


def test_closing_when_not_translating_also_gives_main_its_taskbar_entry(app, standins):
    main, _ = start_session(app, standins, status="stopped")
    wait_until(lambda: app.run_js(SUBTITLE, "return !!document.querySelector('.header-right button.icon')"), 10,
               "the controls")
    click(app, SUBTITLE, ".header-right button.icon")
    wait_until(lambda: main in shown_windows(app), 15, "main back")
    assert "_NET_WM_STATE_SKIP_TASKBAR" not in net_wm_state(app, main)
    assert "/voice/recording" not in reports(standins, "onNavigateUrl")
    wait_until(lambda: False in reports(standins, "onAudioTranscriptHealthCheck"), 10, "the false health check")


# The network notice's texts, and a script that lays one out in the widget's markup and answers
# [left, right, the window's width].
NETWORK_NOTICES = [json.loads(f.read_text(encoding="utf-8"))["error"]["ERROR_NETWORK"]
                   for f in sorted((Path(__file__).resolve().parents[2] / "src" / "langs").glob("*.json"))]
NOTICE_BOX = """
const toast = document.createElement('div');
toast.className = 'zw-toast zw-toast--top-right';
toast.innerHTML = '<svg class="zw-toast__icon" width="16" height="16"></svg><p class="zw-toast__text"></p>'
  + '<button type="button" class="zw-toast__close"><svg width="16" height="16"></svg></button>';
toast.querySelector('p').textContent = arguments[0];
document.body.append(toast);
const r = toast.getBoundingClientRect();
toast.remove();
return [r.left, r.right, innerWidth];
"""


def text_size(app) -> tuple[str, str]:
    return app.run_js(SUBTITLE, "const l = document.querySelector('.subtitle-list');"
                                "return [l.className, getComputedStyle(l).fontSize]")


def test_large_text_is_kept_and_read_back_and_the_panels_open_over_the_window(program_path, app, standins, launch,
                                                                            desktop):
    _, subtitle = start_session(app, standins)
    session(app, "recognized('A line to size', '크기를 볼 줄', true)")
    assert text_size(app) == ["subtitle-list text-size-md", "16px"]

    # The settings panel, centred over the subtitle window, dark, frameless.
    click(app, SUBTITLE, ".footer-right button.icon")
    wait_until(lambda: visible(app, SETTINGS), 10, "the settings panel")
    assert app.run_js(SETTINGS, "return document.documentElement.classList.contains('dark')")
    click(app, SETTINGS, ".content-item:nth-child(2)")
    wait_until(lambda: app.run_js(SETTINGS, "return document.querySelectorAll('.content-item').length") == 5, 10,
               "the text sizes")
    painted(app, SETTINGS)
    app.screenshot("settings-panel")
    # The network notice in every language, as the widget lays it out, stays inside this narrow
    # panel: it wraps instead of running out of the window's left edge. (The real one shows only
    # while offline, and for 3 s.)
    for text in NETWORK_NOTICES:
        left, right, width = app.run_js(SETTINGS, NOTICE_BOX, text)
        assert 0 <= left and right <= width, (text, left, right, width)
    # Smallest, small, medium, large, largest: the fourth, whatever the language of the texts.
    app.run_js(SETTINGS, "document.querySelectorAll('.content-item')[3].click()")
    wait_until(lambda: text_size(app) == ["subtitle-list text-size-lg", "24px"], 10, "large subtitles")
    stored = wait_until(lambda: json.loads(store_file(desktop).read_text() or "{}").get("realtimeTranslatorTextSize"),
                        10, "the text size in the store")
    assert stored == "lg"

    # The language list, once paused: centred over the subtitle window, and a choice goes to the site.
    session(app, "status('paused')")
    wait_until(lambda: app.run_js(SUBTITLE, "const b = document.querySelector('.language-btn');"
                                            "return !!b && !b.disabled"), 10, "the language buttons")
    click(app, SUBTITLE, ".language-btn")
    wait_until(lambda: visible(app, LIST), 10, "the language list")
    wait_until(lambda: app.run_js(LIST, "return document.querySelectorAll('.language-item').length") == 4, 10,
               "the source languages")
    painted(app, LIST)
    app.screenshot("language-list")
    # English, Japanese, Korean first, then the rest.
    app.run_js(LIST, "document.querySelectorAll('.language-item')[1].click()")
    wait_until(lambda: not visible(app, LIST), 10, "the list to close")
    changed = wait_until(lambda: [c for c in reports(standins, "onAudioTranscriptCommand")
                                  if isinstance(c, dict) and c.get("command") == "changed-languages"], 10,
                         "the changed languages")
    assert changed[0]["options"]["sourceLanguage"] == "ja"

    # Another run reads the stored size back.
    app.stop()
    again = launch(program_path)
    start_session(again, standins)
    session(again, "recognized('Read back', '다시 읽기', true)")
    assert text_size(again) == ["subtitle-list text-size-lg", "24px"]


def drag_spot(app) -> tuple[int, int]:
    """A point of the subtitle page on a drag region's own surface (not on a control in it),
    clear of the window's resize edges."""
    spot = app.run_js(SUBTITLE, """
        for (const el of document.querySelectorAll('[data-drag-region]')) {
          const r = el.getBoundingClientRect();
          for (let y = Math.max(r.top, 16) + 1; y < Math.min(r.bottom, innerHeight - 16); y += 3)
            for (let x = Math.max(r.left, 16) + 1; x < Math.min(r.right, innerWidth - 16); x += 5)
              if (document.elementFromPoint(x, y) === el) return [Math.round(x), Math.round(y)];
        }
        return null;""")
    assert spot, "no bare drag region in the subtitle page"
    return spot[0], spot[1]


def test_the_subtitle_window_moves_by_its_bare_bars_and_the_page_hears_it(app, standins):
    _, subtitle = start_session(app, standins)
    app.listen(SUBTITLE, "window://moved")
    x, y, w, h = geometry(app, subtitle)
    app.desktop.run("xdotool", "mousemove", str(x + w // 2), str(y + h // 2))
    wait_until(lambda: controls_shown(app), 10, "the controls to show")
    sx, sy = drag_spot(app)
    # The move starts when the page's request has come through its channel and the window
    # manager has taken the pointer; on a loaded machine a press can be over before that, so a
    # drag that moved nothing is tried again.
    for _ in range(3):
        drag(app, (x + sx, y + sy), (x + sx + 100, y + sy + 50))
        try:
            wait_until(lambda: geometry(app, subtitle)[:2] != (x, y), 5, "the window to move")
            break
        except HarnessError:
            continue
    moved_to = settled_geometry(app, subtitle, lambda g: g[:2] != (x, y), 5, "the window to move")
    # It went with the pointer, and kept its size.
    assert abs(moved_to[0] - (x + 100)) <= 2 and abs(moved_to[1] - (y + 50)) <= 2, (x, y, moved_to)
    assert moved_to[2:] == (w, h)
    # The hover follows the window to its new place: away, then where only the moved window is.
    hover_follows(app, (moved_to[0] + w - 20, moved_to[1] + h - 10))
    moved = wait_until(lambda: app.events(SUBTITLE, "window://moved"), 10, "window://moved in the page")
    assert set(moved[-1]["payload"]) == {"x", "y"}
    wait_until(lambda: (app.events(SUBTITLE, "window://moved")[-1]["payload"]["x"],
                        app.events(SUBTITLE, "window://moved")[-1]["payload"]["y"]) == tuple(moved_to[:2]), 10,
               "the last place in the page")


def hover_follows(app, spot: tuple[int, int]) -> None:
    """The pointer goes away, then to `spot`: the controls hide, then show."""
    app.desktop.run("xdotool", "mousemove", "1", "1")
    wait_until(lambda: not controls_shown(app), 10, "the controls to hide")
    app.desktop.run("xdotool", "mousemove", str(spot[0]), str(spot[1]))
    wait_until(lambda: controls_shown(app), 10, f"the controls to show at {spot}")


def drag(app, start: tuple[int, int], end: tuple[int, int], steps: int = 6) -> None:
    """A press at `start`, the pointer led to `end` in steps, the release."""
    app.desktop.run("xdotool", "mousemove", str(start[0]), str(start[1]))
    app.desktop.run("xdotool", "mousedown", "1")
    # A page asks for the move over its channel, then the window manager takes the pointer:
    # the button is held until both have.
    time.sleep(2)
    for step in range(1, steps + 1):
        app.desktop.run("xdotool", "mousemove", str(start[0] + (end[0] - start[0]) * step // steps),
                        str(start[1] + (end[1] - start[1]) * step // steps))
        time.sleep(0.05)
    app.desktop.run("xdotool", "mouseup", "1")


def test_the_subtitle_window_resizes_by_its_corner_within_its_limits_while_its_controls_show(app, standins):
    _, subtitle = start_session(app, standins)
    x, y, w, h = geometry(app, subtitle)
    app.desktop.run("xdotool", "mousemove", str(x + w // 2), str(y + h // 2))
    wait_until(lambda: controls_shown(app), 10, "the controls to show")

    # The bottom-right corner, inside the window: it grows with the pointer.
    corner = (x + w - 3, y + h - 3)
    drag(app, corner, (corner[0] + 120, corner[1] + 60))
    grown = settled_geometry(app, subtitle, lambda g: g[2:] != (w, h), 10, "the window to grow")
    assert grown[:2] == (x, y), grown
    assert w < grown[2] <= 1200 and h < grown[3] <= 768, grown
    # The hover knows the new size: a spot the window took only now counts as over it.
    assert grown[2] > w + 50 and grown[3] > h + 30, grown
    hover_follows(app, (x + w + 40, y + h + 20))
    app.screenshot("subtitle-window-resized")

    # Pulled far in, it stops at its least size; pulled far out, at its largest.
    _, _, gw, gh = grown
    drag(app, (x + gw - 3, y + gh - 3), (x + 50, y + 40))
    small = settled_geometry(app, subtitle, lambda g: g[2:] != (gw, gh), 10, "the window to shrink")
    assert small[2:] == (560, 245), small
    drag(app, (x + 560 - 3, y + 245 - 3), (x + 1500, y + 1000))
    large = settled_geometry(app, subtitle, lambda g: g[2:] != (560, 245), 10, "the window to grow")
    assert large[2] <= 1200 and large[3] <= 768, large
