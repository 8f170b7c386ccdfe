"""The subtitle window: CPU of the program's whole process tree while the window is open and
idle (its hover polling running), beside the same program idle with the window closed; then
while the site stand-in's server streams 10 transcript updates a second for a minute to its
page in main, which relays them, with the tree's resident memory at the start and the end of
that minute and each process's once a second."""

from __future__ import annotations

import os
import re
import subprocess
import sys
import time
from pathlib import Path

from . import desk, measure, procs

TICKS = os.sysconf("SC_CLK_TCK")
LABEL = ("const s = window.__SHELL__; return (s && s.metadata && s.metadata.currentWindow"
         " && s.metadata.currentWindow.label) || null;")

# What on the subtitle page could keep it painting while nothing changes.
PAGE_STATE = ("arguments[0]({animations: document.getAnimations().map((a) => [a.animationName"
              " || a.transitionProperty || a.constructor.name, a.playState, a.effect && a.effect.target &&"
              " (a.effect.target.className || a.effect.target.tagName), a.effect && JSON.stringify("
              "a.effect.getComputedTiming()), a.effect && JSON.stringify(a.effect.getKeyframes())]),"
              " controls: !!document.querySelector("
              "'.realtime-translator.on'), meter: !!document.querySelector('.audio-equalizer')})")


# Elements of the subtitle page: a page that keeps what scrolled away grows here.
NODES = "arguments[0](document.getElementsByTagName('*').length)"
WEB = "WebKitWebProces"  # as /proc cuts it (15 characters)


def _running(app: "_Program", root: int, label: str) -> tuple[int, float]:
    """The web process that runs `label`'s page, and its part of the web processes' CPU while
    that page spins for 2 s: the pages must have settled, since a web process still busy with
    work of its own (a page starting) can outweigh a shorter spin elsewhere."""
    before = {p.pid: procs.cpu_ticks(p.pid) or 0 for p in procs.tree(root) if p.name == WEB}
    app.run_js(label, "const t = performance.now(); while (performance.now() - t < 2000) {}")
    used = {pid: (procs.cpu_ticks(pid) or 0) - t for pid, t in before.items()}
    pid = max(used, key=used.get)
    return pid, used[pid] / max(1, sum(used.values()))


def _role(p: procs.Proc, roles: dict[int, str]) -> str:
    return roles.get(p.pid, "other web process" if p.name == WEB else p.name)


def _per_process(root: int, extra: dict[int, str]) -> dict[int, tuple[str, int]]:
    """pid -> (name, CPU ticks so far) of the tree and of `extra` (the X server)."""
    found = {}
    for pid, name in [(p.pid, p.name) for p in procs.tree(root)] + list(extra.items()):
        ticks = procs.cpu_ticks(pid)
        if ticks is not None:
            found[pid] = (name, ticks)
    return found


def _share(before: dict, after: dict, wall: float) -> list[dict]:
    """Each process's part of a core over the interval, busiest first (the X server included)."""
    rows = []
    for pid, (name, ticks) in after.items():
        used = ticks - before.get(pid, (name, 0))[1]
        rows.append({"pid": pid, "name": name, "core_percent": round(100.0 * used / TICKS / wall, 2),
                     "rss_kib": (procs.memory_kib(pid) or {}).get("rss_kib", 0)})
    return sorted(rows, key=lambda r: -r["core_percent"])


def _breakdown(rows: list[dict]) -> str:
    return ", ".join(f"{r['name']}[{r['pid']}] {r['core_percent']:.2f} %" for r in rows if r["core_percent"] > 0) or "-"


def _rss_kib(root: int) -> int:
    return sum((procs.memory_kib(p.pid) or {}).get("rss_kib", 0) for p in procs.tree(root))


def _cpu_over(root: int, seconds: float, xserver: dict[int, str]) -> dict:
    b0, w0 = _per_process(root, xserver), time.monotonic()
    time.sleep(seconds)
    b1 = _per_process(root, xserver)
    wall = time.monotonic() - w0
    return _interval(b0, b1, wall, xserver)


def _interval(b0: dict, b1: dict, wall: float, xserver: dict[int, str]) -> dict:
    """The tree's CPU over the interval; the X server's own beside it, not in the total."""
    ours = {pid: v for pid, v in b1.items() if pid not in xserver}
    used = sum(t - b0.get(pid, (n, 0))[1] for pid, (n, t) in ours.items())
    return {"core_percent": 100.0 * used / TICKS / wall, "wall_s": round(wall, 2),
            "processes": [n for n, _ in ours.values()], "by_process": _share(b0, b1, wall)}


class _Program(measure.Session):
    def window(self, label: str) -> None:
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            for h in self.driver.window_handles:
                try:
                    self.driver.switch_to.window(h)
                    if self.driver.execute_script(LABEL) == label:
                        return
                except Exception:  # a window that went away meanwhile
                    continue
            time.sleep(0.2)
        raise measure.Failure(f"no window {label!r}")

    def run_js(self, label: str, script: str, *args):
        self.window(label)
        return self.driver.execute_script(script, *args)

    def run_async(self, label: str, script: str, *args):
        self.window(label)
        return self.driver.execute_async_script(script, *args)

    def invoke(self, label: str, command: str, args: dict | None = None):
        return self.run_async(label, "const [c, a, d] = arguments; window.__SHELL__.invoke(c, a).then("
                                     "(v) => d({ok: true, v: v === undefined ? null : v}),"
                                     " (e) => d({ok: false, e: String(e)}))", command, args or {})

    def root_pid(self) -> int:
        return int(self.pidfile.read_text().strip())


def _pointer(desktop: desk.Desktop, x: int, y: int) -> tuple[int, int]:
    """Moves the X pointer; answers where it was."""
    env = {"PATH": desk.SYSTEM_PATH, "DISPLAY": desktop.display or ""}
    out = subprocess.run(["xdotool", "getmouselocation", "--shell"], env=env, capture_output=True, text=True,
                         timeout=10).stdout
    where = dict(line.split("=", 1) for line in out.split() if "=" in line)
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], env=env, check=True, timeout=10)
    return int(where.get("X", x)), int(where.get("Y", y))


def _wait(check, timeout: float, what: str):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.2)
    raise measure.Failure(f"timed out waiting for {what}")


def loopback_ports(home: Path) -> list[int]:
    """The site's and the update server's ports, where the stand-ins go for this build."""
    out = (home / "stdout.log").read_text()
    ports = [int(m.group(1)) for m in (re.search(rf"^=> {k}: http://127\.0\.0\.1:(\d+)$", out, re.M)
                                       for k in ("web_server", "update_server")) if m]
    if len(ports) != 2:
        raise measure.Failure("the program does not use loopback servers (a bench or test build does)")
    return ports


def measure_subtitle(root: Path, desktop: desk.Desktop, work: Path, program: str, idle_s: float,
                     stream_s: float, rate: int) -> dict:
    sys.path.insert(0, str(root / "tests"))
    from standins import SiteStandIn, UpdateStandIn  # noqa: E402

    home = desk.fresh_home(work, "subtitle")
    app = _Program(desktop, [program, "--automation"], home, "program", "zarevo-didu", measure.PROGRAM_PAGE,
                   measure.PROGRAM_CALL)
    site = update = None
    try:
        app.start()
        pid = app.root_pid()
        ports = loopback_ports(home)
        site = SiteStandIn(port=ports[0]).start()
        update = UpdateStandIn(port=ports[1]).start()
        update.update_status = 503  # the welcome gate keeps probing and builds nothing by itself
        ua = app.run_async("welcome", "arguments[0](navigator.userAgent)")
        app.invoke("welcome", "main_create", {"ua": ua})
        _wait(lambda: site.log.entries(path="/"), 30, "main on the site")
        app.run_async("main", "window.__SHELL__.event.emit('onLoginChanged', {isLogin: true}).then(arguments[0])")
        _wait(lambda: app.invoke("welcome", "is_logged_in").get("v"), 20, "the sign-in")
        app.invoke("welcome", "show_main")
        _wait(lambda: app.run_async("main", "arguments[0](!!window.__session)"), 20, "the site's session script")
        time.sleep(5)  # the hidden pages and mini settle
        main_web, main_share = _running(app, pid, "main")
        roles = {pid: "UI process", main_web: "main's web process"}
        time.sleep(2)
        xserver = {desktop.xvfb_pid: "Xvfb"} if desktop.xvfb_pid else {}
        closed = _cpu_over(pid, idle_s, xserver)
        print(f"  idle, subtitle window closed: {closed['core_percent']:.2f} % of a core", flush=True)
        print(f"    by process: {_breakdown(closed['by_process'])}", flush=True)

        visible = lambda: app.invoke("main", "plugin:window|is_visible", {"label": "realtime-translator"}).get("v")

        def open_subtitle() -> None:
            """The site's session opens the subtitle window, as the user's start would."""
            opened = app.run_async("main", "const d = arguments[0]; window.__session.open().then(() => d(true),"
                                           " (e) => d(String(e)))")
            if opened is not True:
                raise measure.Failure(f"the subtitle window did not open: {opened}")
            _wait(visible, 20, "the subtitle window")

        open_subtitle()
        # Named only when it is not main's own.
        subtitle_web, subtitle_share = _running(app, pid, "realtime-translator")
        roles.setdefault(subtitle_web, "subtitle page's web process")
        print(f"    processes: {', '.join(f'{r} [{p}]' for p, r in roles.items())} (of the web processes' CPU"
              f" while its page spun: main's {100 * main_share:.0f} %, the subtitle page's"
              f" {100 * subtitle_share:.0f} %)", flush=True)
        time.sleep(3)
        page = app.run_async("realtime-translator", PAGE_STATE)
        print(f"    page: {page}", flush=True)
        idle = _cpu_over(pid, idle_s, xserver)
        print(f"  idle, subtitle window open (hover polling): {idle['core_percent']:.2f} % of a core", flush=True)
        print(f"    by process: {_breakdown(idle['by_process'])}", flush=True)

        # The same, with the pointer away: the controls (and the level meter with them) hide.
        away = _pointer(desktop, 0, 0)
        _wait(lambda: not app.run_async("realtime-translator", PAGE_STATE)["controls"], 10, "the controls to hide")
        time.sleep(1)
        hidden = _cpu_over(pid, idle_s, xserver)
        print(f"  idle, subtitle window open, pointer away (controls hidden): {hidden['core_percent']:.2f} % of a core",
              flush=True)
        print(f"    by process: {_breakdown(hidden['by_process'])}", flush=True)
        _pointer(desktop, *away)
        _wait(lambda: app.run_async("realtime-translator", PAGE_STATE)["controls"], 10, "the controls to show")

        # Closed again: the first reading can hold the start-up's late work in the local pages'
        # process (a collection and its memory's return, some 20 s in), which this one does not.
        app.invoke("realtime-translator", "hide_realtime_translator", {"isTranslating": False})
        _wait(lambda: not visible(), 20, "the subtitle window to close")
        time.sleep(2)
        closed_again = _cpu_over(pid, idle_s, xserver)
        print(f"  idle, subtitle window closed again: {closed_again['core_percent']:.2f} % of a core", flush=True)
        print(f"    by process: {_breakdown(closed_again['by_process'])}", flush=True)
        open_subtitle()
        time.sleep(3)

        # The site's server paces the stream (server-sent events) and main's page relays each
        # update as the site does: one call starts it, and WebDriver stays out of main for
        # the minute, so main's web process does no more than the site's own work.
        total = int(rate * stream_s)
        rss_start = _rss_kib(pid)
        rss_before = {p.pid: (procs.memory_kib(p.pid) or {}).get("rss_kib", 0) for p in procs.tree(pid)}
        samples: list[int] = []  # the tree's RSS once a second: a collected heap goes up and down
        by_role: dict[str, list[int]] = {}  # the same for each process
        nodes_start = app.run_async("realtime-translator", NODES)
        app.window("main")
        b0, w0 = _per_process(pid, xserver), time.monotonic()
        app.driver.execute_script("window.__streamed = null; window.__session.stream(arguments[0], arguments[1])"
                                  ".then((n) => { window.__streamed = n; })", rate, total)
        for second in range(int(stream_s)):
            time.sleep(max(0.0, w0 + second - time.monotonic()))
            tree = procs.tree(pid)
            samples.append(sum((procs.memory_kib(p.pid) or {}).get("rss_kib", 0) for p in tree))
            for p in tree:
                by_role.setdefault(f"{_role(p, roles)} [{p.pid}]", []).append(
                    (procs.memory_kib(p.pid) or {}).get("rss_kib", 0))
        time.sleep(max(0.0, w0 + stream_s - time.monotonic()))
        b1 = _per_process(pid, xserver)
        streaming = _interval(b0, b1, time.monotonic() - w0, xserver)
        rss_end = _rss_kib(pid)
        sent = _wait(lambda: [n for n in [app.driver.execute_script("return window.__streamed")] if n is not None],
                     30, "the stream's end")[0]
        for row in streaming["by_process"]:
            row["rss_start_kib"] = rss_before.get(row["pid"], 0)
            row["role"] = _role(procs.Proc(row["pid"], 0, row["name"]), roles) if row["name"] != "Xvfb" else "X"
        shown = app.run_async("realtime-translator",
                              "arguments[0](document.querySelectorAll('.subtitle-item').length)")
        nodes_end = app.run_async("realtime-translator", NODES)
        print(f"  {rate} updates/s for {stream_s:g} s: {streaming['core_percent']:.2f} % of a core, RSS "
              f"{rss_start / 1024:.1f} -> {rss_end / 1024:.1f} MiB ({sent} relayed by main, {shown} lines shown; "
              f"subtitle page's elements {nodes_start} -> {nodes_end})", flush=True)
        print(f"    by process: {_breakdown(streaming['by_process'])}", flush=True)
        print(f"    RSS once a second (MiB): {' '.join(f'{k / 1024:.0f}' for k in samples)}", flush=True)
        for role, kib in by_role.items():
            print(f"      {role}: {' '.join(f'{k / 1024:.0f}' for k in kib)}", flush=True)
        grown = ", ".join(f"{r['role']} [{r['pid']}] {(r['rss_kib'] - r['rss_start_kib']) / 1024:+.1f} MiB"
                          for r in streaming["by_process"] if r["name"] != "Xvfb")
        print(f"    RSS growth by process: {grown}", flush=True)
        return {"closed_idle": closed, "closed_idle_again": closed_again, "open_idle": idle, "open_idle_away": hidden, "streaming": streaming, "rate": rate,
                "stream_s": stream_s, "idle_s": idle_s, "rss_start_kib": rss_start, "rss_end_kib": rss_end,
                "rss_samples_kib": samples, "rss_samples_by_role_kib": by_role,
                "subtitle_elements": [nodes_start, nodes_end], "sent": sent, "lines_shown": shown}
    finally:
        app.stop()
        for standin in (site, update):
            if standin:
                standin.stop()


def rows(raw: dict) -> list[tuple[str, str, str, str]]:
    c, o, s = raw["closed_idle"], raw["open_idle"], raw["streaming"]
    a = raw.get("open_idle_away", o)
    c2 = raw.get("closed_idle_again")
    grow = (raw["rss_end_kib"] - raw["rss_start_kib"]) / 1024

    def over_closed(label: str, x: dict) -> list[tuple[str, str, str, str]]:
        out = [(label, f"{x['core_percent']:.2f} % core", f"{c['core_percent']:.2f} % core  same program, window closed",
                f"{x['core_percent'] - c['core_percent']:+.2f}")]
        if c2:
            out.append(("", "", f"{c2['core_percent']:.2f} % core  closed again, after it",
                        f"{x['core_percent'] - c2['core_percent']:+.2f}"))
        return out

    out = [
        *over_closed(f"CPU idle, subtitle window open ({raw['idle_s']:g} s; goal <= 1 %)", o),
        *over_closed(f"CPU idle, window open, pointer away ({raw['idle_s']:g} s)", a),
        (f"CPU, {raw['rate']} transcript updates/s for {raw['stream_s']:g} s", f"{s['core_percent']:.2f} % core",
         f"{o['core_percent']:.2f} % core  open and idle", f"+{s['core_percent'] - o['core_percent']:.2f}"),
        (f"RSS of the tree over those {raw['stream_s']:g} s (goal: growth <= 5 MiB)",
         f"{raw['rss_start_kib'] / 1024:.1f} -> {raw['rss_end_kib'] / 1024:.1f} MiB", "", f"{grow:+.1f} MiB"),
    ]
    for r in s["by_process"]:
        if r.get("role") and r["role"] != "X":
            out.append((f"  {r['role']}", f"{r['rss_start_kib'] / 1024:.1f} -> {r['rss_kib'] / 1024:.1f} MiB", "",
                        f"{(r['rss_kib'] - r['rss_start_kib']) / 1024:+.1f} MiB"))
    samples = raw.get("rss_samples_kib") or []
    if samples:
        peak = max(samples + [raw["rss_end_kib"]])
        out.append(("  highest of its once-a-second readings", f"{peak / 1024:.1f} MiB", "",
                    f"{(peak - raw['rss_start_kib']) / 1024:+.1f} MiB"))
    return out


def raw_text(raw: dict) -> str:
    return (f"subtitle: {raw['sent']} updates relayed by main, {raw['lines_shown']} subtitle lines kept on the page; "
            f"processes measured: {', '.join(raw['streaming']['processes'])}")
