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
                timeout: float = 60) -> dict:
    """One start under WebDriver: when the titled window was created and seen, and the paint
    timing of the page that `page_check` picks. With snapshot_after, also the page's markup
    that many seconds after its first paint."""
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
        return result
    finally:
        if session:
            session.stop()
        watch.stop()
        time.sleep(0.5)
