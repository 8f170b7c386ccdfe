"""A web process that dies must not leave blank windows: the program loads the pages again.

WebDriver ends its session when a page it controls crashes, so after the crash the test looks
from outside: the program keeps running, says what happened, and starts a new web process for
the pages it reloads (WebKit starts one only when a page is loaded)."""

import os
import signal
from pathlib import Path

from harness import wait_until
from harness.procs import alive, descendants


def web_processes(pid: int) -> set[int]:
    found = set()
    for p in descendants(pid):
        try:
            # The kernel keeps 15 characters of the name.
            if Path(f"/proc/{p}/comm").read_text().strip().startswith("WebKitWebProces"):
                found.add(p)
        except OSError:
            pass
    return found


def test_a_crashed_web_process_reloads_its_pages(app):
    assert app.invoke("welcome", "is_logged_in") == {"ok": True, "value": False}
    before = web_processes(app.pid)
    assert before, "no web process under the program"

    for p in before:
        os.kill(p, signal.SIGKILL)

    wait_until(lambda: web_processes(app.pid) - before, 20, "a new web process for the reloaded pages")
    wait_until(lambda: "the web process of window welcome crashed" in app.errors(), 10, "the crash to be noted")
    assert alive(app.pid)
    app.screenshot("welcome-after-web-process-crash")
