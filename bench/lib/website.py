"""Website translation: from the site's create to both views painted, and how long original
takes to follow a scroll of translate, beside bench/baseline/pair.c, which builds the same two
windows and scrolls one from a script-message handler of the other.

Both are driven by the same control page and measured by the same pages: a control page asks
for the views (in the program it is the site's page in main, calling the commands; in the floor
it posts to the handler "pair"), a long page of another origin in each view reports when it is
painted and every scroll it sees, and translate's page scrolls itself in steps once its relay is
in. Times are the pages' own clocks (performance.timeOrigin + performance.now()), all epoch
milliseconds of one machine, sent to a local server that the benchmark reads."""

from __future__ import annotations

import json
import re
import statistics
import subprocess
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from urllib.parse import parse_qs, urlsplit

from . import measure, procs
from .desk import Desktop

STEP_PX = 7
STEP_MS = 40
# Where the program's page asks for the views; the floor places its own windows the same.
ORIGINAL_AT = [0, 0, 600, 700]
TRANSLATE_AT = [610, 0, 600, 700]

# The site's translator in translate: the translation command's last call starts the steps.
TRANSLATOR = ("window.__zarevo__ = { websiteTranslator: { initialize: function () {}, setTooltip: function () {},"
              " reset: function () {}, setTranslateResponse: function () {},"
              " translate: function () { setTimeout(function () { window.__startLoop(); }, 0); } } };")

LONG_PAGE = """<!doctype html><html><head><meta charset='utf-8'><title>long page</title></head>
<body style='margin: 0'><div style='height: 20000px; background: linear-gradient(#fff, #48c)'></div><script>
const q = new URLSearchParams(location.search);
const role = q.get('role'), run = Number(q.get('run')), steps = Number(q.get('steps'));
const now = () => performance.timeOrigin + performance.now();
const post = (what, data) => fetch('/report', {method: 'POST', body: JSON.stringify({what, role, run, ...data})});
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(() => post('painted', {t: now()}))));
const events = [];
addEventListener('scroll', () => events.push([now(), scrollY]));
if (role === 'original') {
  let sent = false;
  addEventListener('scroll', () => {
    if (!sent && scrollY >= steps * %(step)d) { sent = true; setTimeout(() => post('scrolls', {events}), 300); }
  });
} else {
  window.__startLoop = async () => {
    for (let k = 1; k <= steps; k++) { scrollTo(0, k * %(step)d); await sleep(%(step_ms)d); }
    await sleep(300);
    post('scrolls', {events});
  };
}
</script></body></html>
"""

CONTROL_PAGE = """<!doctype html><html><head><meta charset='utf-8'><title>control</title></head><body><script>
const config = %(config)s;
const now = () => performance.timeOrigin + performance.now();
const post = (what, data) => fetch('/report', {method: 'POST', body: JSON.stringify({what, ...data})});
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const until = async (run, test) => {
  for (;;) {
    const s = await (await fetch('/status?run=' + run)).json();
    if (test(s)) return;
    await sleep(20);
  }
};
const shell = window.__SHELL__;
const pair = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.pair;
const act = config.mode === 'bare' ? {
  create: (o, t) => pair.postMessage({create: {original: o, translate: t}}),
  relay: () => pair.postMessage({relay: true}),
  destroy: () => pair.postMessage({destroy: true}),
} : {
  create: (o, t) => Promise.all([
    shell.invoke('website_translation_create', {url: o, isOriginal: true, script: '', position: config.original}),
    shell.invoke('website_translation_create',
                 {url: t, isOriginal: false, script: config.translator, position: config.translate})]),
  relay: () => shell.invoke('website_translation_translate',
                            {languages: ['en', 'ko'], api: 'https://api.example/', tooltip: ['', 0]}),
  destroy: () => shell.invoke('website_translation_destroy'),
};
(async () => {
  for (let run = 0; run < config.runs; run++) {
    const page = (role) => config.pages + '/long?role=' + role + '&run=' + run + '&steps=' + config.steps;
    const t0 = now();
    await act.create(page('original'), page('translate'));
    await until(run, (s) => s.painted.length === 2);
    post('created', {run, t0});
    await sleep(300);
    await act.relay();
    await until(run, (s) => s.scrolls.length === 2);
    await act.destroy();
    await sleep(500);
  }
  post('done', {});
})().catch((e) => post('failed', {error: String(e)}));
</script></body></html>
"""


class Reports:
    """What the pages sent, by run; safe across the server's threads."""

    def __init__(self) -> None:
        self.lock = threading.Lock()
        self.changed = threading.Condition(self.lock)
        self.items: list[dict] = []

    def add(self, item: dict) -> None:
        with self.lock:
            self.items.append(item)
            self.changed.notify_all()

    def status(self, run: int) -> dict:
        with self.lock:
            mine = [i for i in self.items if i.get("run") == run]
        return {"painted": [i["role"] for i in mine if i["what"] == "painted"],
                "scrolls": [i["role"] for i in mine if i["what"] == "scrolls"]}

    def wait_done(self, timeout: float) -> None:
        with self.lock:
            ok = self.changed.wait_for(lambda: any(i["what"] in ("done", "failed") for i in self.items), timeout)
            failed = [i for i in self.items if i["what"] == "failed"]
        if not ok:
            raise measure.Failure(f"website: no end of the runs within {timeout:g} s; got {self.summary()}")
        if failed:
            raise measure.Failure(f"website: the control page failed: {failed[0].get('error')}")

    def summary(self) -> str:
        with self.lock:
            return ", ".join(f"{i['what']} {i.get('role', '')} {i.get('run', '')}".strip() for i in self.items)


class Server:
    """One loopback HTTP server: the login leads to the target, "/" is the control page, "/long"
    the page of another site, "/report" and "/status" the reports."""

    def __init__(self, port: int, reports: Reports, control: dict) -> None:
        reports_, control_ = reports, control

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args) -> None:
                pass

            def _send(self, status: int, body: bytes, kind: str, extra: dict | None = None) -> None:
                self.send_response(status)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                for k, v in (extra or {}).items():
                    self.send_header(k, v)
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self) -> None:
                parts = urlsplit(self.path)
                query = parse_qs(parts.query)
                if parts.path == "/login":
                    self._send(302, b"", "text/plain", {"Location": query.get("url", ["/"])[0]})
                elif parts.path == "/long":
                    page = LONG_PAGE % {"step": STEP_PX, "step_ms": STEP_MS}
                    self._send(200, page.encode(), "text/html; charset=utf-8")
                elif parts.path == "/status":
                    run = int(query.get("run", ["-1"])[0])
                    self._send(200, json.dumps(reports_.status(run)).encode(), "application/json")
                elif parts.path in ("/", "/control"):
                    page = CONTROL_PAGE % {"config": json.dumps(control_).replace("</", "<\\/")}
                    self._send(200, page.encode(), "text/html; charset=utf-8")
                else:
                    self._send(404, b"", "text/plain")

            def do_POST(self) -> None:
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length)
                if urlsplit(self.path).path == "/report":
                    try:
                        reports_.add(json.loads(body))
                    except ValueError:
                        pass
                self._send(204, b"", "text/plain")

        self.httpd = ThreadingHTTPServer(("127.0.0.1", port), Handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, name=f"website-{self.port}", daemon=True)

    def start(self) -> "Server":
        self.thread.start()
        return self

    def stop(self) -> None:
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join(5)


def _config(mode: str, runs: int, steps: int, pages: str) -> dict:
    return {"mode": mode, "runs": runs, "steps": steps, "pages": pages, "translator": TRANSLATOR,
            "original": ORIGINAL_AT, "translate": TRANSLATE_AT}


def _results(reports: Reports, runs: int, steps: int) -> list[dict]:
    with reports.lock:
        items = list(reports.items)
    out = []
    for run in range(runs):
        mine = [i for i in items if i.get("run") == run]
        t0 = next(i["t0"] for i in mine if i["what"] == "created")
        painted = {i["role"]: i["t"] for i in mine if i["what"] == "painted"}
        scrolls = {i["role"]: i["events"] for i in mine if i["what"] == "scrolls"}
        latencies = []
        for k in range(1, steps + 1):
            y = k * STEP_PX
            t = next((t for t, sy in scrolls["translate"] if sy >= y), None)
            o = next((t for t, sy in scrolls["original"] if sy >= y), None)
            if t is not None and o is not None:
                latencies.append(o - t)
        out.append({"create_to_painted_ms": max(painted.values()) - t0,
                    "painted_ms": {k: v - t0 for k, v in painted.items()},
                    "follow_ms": latencies, "steps_seen": len(latencies)})
    return out


def _site_port(home: Path, timeout: float = 30) -> int:
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            found = re.search(r"^=> web_server: http://127\.0\.0\.1:(\d+)$", (home / "stdout.log").read_text(),
                              re.MULTILINE)
        except OSError:
            found = None
        if found:
            return int(found.group(1))
        time.sleep(0.1)
    raise measure.Failure("website: the program named no loopback web server (=> web_server: ...)")


def measure_program(desktop: Desktop, program: str, home: Path, runs: int, steps: int) -> list[dict]:
    reports = Reports()
    servers: list[Server] = []
    session = measure.Session(desktop, [program, "--automation"], home, "website", "zarevo-didu",
                              measure.PROGRAM_PAGE, measure.PROGRAM_CALL)
    try:
        session.start()
        site_port = _site_port(home)
        pages = Server(0, reports, {}).start()
        servers.append(pages)
        servers.append(Server(site_port, reports, _config("program", runs, steps,
                                                          f"http://127.0.0.1:{pages.port}")).start())
        ua = session.driver.execute_script("return navigator.userAgent")
        answer = session.driver.execute_async_script(
            "const [ua, done] = arguments; window.__SHELL__.invoke('main_create', {ua}).then("
            "() => done('ok'), (e) => done(String(e)))", ua)
        if answer != "ok":
            raise measure.Failure(f"website: main_create failed: {answer}")
        # On screen, as when the site asks for the views.
        session.driver.execute_async_script(
            "const [done] = arguments; window.__SHELL__.invoke('show_main').then(done, done)")
        reports.wait_done(60 + runs * (steps * STEP_MS / 1000 + 15))
    finally:
        session.stop()
        for s in servers:
            s.stop()
    return _results(reports, runs, steps)


def measure_floor(desktop: Desktop, pair: Path, home: Path, runs: int, steps: int) -> list[dict]:
    reports = Reports()
    pages = Server(0, reports, {}).start()
    control = Server(0, reports, _config("bare", runs, steps, f"http://127.0.0.1:{pages.port}")).start()
    run = measure.Run(desktop, [str(pair), "--control", f"http://127.0.0.1:{control.port}/control"], home, "pair")
    try:
        with open(run.stdout, "wb") as out, open(run.stderr, "wb") as err:
            run.popen = subprocess.Popen(run.argv, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                         env=desktop.env(home))
        run.root = procs.proc(run.popen.pid)
        reports.wait_done(60 + runs * (steps * STEP_MS / 1000 + 15))
    finally:
        run.stop()
        control.stop()
        pages.stop()
    return _results(reports, runs, steps)


def measure_both(desktop: Desktop, program: str, pair: Path, homes: dict[str, Path], runs: int, steps: int) -> dict:
    """Each side in turn, `runs` creations and `steps` scrolls each time, after one unmeasured run."""
    raw: dict = {"program": [], "floor": []}
    for key, one in (("program", lambda h, r: measure_program(desktop, program, h, r, steps)),
                     ("floor", lambda h, r: measure_floor(desktop, pair, h, r, steps))):
        results = one(homes[key], runs + 1)
        raw[key] = results[1:]  # the first creation pays for the web processes' cold start
        raw[f"{key}_warmup"] = results[:1]
    raw["steps"] = steps
    return raw


def _percentile(values: list[float], p: float) -> float:
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, max(0, round(p / 100 * (len(ordered) - 1))))]


def summarise(raw: dict) -> dict:
    s = {}
    for key in ("program", "floor"):
        runs = raw[key]
        follow = [v for r in runs for v in r["follow_ms"]]
        s[key] = {"create_to_painted_ms": statistics.median(r["create_to_painted_ms"] for r in runs),
                  "follow_median_ms": statistics.median(follow), "follow_p95_ms": _percentile(follow, 95),
                  "follows": len(follow), "steps": raw["steps"] * len(runs)}
    return s


def rows(s: dict) -> list[tuple[str, str, str, str]]:
    def ratio(a: float, b: float) -> str:
        return f"{a / b:.2f}x" if b else "-"

    P, F = s["program"], s["floor"]
    return [
        ("website: create -> both views painted (median)", f"{P['create_to_painted_ms']:.0f} ms",
         f"{F['create_to_painted_ms']:.0f} ms  two bare windows", ratio(P["create_to_painted_ms"],
                                                                        F["create_to_painted_ms"])),
        (f"website: original follows a scroll, median of {P['follows']}", f"{P['follow_median_ms']:.1f} ms",
         f"{F['follow_median_ms']:.1f} ms  bare message handler", ratio(P["follow_median_ms"], F["follow_median_ms"])),
        ("  p95", f"{P['follow_p95_ms']:.1f} ms", f"{F['follow_p95_ms']:.1f} ms",
         ratio(P["follow_p95_ms"], F["follow_p95_ms"])),
    ]


def raw_text(raw: dict) -> str:
    out = ["website translation, per run: create -> painted (original, translate), scrolls followed, "
           "follow median / max ms:"]
    for key in ("program", "floor"):
        for i, r in enumerate(raw[key], 1):
            f = r["follow_ms"]
            out.append(f"  {key} run {i}: {r['create_to_painted_ms']:.0f} ms ("
                       f"{r['painted_ms'].get('original', 0):.0f}, {r['painted_ms'].get('translate', 0):.0f}), "
                       f"{r['steps_seen']}/{raw['steps']} followed, "
                       f"{statistics.median(f) if f else 0:.1f} / {max(f) if f else 0:.1f}")
    return "\n".join(out)
