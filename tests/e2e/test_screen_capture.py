"""A screen capture in the real program, as a user makes it: started from the site in main or
from the tray, an overlay over a still picture of the screen, an xdotool drag, the site's
options in the confirmation dialog, and the picture with the languages back in main."""

from __future__ import annotations

import base64
import io
import subprocess
import sys
import time

import pytest
from PIL import Image

from harness import HarnessError
from harness.procs import wait_until
from harness.store import write_store
from harness.tray import StatusNotifierWatcher
from harness.windows import painted, sign_in_and_show_main, visible

WIDTH, HEIGHT = 1920, 1080
BAND = 240  # eight vertical bands, each a colour of its own, darker in the lower half
COLOURS = [(230, 25, 75), (60, 180, 75), (255, 225, 25), (0, 130, 200),
           (245, 130, 48), (145, 30, 180), (70, 240, 240), (240, 50, 230)]
OPTIONS = {
    "languages": {"source": "ko", "target": "en"},
    "supported_language_set": {"ko": ["en", "ja"], "en": ["ko", "ja"]},
    "supported_languages": ["ko", "en"],
}


def colour_at(x: int, y: int) -> tuple[int, int, int]:
    r, g, b = COLOURS[x // BAND]
    return (r, g, b) if y < HEIGHT // 2 else (r // 2, g // 2, b // 2)


# A desktop-type window (below every other) showing the picture over the whole screen.
SHOW_PATTERN = """
import sys
import gi
gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk
w = Gtk.Window(title="capture-pattern")
w.set_decorated(False)
w.set_type_hint(Gdk.WindowTypeHint.DESKTOP)
w.move(0, 0)
w.set_default_size(int(sys.argv[2]), int(sys.argv[3]))
w.add(Gtk.Image.new_from_file(sys.argv[1]))
w.connect("destroy", Gtk.main_quit)
w.show_all()
Gtk.main()
"""


def show_pattern(desktop, tmp_path, argv: list[str]):
    shower = subprocess.Popen([sys.executable, "-c", *argv], env=desktop.env(), stdout=subprocess.DEVNULL,
                              stderr=open(tmp_path / "pattern.log", "w"))
    wait_until(lambda: desktop.run("xdotool", "search", "--onlyvisible", "--name", "^capture-pattern$").stdout,
               20, "the pattern window")
    return shower


@pytest.fixture
def pattern(desktop, tmp_path):
    """The known pattern on the whole screen, drawn by a test window beneath the program's."""
    image = Image.new("RGB", (WIDTH, HEIGHT))
    for i, (r, g, b) in enumerate(COLOURS):
        image.paste((r, g, b), (i * BAND, 0, (i + 1) * BAND, HEIGHT // 2))
        image.paste((r // 2, g // 2, b // 2), (i * BAND, HEIGHT // 2, (i + 1) * BAND, HEIGHT))
    path = tmp_path / "pattern.png"
    image.save(path)
    shower = show_pattern(desktop, tmp_path, [SHOW_PATTERN, str(path), str(WIDTH), str(HEIGHT)])
    try:
        yield
    finally:
        shower.terminate()
        shower.wait(10)


# The same bands, drawn by a plain X window (Xlib through ctypes) that has no background, so
# the server leaves whatever covered it in place, and that redraws only a while after each
# exposure: a slow program beneath main.
SLOW_PATTERN = """
import ctypes, ctypes.util, sys, time
x = ctypes.CDLL(ctypes.util.find_library("X11"))
x.XOpenDisplay.restype = x.XCreateGC.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XDefaultRootWindow.restype = x.XCreateSimpleWindow.restype = x.XInternAtom.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
x.XSetWindowBackgroundPixmap.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                              ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
x.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XCreateGC.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_void_p]
x.XSetForeground.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_ulong]
x.XFillRectangle.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                             ctypes.c_uint, ctypes.c_uint]
x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
width, height, band, delay = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
colours = [tuple(int(c) for c in rgb.split(",")) for rgb in sys.argv[5:]]
d = x.XOpenDisplay(None)
w = x.XCreateSimpleWindow(d, x.XDefaultRootWindow(d), 0, 0, width, height, 0, 0, 0)
x.XSetWindowBackgroundPixmap(d, w, 0)  # None: an exposure is left as it was
desktop = (ctypes.c_ulong * 1)(x.XInternAtom(d, b"_NET_WM_WINDOW_TYPE_DESKTOP", 0))
x.XChangeProperty(d, w, x.XInternAtom(d, b"_NET_WM_WINDOW_TYPE", 0), 4, 32, 0, desktop, 1)
x.XStoreName(d, w, b"capture-pattern")
x.XSelectInput(d, w, 1 << 15)  # exposures
x.XMapWindow(d, w)
gc = x.XCreateGC(d, w, 0, None)
event = (ctypes.c_long * 24)()
while True:
    x.XNextEvent(d, event)
    if ctypes.c_int.from_buffer(event).value != 12:  # Expose
        continue
    time.sleep(delay)
    for i, (r, g, b) in enumerate(colours):
        for half, k in ((0, 1), (1, 2)):
            x.XSetForeground(d, gc, (r // k) << 16 | (g // k) << 8 | (b // k))
            x.XFillRectangle(d, w, gc, i * band, half * height // 2, band, height - height // 2)
    x.XFlush(d)
"""


@pytest.fixture
def slow_pattern(desktop, tmp_path):
    """The known pattern on the whole screen, redrawn 100 ms after each exposure."""
    colours = [",".join(map(str, c)) for c in COLOURS]
    shower = show_pattern(desktop, tmp_path, [SLOW_PATTERN, str(WIDTH), str(HEIGHT), str(BAND), "0.1", *colours])
    try:
        yield
    finally:
        shower.terminate()
        shower.wait(10)


@pytest.fixture(params=["light"])
def theme(request, desktop):
    """The theme the user chose, in the store before the program starts."""
    write_store(desktop, {"theme": request.param})
    return request.param


@pytest.fixture
def main(theme, app, standins, pattern):
    sign_in_and_show_main(app, standins)
    for event in ("onRequestCaptureOption", "onScreenCaptured"):
        app.listen("main", event)
    return app


def overlay_up(app) -> None:
    app.window("capture-0", timeout=20)
    wait_until(lambda: visible(app, "capture-0") and not visible(app, "main"), 20, "the overlay instead of main")
    # The page has asked for its monitor and drawn its guide.
    wait_until(lambda: app.run_js("capture-0", "return !!document.querySelector('.capture__guide')"), 20,
               "the capture page")
    painted(app, "capture-0")
    time.sleep(1)
    # It covers the one monitor of the screen, from its corner.
    assert app.run_js("capture-0", "return [screenX, screenY, innerWidth, innerHeight]") == [0, 0, WIDTH, HEIGHT]


def drag(app, start: tuple[int, int], end: tuple[int, int], label: str = "capture-0") -> None:
    """Press, move in steps and release; the page coalesces moves per frame, so each step waits
    a little: the first move only shows the rectangle, the later ones size it."""
    run = app.desktop.run
    run("xdotool", "mousemove", str(start[0]), str(start[1]))
    run("xdotool", "mousedown", "1")
    for step in range(1, 9):
        x = start[0] + (end[0] - start[0]) * step // 8
        y = start[1] + (end[1] - start[1]) * step // 8
        run("xdotool", "mousemove", str(x), str(y))
        if step == 1:
            wait_until(lambda: app.run_js(label, "return !!document.querySelector('.rectangle-selection')"), 10,
                       "the selection rectangle")
        time.sleep(0.1)
    run("xdotool", "mouseup", "1")


def requests(app) -> list:
    return [e["payload"] for e in app.events("main", "onRequestCaptureOption")]


def decoded(url: str) -> Image.Image:
    prefix = "data:image/png;base64,"
    assert url.startswith(prefix)
    return Image.open(io.BytesIO(base64.b64decode(url[len(prefix):], validate=True)))


@pytest.mark.parametrize("theme", ["light", "dark"], indirect=True)
def test_a_drag_on_the_overlay_brings_the_picture_and_the_languages_to_main(main, theme):
    app = main
    assert app.invoke("main", "screen_capture_start") == {"ok": True, "value": None}
    overlay_up(app)
    app.screenshot(f"capture-overlay-{theme}")
    # Across three bands and the middle: 400 x 300 from (200, 400).
    drag(app, (200, 400), (600, 700))
    wait_until(lambda: requests(app), 20, "onRequestCaptureOption in main")
    [request] = requests(app)
    assert request["webview"] == "capture-0"
    picture = decoded(request["base64"])
    assert (picture.format, picture.mode, picture.size) == ("PNG", "RGBA", (400, 300))
    pixels = picture.load()
    for x in range(0, 400, 7):
        for y in range(0, 300, 7):
            # The overlay's own rectangle, guide and spinner are not in it: the still picture is.
            assert pixels[x, y] == (*colour_at(200 + x, 400 + y), 255), (x, y)
    assert not visible(app, "main")

    # The site answers with its options; the dialog shows them.
    payload = {"base64": request["base64"], "webview": request["webview"], **OPTIONS}
    assert app.invoke("main", "screen_capture_option_send", {"payload": payload})["ok"]
    wait_until(lambda: app.run_js("capture-0", "return !!document.querySelector('.capture-confirm__buttons')"), 20,
               "the confirmation dialog")
    painted(app, "capture-0")
    time.sleep(1)
    app.screenshot(f"capture-dialog-{theme}")
    text = app.run_js("capture-0", "return document.body.innerText")
    assert "Korean" in text or "한국어" in text, text
    ok = app.run_js("capture-0", """
        const b = document.querySelector('.capture-confirm__buttons button:last-child');
        if (!b) return null;
        const r = b.getBoundingClientRect();
        return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];""")
    assert ok, app.run_js("capture-0", "return document.body.innerHTML")
    app.desktop.run("xdotool", "mousemove", str(ok[0]), str(ok[1]), "click", "1")

    wait_until(lambda: app.events("main", "onScreenCaptured"), 20, "onScreenCaptured in main")
    assert [e["payload"] for e in app.events("main", "onScreenCaptured")] == [
        {"base64": request["base64"], "sourceLanguage": "ko", "targetLanguage": "en"}]
    wait_until(lambda: visible(app, "main"), 20, "main back")
    with pytest.raises(HarnessError):
        app.window("capture-0", timeout=2)


def test_a_small_drag_sends_nothing_and_escape_ends_the_capture(main):
    app = main
    assert app.invoke("main", "screen_capture_start")["ok"]
    overlay_up(app)
    drag(app, (300, 300), (310, 310))
    time.sleep(1.5)
    assert requests(app) == []
    app.desktop.run("xdotool", "key", "Escape")
    wait_until(lambda: visible(app, "main"), 20, "main back after Escape")
    with pytest.raises(HarnessError):
        app.window("capture-0", timeout=2)
    app.screenshot("capture-escaped")
    assert requests(app) == []


def test_captures_started_from_a_local_page_leave_the_pages_web_process_running(app):
    # The overlay's transparent page runs in the local pages' web process; drawn without the
    # compositor it brought that process down within a few captures asked for by welcome.
    for _ in range(4):
        assert app.invoke("welcome", "screen_capture_start")["ok"]
        overlay_up(app)
        app.desktop.run("xdotool", "key", "Escape")
        wait_until(lambda: not visible(app, "capture-0"), 20, "the overlay gone after Escape")
    assert "crashed" not in app.errors()
    assert app.run_js("welcome", "return document.readyState") == "complete"


def test_only_the_capture_page_may_send_a_selection(main):
    app = main
    assert app.invoke("main", "screen_capture_start")["ok"]
    overlay_up(app)
    args = {"webview": "capture-0", "area": [0, 0, 100, 100], "monitor": ""}
    reply = app.invoke("main", "screen_capture_area_selected", args)
    assert not reply["ok"]
    assert requests(app) == []
    assert visible(app, "capture-0")


def client_area(app, window: str) -> tuple[int, int, int, int]:
    """A window's inner rectangle on the screen, clipped to where the pointer reaches: left, top,
    right, bottom."""
    done = app.desktop.run("xdotool", "getwindowgeometry", "--shell", window)
    geometry = dict(line.split("=", 1) for line in done.stdout.split())
    x, y = int(geometry["X"]), int(geometry["Y"])
    return max(x, 0), max(y, 0), min(x + int(geometry["WIDTH"]), WIDTH - 1), min(y + int(geometry["HEIGHT"]), HEIGHT - 1)


def test_the_picture_taken_with_main_shown_has_none_of_main_in_it(theme, app, standins, slow_pattern, tmp_path):
    window = sign_in_and_show_main(app, standins)
    app.listen("main", "onRequestCaptureOption")
    painted(app, "main")
    left, top, right, bottom = client_area(app, window)
    assert right - left > 200 and bottom - top > 200, (left, top, right, bottom)
    samples = [(x, y) for x in range(left, right, 9) for y in range(top, bottom, 9)]
    # Main stands over the pattern: a picture read before the slow window beneath has redrawn
    # shows main's ghost.
    before = Image.open(app.desktop.screenshot(tmp_path / "main-shown.png")).convert("RGB").load()
    assert sum(before[x, y] != colour_at(x, y) for x, y in samples) > len(samples) // 2

    assert app.invoke("main", "screen_capture_start")["ok"]
    overlay_up(app)
    drag(app, (left, top), (right, bottom))
    wait_until(lambda: requests(app), 20, "onRequestCaptureOption in main")
    [request] = requests(app)
    picture = decoded(request["base64"])
    assert picture.size == (right - left, bottom - top)
    pixels = picture.convert("RGBA").load()
    ghost = [(x, y) for x, y in samples if pixels[x - left, y - top] != (*colour_at(x, y), 255)]
    assert not ghost, f"{len(ghost)} of {len(samples)} samples are not the pattern, first {ghost[:5]}"
    app.desktop.run("xdotool", "key", "Escape")
    wait_until(lambda: visible(app, "main"), 20, "main back after Escape")


@pytest.fixture
def watcher(desktop):
    w = StatusNotifierWatcher(desktop.bus_address).start()
    yield w
    w.stop()


def test_the_tray_item_starts_a_capture_and_escape_brings_main_back(watcher, program_path, standins, launch,
                                                                   pattern):
    app = launch(program_path, env={"LANGUAGE": "en"})
    item = watcher.wait_for_item()
    sign_in_and_show_main(app, standins)
    item.wait_for_status("Active")
    item.click("Capture and Translate Image")
    overlay_up(app)
    app.desktop.run("xdotool", "key", "Escape")
    wait_until(lambda: visible(app, "main"), 20, "main back after Escape")
    with pytest.raises(HarnessError):
        app.window("capture-0", timeout=2)
