"""The command channel under a flood: a foreign page in a window that may call nothing keeps
the channel full of refused calls (a 200 kB nesting bomb and a 1 MB text in turn, as many in flight as
the page may have, and one more over that cap for each answer) while
the welcome page times sequential round trips; beside the same round trips with no flood, the
rounds interleaved."""

from __future__ import annotations

import statistics
import sys
import time
from pathlib import Path

from . import desk, measure, subtitle

# Times `calls` sequential round trips of the welcome page, each alone; ms per call.
TIMED = """
const [calls, done] = arguments;
(async () => {
  const out = [];
  for (let i = 0; i < calls; i++) {
    const t0 = performance.now();
    await window.__SHELL__.invoke('is_logged_in');
    out.push(performance.now() - t0);
  }
  done(out);
})().catch((e) => done(String(e)));
"""

# Keeps the page's calls in flight at the cap until told to stop: each answer sends two more,
# the second of which the page's own process refuses at once. Counts both kinds of answer.
FLOOD = """
const [width, kinds, done] = arguments;
const texts = {
  bomb: '{"cmd":"is_logged_in","payload":' + '['.repeat(100000) + ']'.repeat(100000) + '}',
  big: JSON.stringify({cmd: 'plugin:event|emit', payload: {event: 'flood', payload: 'x'.repeat(1 << 20)}}),
  small: JSON.stringify({cmd: 'plugin:event|emit', payload: {event: 'flood', payload: 'x'}}),
};
const sent = kinds.map((k) => texts[k]);
const f = window.__flood = {answered: 0, over: 0, other: 0, stop: false, n: 0, started: performance.now()};
const send = () => {
  if (f.stop) return;
  window.__SHELL_IPC__.postMessage(sent[f.n++ % sent.length], (ok, reply) => {
    if (String(reply).includes('too many calls')) { f.over++; return; }
    if (ok || !String(reply).includes('not allowed')) f.other++;
    f.answered++;
    send();
    send();
  });
};
for (let i = 0; i < width; i++) send();
done(true);
"""

READ = ("const f = window.__flood; return f ? {answered: f.answered, over: f.over, other: f.other,"
        " ms: performance.now() - f.started} : null")
STOP = "if (window.__flood) window.__flood.stop = true; return true"


def _p95(values: list[float]) -> float:
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(0.95 * (len(ordered) - 1))))]


def measure_flood(root: Path, desktop: desk.Desktop, work: Path, program: str, rounds: int, calls: int,
                  kinds: list[str]) -> dict:
    sys.path.insert(0, str(root / "tests"))
    from standins import PageStandIn, SiteStandIn, UpdateStandIn  # noqa: E402

    home = desk.fresh_home(work, "flood")
    app = subtitle._Program(desktop, [program, "--automation"], home, "program", "zarevo-didu",
                            measure.PROGRAM_PAGE, measure.PROGRAM_CALL)
    standins = []
    try:
        app.start()
        ports = subtitle.loopback_ports(home)
        site = SiteStandIn(port=ports[0]).start()
        update = UpdateStandIn(port=ports[1]).start()
        update.update_status = 503
        foreign = PageStandIn(title="Foreign page").start()
        standins = [site, update, foreign]

        app.window("info")
        app.driver.get(foreign.url("/"))
        subtitle._wait(lambda: app.driver.execute_script("return document.readyState") == "complete"
                       and app.driver.current_url.startswith(foreign.url("/")), 30, "info on the foreign page")
        app.run_async("welcome", TIMED, calls)  # unmeasured: the JIT warms up

        quiet, flooded, floods = [], [], []
        for _ in range(rounds):
            quiet += app.run_async("welcome", TIMED, calls)

            app.run_async("info", FLOOD, 300, kinds)
            time.sleep(1.0)  # the flood reaches its pace
            before = app.run_js("info", READ)
            flooded += app.run_async("welcome", TIMED, calls)
            after = app.run_js("info", READ)
            app.run_js("info", STOP)
            if not before or not after:
                raise measure.Failure("the flood did not start in the foreign page")
            if after["other"]:
                raise measure.Failure(f"a flooded call was not refused as a caller with no grant: {after}")
            seconds = (after["ms"] - before["ms"]) / 1000
            floods.append({"answered_per_s": (after["answered"] - before["answered"]) / seconds,
                           "over_cap_per_s": (after["over"] - before["over"]) / seconds,
                           "seconds": round(seconds, 2)})
            time.sleep(1.0)  # answers still on their way come back
        if any(isinstance(x, str) for x in (quiet, flooded)):
            raise measure.Failure("a round trip failed")
        out = {"calls": calls, "rounds": rounds, "kinds": kinds, "quiet_ms": quiet, "flooded_ms": flooded, "floods": floods}
        print(f"  welcome round trip, median/p95: {statistics.median(quiet):.2f}/{_p95(quiet):.2f} ms quiet, "
              f"{statistics.median(flooded):.2f}/{_p95(flooded):.2f} ms under the flood", flush=True)
        return out
    finally:
        app.stop()
        for standin in standins:
            standin.stop()


def _ratio(a: float, b: float) -> str:
    return f"{a / b:.2f}x" if b else "-"


def rows(raw: dict) -> list[tuple[str, str, str, str]]:
    q, f = raw["quiet_ms"], raw["flooded_ms"]
    return [
        ("Welcome round trip while a foreign page floods, median (goal < 50 ms)",
         f"{statistics.median(f):.2f} ms", f"{statistics.median(q):.2f} ms  no flood",
         _ratio(statistics.median(f), statistics.median(q))),
        ("  the same, p95 (goal < 50 ms)", f"{_p95(f):.2f} ms", f"{_p95(q):.2f} ms  no flood",
         _ratio(_p95(f), _p95(q))),
    ]


def raw_text(raw: dict) -> str:
    lines = [f"flood ({', '.join(raw['kinds'])}): {raw['rounds']} rounds of {raw['calls']} sequential welcome calls each way; "
             f"max under the flood {max(raw['flooded_ms']):.2f} ms, without {max(raw['quiet_ms']):.2f} ms"]
    for i, f in enumerate(raw["floods"], 1):
        lines.append(f"  round {i}: {f['answered_per_s']:.0f} flooded calls refused/s as granted nothing, "
                     f"{f['over_cap_per_s']:.0f}/s over the cap refused in the page, over {f['seconds']:g} s")
    return "\n".join(lines)
