"""The table of figures beside their baselines, the raw runs, and the JSON file."""

from __future__ import annotations

import json
import statistics
from pathlib import Path

from . import capture, flood, sizes, subtitle, website


def median(values: list[float]) -> float:
    return statistics.median(values)


def mib(kib: float) -> float:
    return kib / 1024


def ratio(a: float, b: float) -> str:
    return f"{a / b:.2f}x" if b else "-"


def summarise(raw: dict) -> dict:
    """The figures from the raw runs: medians, and each ratio program / baseline. Only the
    measurements that ran have figures."""
    s: dict = {"ratios": {}}
    if raw.get("program"):
        _summarise_launch(raw, s)
    if raw.get("roundtrip"):
        rt = raw["roundtrip"]
        s["roundtrip_ms"] = {k: median([r["ms_per_call"] for r in v["rounds"]]) for k, v in rt.items()}
        s["ratios"]["roundtrip"] = s["roundtrip_ms"]["program"] / s["roundtrip_ms"]["bare_webdriver"]
    if raw.get("sizes"):
        s["sizes"] = {k: {kind: sizes.totals(v["files"], kind) for kind in ("script", "style")}
                      for k, v in raw["sizes"].items()}
    if raw.get("capture"):
        s["capture"] = capture.summarise(raw["capture"])
        s["ratios"]["capture_vs_floor"] = s["capture"]["total_ms"] / s["capture"]["floor_stored_ms"]
        s["ratios"]["capture_vs_raw_read"] = s["capture"]["total_ms"] / s["capture"]["floor_shm_ms"]
        s["ratios"]["capture_vs_import"] = s["capture"]["total_ms"] / s["capture"]["import_ms"]
    if raw.get("website"):
        s["website"] = website.summarise(raw["website"])
        s["ratios"]["website_create"] = (s["website"]["program"]["create_to_painted_ms"]
                                         / s["website"]["floor"]["create_to_painted_ms"])
        s["ratios"]["website_follow_median"] = (s["website"]["program"]["follow_median_ms"]
                                                / s["website"]["floor"]["follow_median_ms"])
        s["ratios"]["website_follow_p95"] = (s["website"]["program"]["follow_p95_ms"]
                                             / s["website"]["floor"]["follow_p95_ms"])
    if raw.get("subtitle"):
        s["subtitle"] = raw["subtitle"]
    if raw.get("flood"):
        s["flood"] = raw["flood"]
    if raw.get("paint"):
        s["paint_ms"] = {k: {"window_to_fcp": median([r["window_to_fcp_ms"] for r in v]),
                             "navigation_to_fcp": median([r["fcp_ms"] for r in v])}
                         for k, v in raw["paint"].items()}
        s["ratios"]["paint"] = (s["paint_ms"]["program"]["window_to_fcp"]
                                / s["paint_ms"]["bare_static"]["window_to_fcp"])
        shows = [r["first_show_ms"] for r in raw["paint"]["program"] if "first_show_ms" in r]
        if shows:
            s["first_show_ms"] = {label: median([r[label] for r in shows]) for label in shows[0]}
    return s


def _summarise_launch(raw: dict, s: dict) -> None:
    prog, bare1, bare15 = raw["program"], raw["bare_1"], raw["bare_15"]
    s["launch_s"] = {"program": median([r["launch_s"] for r in prog]),
                     "bare_1": median([r["launch_s"] for r in bare1])}
    s["pss_mib"] = {"program": mib(median([r["total_kib"] for r in prog])),
                    "bare_15": mib(median([r["total_kib"] for r in bare15])),
                    "bare_1": mib(median([r["total_kib"] for r in bare1]))}
    if all(r.get("own_total_kib") for k in ("program", "bare_15", "bare_1") for r in raw[k]):
        s["own_pss_mib"] = {k: mib(median([r["own_total_kib"] for r in raw[k]]))
                            for k in ("program", "bare_15", "bare_1")}
    later = raw.get("idle_minute")
    if later and all(r.get("own_total_kib") for k in later for r in later[k]):
        s["own_pss_later_mib"] = {k: mib(median([r["own_total_kib"] for r in later[k]])) for k in later}
        s["ratios"]["own_pss_later_vs_bare_15"] = s["own_pss_later_mib"]["program"] / s["own_pss_later_mib"]["bare_15"]
    s["uss_mib"] = {k: mib(median([sum(p["uss_kib"] for p in r["processes"]) for r in raw[k]]))
                    for k in ("program", "bare_15", "bare_1")}
    s["others_mapping_webkit_max"] = max(r["others_mapping_webkit"] for k in ("program", "bare_15", "bare_1")
                                         for r in raw[k])
    s["ratios"].update({
        "launch": s["launch_s"]["program"] / s["launch_s"]["bare_1"],
        "pss_vs_bare_15": s["pss_mib"]["program"] / s["pss_mib"]["bare_15"],
        "pss_vs_bare_1": s["pss_mib"]["program"] / s["pss_mib"]["bare_1"],
    })
    if "own_pss_mib" in s:
        s["ratios"]["own_pss_vs_bare_15"] = s["own_pss_mib"]["program"] / s["own_pss_mib"]["bare_15"]
        s["ratios"]["own_pss_vs_bare_1"] = s["own_pss_mib"]["program"] / s["own_pss_mib"]["bare_1"]


def kb(n: float) -> str:
    return f"{n / 1000:,.1f} kB"


def table(s: dict, cfg: dict) -> str:
    rows = [("figure", "program", "baseline", "ratio")]
    if "launch_s" in s:
        rows += _launch_rows(s, cfg)
    if "roundtrip_ms" in s:
        R = s["roundtrip_ms"]
        rows.append((f"round trip page->native->page (median of {cfg['rounds']} x {cfg['calls']})",
                     f"{R['program']:.3f} ms", f"{R['bare_webdriver']:.3f} ms  bare handler, same loop",
                     ratio(R["program"], R["bare_webdriver"])))
        if "bare_webdriver_15" in R:
            rows.append(("", "", f"{R['bare_webdriver_15']:.3f} ms  the same, 15 views",
                         ratio(R["program"], R["bare_webdriver_15"])))
        if "bare_self" in R:
            rows.append(("", "", f"{R['bare_self']:.3f} ms  bare handler, page-started",
                         ratio(R["program"], R["bare_self"])))
        if "program_not_drawing" in R:
            rows.append(("  the same, neither page drawing", f"{R['program_not_drawing']:.3f} ms",
                         f"{R['bare_webdriver_not_drawing']:.3f} ms  bare handler, same loop",
                         ratio(R["program_not_drawing"], R["bare_webdriver_not_drawing"])))
            if "bare_webdriver_15_not_drawing" in R:
                rows.append(("", "", f"{R['bare_webdriver_15_not_drawing']:.3f} ms  the same, 15 views",
                             ratio(R["program_not_drawing"], R["bare_webdriver_15_not_drawing"])))
    if "paint_ms" in s:
        P = s["paint_ms"]
        for n, (key, label) in enumerate((("window_to_fcp", "window created -> first contentful paint"),
                                          ("navigation_to_fcp", "  navigation start -> the same paint"))):
            title = f"{label} (median of {cfg['runs']})" if n == 0 else label
            rows.append((title, f"{P['program'][key]:.0f} ms",
                         f"{P['bare_static'][key]:.0f} ms  bare, the page's static copy",
                         ratio(P["program"][key], P["bare_static"][key])))
            rows.append(("", "", f"{P['bare_react'][key]:.0f} ms  bare, minimal React page",
                         ratio(P["program"][key], P["bare_react"][key])))
    if "first_show_ms" in s:
        # No floor: a bare view shows what it has; the goal is a bound (150 ms) for a window loaded on
        # its first show, and these windows load at start, so this is what the user waits today.
        for n, (label, ms) in enumerate(s["first_show_ms"].items()):
            title = f"first show of a hidden window -> drawn (median of {cfg['runs']})" if n == 0 else ""
            rows.append((title, f"{ms:.0f} ms", f"{label}, goal at most 150 ms", ratio(ms, 150)))
    if "sizes" in s:
        S = s["sizes"]
        for kind, label in (("script", "page script modules (assets/*.js)"), ("style", "page stylesheets (assets/*.css)")):
            p, b = S["program"][kind], S["baseline"][kind]
            rows.append((f"{label}, raw", kb(p["bytes"]), f"{kb(b['bytes'])}  minimal React page",
                         ratio(p["bytes"], b["bytes"])))
            rows.append(("  gzip -9", kb(p["gzip_bytes"]), kb(b["gzip_bytes"]), ratio(p["gzip_bytes"], b["gzip_bytes"])))
    if "capture" in s:
        rows += capture.rows(s["capture"])
    if "website" in s:
        rows += website.rows(s["website"])
    if "subtitle" in s:
        rows += subtitle.rows(s["subtitle"])
    if "flood" in s:
        rows += flood.rows(s["flood"])
    widths = [max(len(r[i]) for r in rows) for i in range(4)]
    out = []
    for n, r in enumerate(rows):
        out.append("  ".join(c.ljust(widths[i]) for i, c in enumerate(r)).rstrip())
        if n == 0:
            out.append("  ".join("-" * w for w in widths))
    if "uss_mib" in s:
        U = s["uss_mib"]
        out.append("")
        out.append(f"private memory (USS, no shared pages): program {U['program']:.1f} MiB, bare 15 views "
                   f"{U['bare_15']:.1f} MiB, bare 1 view {U['bare_1']:.1f} MiB")
        if s["others_mapping_webkit_max"]:
            out.append(f"note: up to {s['others_mapping_webkit_max']} processes outside the benchmark mapped "
                       "libwebkit2gtk-4.1 while PSS was read; PSS shares those pages with them, so it reads "
                       "lower than on an idle machine")
    return "\n".join(out)


def _launch_rows(s: dict, cfg: dict) -> list[tuple[str, str, str, str]]:
    L, P = s["launch_s"], s["pss_mib"]
    rows = [(f"launch to visible titled window (median of {cfg['runs']})",
             f"{L['program']:.3f} s", f"{L['bare_1']:.3f} s  bare, 1 view", ratio(L["program"], L["bare_1"])),
            (f"idle PSS, all processes, {cfg['settle']:g} s+ after (median)",
             f"{P['program']:.1f} MiB", f"{P['bare_15']:.1f} MiB  bare, 15 related views",
             ratio(P["program"], P["bare_15"])),
            ("", "", f"{P['bare_1']:.1f} MiB  bare, 1 view", ratio(P["program"], P["bare_1"]))]
    if "own_pss_mib" in s:
        O = s["own_pss_mib"]
        rows.append(("  the same, pages split only within its own tree", f"{O['program']:.1f} MiB",
                     f"{O['bare_15']:.1f} MiB  bare, 15 related views", ratio(O["program"], O["bare_15"])))
        rows.append(("", "", f"{O['bare_1']:.1f} MiB  bare, 1 view", ratio(O["program"], O["bare_1"])))
    if "own_pss_later_mib" in s:
        A = s["own_pss_later_mib"]
        rows.append((f"  the same, {cfg['idle_minute']:g} s after the start (median of {cfg['mem_runs']})",
                     f"{A['program']:.1f} MiB", f"{A['bare_15']:.1f} MiB  bare, 15 related views",
                     ratio(A["program"], A["bare_15"])))
    return rows


def files_text(sizes_raw: dict) -> str:
    """The files of each page set other than scripts and stylesheets, by kind."""
    out = []
    for key, title in (("program", "the pages"), ("baseline", "the minimal React page")):
        files = sizes_raw[key]["files"]
        parts = []
        for kind in ("font", "picture", "other"):
            chosen = sorted((f for f in files if f["kind"] == kind), key=lambda f: -f["bytes"])
            if not chosen:
                continue
            named = ", ".join(f"{f['name']} {kb(f['bytes'])}" for f in chosen[:3])
            more = f", and {len(chosen) - 3} more" if len(chosen) > 3 else ""
            parts.append(f"{kind}s {len(chosen)}, {kb(sum(f['bytes'] for f in chosen))} ({named}{more})")
        code = ", ".join(f"{f['name']} {kb(f['bytes'])}" for f in files if f["kind"] in ("script", "style"))
        out.append(f"{title} ({sizes_raw[key]['dir']}): {code}; " + ("; ".join(parts) or "no other files"))
    return "\n".join(out)


def raw_text(raw: dict) -> str:
    out = []
    for key, title in (("program", "program (15 declared windows)"), ("bare_1", "bare, 1 view"),
                       ("bare_15", "bare, 15 related views")):
        if not raw.get(key):
            continue
        out.append(f"{title}:")
        for i, r in enumerate(raw[key], 1):
            names = ", ".join(f"{p['name']} {mib(p['pss_kib']):.1f}" for p in r["processes"])
            uss = sum(p["uss_kib"] for p in r["processes"])
            own = f"own-tree PSS {mib(r['own_total_kib']):.1f} MiB; " if r.get("own_total_kib") else ""
            out.append(f"  run {i}: launch {r['launch_s']:.3f} s, PSS {mib(r['total_kib']):.1f} MiB "
                       f"{r['settled_s']:g} s after, "
                       f"over {len(r['processes'])} processes ({names}); {own}USS {mib(uss):.1f} MiB; "
                       f"{r['others_mapping_webkit']} other processes map WebKit")
    for key, title in (("program", "program"), ("bare_15", "bare, 15 related views")):
        later = raw.get("idle_minute", {}).get(key)
        if later:
            out.append(f"{title}, idle together: " + "; ".join(
                f"own-tree PSS {mib(r['own_total_kib'] or 0):.1f} MiB {r['after_s']:g} s after the start ("
                + ", ".join(f"{p['name']} {mib(p['own_pss_kib'] or 0):.1f}" for p in r["processes"]) + ")"
                for r in later))
    if raw.get("roundtrip"):
        out.append("round trip, ms per call in each round:")
    for key, v in raw.get("roundtrip", {}).items():
        out.append(f"  {key}: " + ", ".join(f"{r['ms_per_call']:.3f}" for r in v["rounds"])
                   + f"  (last answer: {json.dumps(v['rounds'][-1]['value'])})")
        cpu = v["rounds"][-1].get("cpu_us_per_call")
        if cpu:
            out.append("    CPU per call in the last round: "
                       + ", ".join(f"{name} {us} us" for name, us in sorted(cpu.items(), key=lambda i: -i[1])))
    if raw.get("paint"):
        out.append("first contentful paint, ms after window creation (after navigation start; DOMContentLoaded, "
                   "load after navigation start):")
    for key, v in raw.get("paint", {}).items():
        out.append(f"  {key}: " + ", ".join(
            f"{r['window_to_fcp_ms']:.0f} ({r['fcp_ms']:.0f}; {_ms(r['dom_content_loaded_ms'])}, {_ms(r['load_ms'])})"
            for r in v) + f"  at {v[-1]['url']}")
    shows = [r["first_show_ms"] for r in raw.get("paint", {}).get("program", []) if "first_show_ms" in r]
    if shows:
        out.append("first show of a hidden window, ms from the show command to two frames drawn, each run:")
        for label in shows[0]:
            out.append(f"  {label}: " + ", ".join(f"{r[label]:.0f}" for r in shows))
    if raw.get("sizes"):
        out.append(files_text(raw["sizes"]))
    if raw.get("capture"):
        out.append(capture.raw_text(raw["capture"]))
    if raw.get("website"):
        out.append(website.raw_text(raw["website"]))
    if raw.get("subtitle"):
        out.append(subtitle.raw_text(raw["subtitle"]))
    if raw.get("flood"):
        out.append(flood.raw_text(raw["flood"]))
    for k in ("program", "bare_1", "bare_15"):
        for i, r in enumerate(raw.get(k, []), 1):
            if r.get("exit_code"):
                out.append(f"{k} run {i} exited with {r['exit_code']}: {r.get('stderr_tail', '')}")
    for d in raw.get("discarded", []):
        out.append(f"run again, not counted: {d['name']} with only "
                   f"{', '.join(p['name'] for p in d['processes'])}; exit {d['exit_code']}; "
                   f"stderr: {d.get('stderr_tail', '(empty)')}")
    for w in raw.get("warmup", []):
        if "launch_s" in w:
            out.append(f"warm-up, not counted: {w['name']} launch {w['launch_s']:.3f} s")
        else:
            out.append(f"warm-up, not counted: {w['name']} first contentful paint {w['window_to_fcp_ms']:.0f} ms "
                       "after the window's creation")
    return "\n".join(out)


def _ms(v: float | None) -> str:
    return "-" if v is None else f"{v:.0f}"


def write_json(path: Path, data: dict) -> None:
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps(data, indent=2) + "\n")
