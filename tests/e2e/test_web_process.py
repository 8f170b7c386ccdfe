"""A web process that dies must not leave blank windows: the program loads the pages again; and
the site never runs in the embedded pages' web process.

WebDriver ends its session when a page it controls crashes, so after the crash the test looks
from outside: the program keeps running, says what happened, and starts a new web process for
the pages it reloads (WebKit starts one only when a page is loaded)."""

import os
import re
import signal
import time
from pathlib import Path

from harness import wait_until
from harness.procs import alive, descendants
from test_realtime_translator import SUBTITLE, start_session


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


def test_the_site_shares_no_web_process_with_the_embedded_pages(app, standins):
    """The embedded pages may call the program's commands; a remote site must never run in their
    web process. Each web process is ended in turn: the windows whose process ended with it are
    the pages it held, and main's site is never among the embedded pages'."""
    start_session(app, standins)  # main on the site; the subtitle page shown, beside the hidden ones
    note = re.compile(r"^shell: the web process of window (\S+) crashed$", re.M)
    held = []
    for p in sorted(web_processes(app.pid)):
        seen = len(note.findall(app.errors()))
        os.kill(p, signal.SIGKILL)
        wait_until(lambda: not alive(p), 10, f"web process {p} to end")
        # A busy program can take seconds to hear of the end: the notes are read once they have
        # stopped coming for 2 s. A process of no window tells nothing within 10 s.
        count, since, start = seen, time.monotonic(), time.monotonic()
        while count == seen and time.monotonic() - start < 10 or count > seen and time.monotonic() - since < 2:
            time.sleep(0.1)
            now = len(note.findall(app.errors()))
            if now != count:
                count, since = now, time.monotonic()
        windows = set(note.findall(app.errors())[seen:])
        if windows:
            held.append(windows)
    mains = [w for w in held if "main" in w]
    assert len(mains) == 1, held
    assert mains[0] == {"main"}, held
    assert any(SUBTITLE in w and "welcome" in w for w in held), held
    assert alive(app.pid)


# In the page: a young object only a collection can take, then garbage a megabyte at a time
# until it is gone. Its WeakRef is read in a task of its own: reading holds the object to the
# end of the task, and a collection that the garbage brings would find it held.
GARBAGE_UNTIL_COLLECTED = """
const [most, done] = arguments;
const task = () => new Promise((r) => setTimeout(r, 0));
(async () => {
  const ref = new WeakRef({payload: new Array(1000).fill(1)});
  let made = 0;
  for (; made < most; made++) {
    await task();
    if (ref.deref() === undefined) break;
    await task();
    let chunk = [];
    for (let i = 0; i < 64; i++) chunk.push(new Array(2048).fill(i));  // 64 x 16 kB
    chunk = null;
  }
  done({collected: made < most, made});
})().catch((e) => done({error: String(e)}));
"""


def test_the_embedded_pages_heap_is_collected_long_before_it_doubles(app):
    """The embedded pages share one script heap of some 60 MB that stays open all day; the
    engine alone would let it grow to two to four times that before collecting. Once the start
    is over (its first collections come after 32 MB whatever the setting), garbage of a tenth
    of the heap brings a collection; the bound leaves the engine's timing room."""
    wait_until(lambda: app.run_js("welcome", "return document.readyState") == "complete", 20, "welcome")
    time.sleep(3)  # the hidden pages' start, and the collections it brings
    app.run_async("welcome", GARBAGE_UNTIL_COLLECTED, 200)  # to the first collection after it
    took = app.run_async("welcome", GARBAGE_UNTIL_COLLECTED, 60)
    assert took.get("collected"), took
    assert took["made"] <= 24, took
