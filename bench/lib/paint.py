"""Window creation to a page's first contentful paint, read from the page's own paint timing
under WebKitWebDriver, with the window's creation seen on the X server."""

from __future__ import annotations

import subprocess
import time
from pathlib import Path

from . import measure, procs
from .desk import Desktop

# Paint entries count from the page's navigation start; timeOrigin is that start on the
# wall clock, in ms since the epoch.
PAINT = """
const fcp = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
if (!fcp) return null;
const nav = performance.getEntriesByType('navigation')[0];
return {time_origin_ms: performance.timeOrigin, fcp_ms: fcp.startTime, url: location.href,
        dom_content_loaded_ms: nav ? nav.domContentLoadedEventStart : null,
        load_ms: nav ? nav.loadEventStart : null};
"""

# The page as it stands, without its scripts: the static equivalent for the baseline.
SNAPSHOT = """
const root = document.documentElement.cloneNode(true);
root.querySelectorAll('script').forEach((s) => s.remove());
return '<!doctype html>\\n' + root.outerHTML;
"""


# In a hidden declared window, before it is asked to show: notes on the wall clock when two
# animation frames have run after the page turned visible, so it has been drawn on screen.
AWAIT_SHOW = """
if (document.visibilityState === 'visible') return 'visible while hidden';
window.__benchShownAt = null;
document.addEventListener('visibilitychange', () => requestAnimationFrame(() => requestAnimationFrame(() => {
  window.__benchShownAt = Date.now();
})), {once: true});
return 'hidden';
"""

# In the window that asks: the wall clock just before the command that shows the other one.
ASK_SHOW = """
const done = arguments[arguments.length - 1];
const t0 = Date.now();
window.__SHELL__.invoke(arguments[0], arguments[1]).then(() => done({t0}), (e) => done({error: String(e)}));
"""

# A declared window's page, loaded and drawn into its root, with the command channel.
PAGE_READY = """
const s = window.__SHELL__;
const label = s && s.metadata && s.metadata.currentWindow && s.metadata.currentWindow.label;
const root = document.getElementById('root');
return document.readyState === 'complete' && root && root.childElementCount > 0 ? label : null;
"""


def first_shows(session: "measure.Session", shows: dict[str, tuple[str, dict]], asker: str = "welcome",
                timeout: float = 60) -> dict:
    """Milliseconds from the command that shows each hidden window (asked from `asker`) to its
    page being drawn; each window once, in order, after its page has loaded (the program loads
    them all at start)."""
    driver, found = session.driver, {}
    wanted = {asker, *shows}
    deadline = time.monotonic() + timeout
    while wanted - set(found):
        for h in driver.window_handles:
            if h in found.values():
                continue
            driver.switch_to.window(h)
            label = driver.execute_script(PAGE_READY)
            if label in wanted:
                found[label] = h
        if wanted - set(found):
            if time.monotonic() > deadline:
                raise measure.Failure(f"no loaded page for {', '.join(sorted(wanted - set(found)))}")
            time.sleep(0.2)
    result = {}
    for label, (command, args) in shows.items():
        driver.switch_to.window(found[label])
        state = driver.execute_script(AWAIT_SHOW)
        if state != "hidden":
            raise measure.Failure(f"{label}: {state}")
        driver.switch_to.window(found[asker])
        asked = driver.execute_async_script(ASK_SHOW, command, args)
        if "error" in asked:
            raise measure.Failure(f"{command}: {asked['error']}")
        driver.switch_to.window(found[label])
        end = time.monotonic() + 10
        while (shown := driver.execute_script("return window.__benchShownAt;")) is None:
            if time.monotonic() > end:
                raise measure.Failure(f"{label}: not drawn within 10 s of {command}")
            time.sleep(0.02)
        result[label] = shown - asked["t0"]
    return result


class Watch:
    """mapwatch for one title, started before the program so it sees the window's creation."""

    def __init__(self, desktop: Desktop, home: Path, title_regex: str, mapwatch: Path, timeout: float) -> None:
        self.popen = subprocess.Popen([str(mapwatch), title_regex, str(timeout)], stdin=subprocess.DEVNULL,
                                      stdout=subprocess.PIPE, env=desktop.env(home))
        self.timeout = timeout
        if measure.read_line(self.popen.stdout.fileno(), 10, self.popen) != "ready":
            self.stop()
            raise measure.Failure("mapwatch did not start")

    def seen(self) -> dict:
        line = measure.read_line(self.popen.stdout.fileno(), self.timeout, self.popen)
        parts = line.split()
        if parts[0] != "seen" or len(parts) < 5:
            raise measure.Failure(f"mapwatch: {line!r}")
        return {"created_s": float(parts[3]), "seen_s": float(parts[4])}

    def stop(self) -> None:
        if self.popen.poll() is None:
            p = procs.proc(self.popen.pid)
            procs.stop([p] if p else [])
        self.popen.wait()
        self.popen.stdout.close()


def first_paint(desktop: Desktop, argv: list[str], home: Path, name: str, browser_name: str, page_check: str,
                title_regex: str, mapwatch: Path, snapshot_after: float | None = None,
                shows: dict | None = None, timeout: float = 60) -> dict:
    """One start under WebDriver: when the titled window was created and seen, and the paint
    timing of the page that `page_check` picks. With snapshot_after, also the page's markup
    that many seconds after its first paint. With shows, also the first show of those hidden
    windows (first_shows)."""
    watch = Watch(desktop, home, title_regex, mapwatch, timeout)
    session = None
    try:
        session = measure.Session(desktop, argv, home, name, browser_name, page_check, "0").start()
        window = watch.seen()
        deadline = time.monotonic() + timeout
        while (timing := session.driver.execute_script(PAINT)) is None:
            if time.monotonic() > deadline:
                raise measure.Failure(f"{name}: no first contentful paint within {timeout:g} s")
            time.sleep(0.1)
        result = {**window, **timing,
                  "window_to_fcp_ms": timing["time_origin_ms"] + timing["fcp_ms"] - window["created_s"] * 1000}
        if snapshot_after is not None:
            time.sleep(snapshot_after)
            result["snapshot"] = session.driver.execute_script(SNAPSHOT)
        if shows:
            result["first_show_ms"] = first_shows(session, shows)
        return result
    finally:
        if session:
            session.stop()
        watch.stop()
        time.sleep(0.5)
