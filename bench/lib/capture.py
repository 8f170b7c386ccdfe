"""Screen capture: a 3840x2160 area of a screen-like scene grabbed, encoded as PNG and as a data
URL by the shell's own code (capture_bench), beside the same picture stored (level 0, the
encoder's floor), the raw read of the same area through MIT-SHM and through GetImage, and
ImageMagick's `import -window root`, what a user would script. Also the same road with the deflate on one thread, every zlib level 1-3
(and 6) with every PNG filter on the same picture, stored (level 0) as the encoder's own floor,
the deflate split across threads and zlib's RLE and Huffman-only strategies, and all of it on a
screenshot given with --screenshot. Then, on the same screen, the program itself: from
screen_capture_start (what the tray's and the menu bar's item call) to its overlay mapped, with
main shown (main is hidden and the screen read once what it covered has redrawn) and with main
hidden, as an X client listening to the root window's children sees it."""

from __future__ import annotations

import json
import statistics
import subprocess
import time
from pathlib import Path

from . import desk
from . import measure as sessions

WIDTH, HEIGHT = 3840, 2160


def _json(argv: list[str], env: dict) -> dict:
    done = subprocess.run(argv, capture_output=True, text=True, env=env, timeout=600)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(argv)} failed ({done.returncode}): {done.stderr.strip()}")
    return json.loads(done.stdout.strip().splitlines()[-1])


# In the welcome page, which the program shows first: the page's clock just before the call.
START = """const [done] = arguments;
const t = performance.timeOrigin + performance.now();
window.__SHELL__.invoke('screen_capture_start').then(() => done({t}), (e) => done({error: String(e)}));"""
MAIN = """const [what, done] = arguments;
window.__SHELL__.invoke(what).then(() => done('ok'), (e) => done(String(e)));"""


def _overlay_once(helper: Path, env: dict, session: sessions.Session, home: Path) -> float:
    watcher = subprocess.Popen([str(helper), "watch", "--display", env["DISPLAY"], "--timeout", "30"], env=env,
                               stdout=subprocess.PIPE, text=True)
    try:
        if watcher.stdout.readline().strip() != "ready":
            raise sessions.Failure("capture: the overlay watcher did not start")
        started = session.driver.execute_async_script(START)
        if "error" in started:
            raise sessions.Failure(f"capture: screen_capture_start failed: {started['error']}")
        out, _ = watcher.communicate(timeout=40)
        if watcher.returncode != 0:
            raise sessions.Failure(f"capture: no overlay was mapped\n{sessions._tail(home / 'stderr.log')}")
        seen = json.loads(out.strip().splitlines()[-1])
        return (seen["mapped_realtime"] * 1000) - started["t"]
    finally:
        if watcher.poll() is None:
            watcher.kill()
            watcher.wait()


def _end_capture(desktop: desk.Desktop, home: Path) -> None:
    # Escape reaches the overlay, which holds the keyboard; its page ends the capture.
    time.sleep(1.0)
    subprocess.run(["xdotool", "key", "Escape"], env=desktop.env(home), capture_output=True, timeout=20)
    time.sleep(1.0)


def measure_overlay(desktop: desk.Desktop, program: str, helper: Path, home: Path, runs: int) -> dict:
    """From screen_capture_start to the overlay mapped, `runs` times each with main shown and
    hidden, after one unmeasured capture."""
    env = desktop.env(home)
    session = sessions.Session(desktop, [program, "--automation"], home, "capture", "zarevo-didu",
                              sessions.PROGRAM_PAGE, sessions.PROGRAM_CALL)
    result: dict = {"main_shown_ms": [], "main_hidden_ms": []}
    try:
        session.start()
        ua = session.driver.execute_script("return navigator.userAgent")
        answer = session.driver.execute_async_script(
            "const [ua, done] = arguments; window.__SHELL__.invoke('main_create', {ua}).then("
            "() => done('ok'), (e) => done(String(e)))", ua)
        if answer != "ok":
            raise sessions.Failure(f"capture: main_create failed: {answer}")
        # main_create leaves main hidden, and a capture ended with Escape leaves main as it was.
        for key in ("main_hidden_ms", "main_shown_ms"):
            if key == "main_shown_ms":
                answer = session.driver.execute_async_script(MAIN, "show_main")
                if answer != "ok":
                    raise sessions.Failure(f"capture: show_main failed: {answer}")
            for i in range(runs + 1):
                time.sleep(0.5)
                ms = _overlay_once(helper, env, session, home)
                _end_capture(desktop, home)
                if i:
                    result[key].append(ms)
    finally:
        session.stop()
    return result


def measure(root: Path, helper: Path, work: Path, runs: int, screenshot: Path | None,
            program: str | None = None) -> dict:
    desktop = desk.Desktop(work / "capture-desktop", size=f"{WIDTH}x{HEIGHT}x24")
    desktop.start()
    try:
        env = {"PATH": desk.SYSTEM_PATH, "DISPLAY": desktop.display or "", "LANG": "C.UTF-8"}
        # Prose and code from this repository, so the scene's text is real text.
        texts = [root / "README.md", root / "native" / "shell" / "gtk" / "x11_screen_grabber.cpp"]
        scene = _json([str(helper), "scene", "--display", env["DISPLAY"],
                       *[a for t in texts for a in ("--text", str(t))]], env)
        area = f"0,0,{WIDTH},{HEIGHT}"
        print(f"  scene drawn on {desktop.display} ({scene['width']}x{scene['height']}); PNG settings ...",
              flush=True)
        matrix = {"scene": _json([str(helper), "matrix", "--display", env["DISPLAY"], "--area", area,
                                  "--runs", "3"], env)}
        if screenshot:
            matrix["screenshot"] = _json([str(helper), "matrix", "--png", str(screenshot), "--runs", "3"], env)
            matrix["screenshot"]["file"] = str(screenshot)
        print("  grab -> PNG -> data URL, beside the raw reads ...", flush=True)
        ours = _json([str(helper), "run", "--display", env["DISPLAY"], "--area", area, "--runs", str(runs)], env)
        print("  the same with the deflate on one thread ...", flush=True)
        serial = _json([str(helper), "run", "--display", env["DISPLAY"], "--area", area, "--runs", str(runs),
                        "--threads", "1"], env)
        print("  ImageMagick import -window root ...", flush=True)
        out = work / "import.png"
        imports = []
        for _ in range(runs):
            start = time.monotonic()
            done = subprocess.run(["import", "-window", "root", str(out)], env=env, capture_output=True, text=True,
                                  timeout=120)
            imports.append((time.monotonic() - start) * 1000)
            if done.returncode != 0:
                raise RuntimeError(f"import failed ({done.returncode}): {done.stderr.strip()}")
        overlay = None
        if program:
            print("  the program: screen_capture_start -> overlay mapped ...", flush=True)
            overlay = measure_overlay(desktop, program, helper, desk.fresh_home(work, "capture_program"), min(runs, 7))
        return {"ours": ours, "serial": serial, "import_ms": imports, "import_bytes": out.stat().st_size,
                "matrix": matrix, "overlay": overlay}
    finally:
        desktop.stop()


def summarise(raw: dict) -> dict:
    runs = raw["ours"]["runs"]
    s = {k: statistics.median([r[k] for r in runs]) for k in runs[0]}
    s["import_ms"] = statistics.median(raw["import_ms"])
    s["png_bytes"] = raw["ours"]["png_bytes"]
    s["stored_bytes"] = raw["ours"]["stored_bytes"]
    s["import_bytes"] = raw["import_bytes"]
    s["runs"] = len(runs)
    if raw.get("overlay"):
        for key in ("main_shown_ms", "main_hidden_ms"):
            s[f"overlay_{key}"] = statistics.median(raw["overlay"][key])
        s["overlay_runs"] = len(raw["overlay"]["main_shown_ms"])
    if raw.get("serial"):
        serial = raw["serial"]["runs"]
        s["serial_total_ms"] = statistics.median([r["total_ms"] for r in serial])
        s["serial_png_ms"] = statistics.median([r["png_ms"] for r in serial])
        s["serial_png_bytes"] = raw["serial"]["png_bytes"]
    return s


def rows(s: dict) -> list[tuple[str, str, str, str]]:
    def r(a, b):
        return f"{a / b:.2f}x" if b else "-"

    return [
        (f"capture {WIDTH}x{HEIGHT} -> PNG data URL (median of {s['runs']})", f"{s['total_ms']:.1f} ms",
         f"{s['floor_stored_ms']:.1f} ms  the same picture stored, level 0 (the encoder's floor; goal <= 2x)",
         r(s["total_ms"], s["floor_stored_ms"])),
        ("", "", f"{s['floor_shm_ms']:.1f} ms  raw MIT-SHM read", r(s["total_ms"], s["floor_shm_ms"])),
        ("", "", f"{s['floor_getimage_ms']:.1f} ms  raw GetImage read", r(s["total_ms"], s["floor_getimage_ms"])),
        ("", "", f"{s['import_ms']:.1f} ms  ImageMagick import -window root (goal <= 0.5x)",
         r(s["total_ms"], s["import_ms"])),
        ("  of which grab (read + BGRX->RGBA), PNG, base64", f"{s['grab_ms']:.1f} / {s['png_ms']:.1f} / "
         f"{s['base64_ms']:.1f} ms", "", ""),
        ("  PNG size", f"{s['png_bytes'] / 1e6:.2f} MB", f"{s['import_bytes'] / 1e6:.2f} MB  import's PNG",
         r(s["png_bytes"], s["import_bytes"])),
        ("", "", f"{s['stored_bytes'] / 1e6:.2f} MB  stored", r(s["png_bytes"], s["stored_bytes"])),
    ] + ([
        ("  the same, deflate on one thread", f"{s['serial_total_ms']:.1f} ms",
         f"PNG {s['serial_png_ms']:.1f} ms, {s['serial_png_bytes'] / 1e6:.2f} MB",
         r(s["total_ms"], s["serial_total_ms"])),
    ] if "serial_total_ms" in s else []) + ([
        (f"screen_capture_start -> overlay mapped, main shown (median of {s['overlay_runs']})",
         f"{s['overlay_main_shown_ms']:.0f} ms", "150 ms  the goal", r(s["overlay_main_shown_ms"], 150)),
        ("  the same, main hidden", f"{s['overlay_main_hidden_ms']:.0f} ms", "150 ms  the goal",
         r(s["overlay_main_hidden_ms"], 150)),
    ] if "overlay_main_shown_ms" in s else [])


def _cell(x: dict) -> str:
    return f"{x['filter']} {x['ms']:.0f}/{x['bytes'] / 1e6:.2f}/{x['ms'] * x['bytes'] / 1e6:.0f}"


def raw_text(raw: dict) -> str:
    out = []
    for key, title in (("ours", "capture"), ("serial", "capture, deflate on one thread")):
        if key not in raw:
            continue
        ours = raw[key]
        out.append(f"{title} (level {ours['level']}, filter {ours['filter']}, strategy {ours.get('strategy', '-')}, "
                   f"threads {ours.get('threads', 1) or 'all'}, shared memory "
                   f"{'yes' if ours['shared_memory'] else 'no'}, {ours['png_bytes'] / 1e6:.2f} MB), ms per run: "
                   "total, grab, PNG, base64 | stored PNG, MIT-SHM, GetImage:")
        for i, r in enumerate(ours["runs"], 1):
            out.append(f"  run {i}: {r['total_ms']:.1f}, {r['grab_ms']:.1f}, {r['png_ms']:.1f}, {r['base64_ms']:.1f} | "
                       f"{r['floor_stored_ms']:.1f}, {r['floor_shm_ms']:.1f}, {r['floor_getimage_ms']:.1f}")
    out.append("  import -window root: " + ", ".join(f"{v:.0f}" for v in raw["import_ms"]) + " ms")
    if raw.get("overlay"):
        for key, title in (("main_shown_ms", "main shown"), ("main_hidden_ms", "main hidden")):
            out.append(f"screen_capture_start -> overlay mapped, {title}: "
                       + ", ".join(f"{v:.0f}" for v in raw["overlay"][key]) + " ms")
    for name, m in raw["matrix"].items():
        where = m.get("file", "the scene")
        out.append(f"PNG settings on {where} ({m['width']}x{m['height']}), median ms / MB / ms x MB:")
        groups: dict[tuple, list] = {}
        for x in m["results"]:
            key = (x.get("threads", 1), x.get("strategy", "default"), x["level"])
            groups.setdefault(key, []).append(x)
        for (threads, strategy, level), cells in groups.items():
            how = "one thread" if threads == 1 else "split across threads"
            extra = "" if strategy == "default" else f", {strategy}"
            out.append(f"  {how}{extra}, level {level}: " + ", ".join(_cell(x) for x in cells))
    return "\n".join(out)
