"""The table of figures beside their baselines, the raw runs, and the JSON file."""

from __future__ import annotations

import json
import statistics
from pathlib import Path


def median(values: list[float]) -> float:
    return statistics.median(values)


def mib(kib: float) -> float:
    return kib / 1024


def ratio(a: float, b: float) -> str:
    return f"{a / b:.2f}x" if b else "-"


def summarise(raw: dict) -> dict:
    """The figures from the raw runs: medians, and each ratio program / baseline."""
    s: dict = {}
    prog, bare1, bare15 = raw["program"], raw["bare_1"], raw["bare_15"]
    s["launch_s"] = {"program": median([r["launch_s"] for r in prog]),
                     "bare_1": median([r["launch_s"] for r in bare1])}
    s["pss_mib"] = {"program": mib(median([r["total_kib"] for r in prog])),
                    "bare_15": mib(median([r["total_kib"] for r in bare15])),
                    "bare_1": mib(median([r["total_kib"] for r in bare1]))}
    if all(r.get("own_total_kib") for k in ("program", "bare_15", "bare_1") for r in raw[k]):
        s["own_pss_mib"] = {k: mib(median([r["own_total_kib"] for r in raw[k]]))
                            for k in ("program", "bare_15", "bare_1")}
    s["uss_mib"] = {k: mib(median([sum(p["uss_kib"] for p in r["processes"]) for r in raw[k]]))
                    for k in ("program", "bare_15", "bare_1")}
    s["others_mapping_webkit_max"] = max(r["others_mapping_webkit"] for k in ("program", "bare_15", "bare_1")
                                         for r in raw[k])
    rt = raw["roundtrip"]
    s["roundtrip_ms"] = {k: median([r["ms_per_call"] for r in v["rounds"]]) for k, v in rt.items()}
    s["ratios"] = {
        "launch": s["launch_s"]["program"] / s["launch_s"]["bare_1"],
        "pss_vs_bare_15": s["pss_mib"]["program"] / s["pss_mib"]["bare_15"],
        "pss_vs_bare_1": s["pss_mib"]["program"] / s["pss_mib"]["bare_1"],
        "roundtrip": s["roundtrip_ms"]["program"] / s["roundtrip_ms"]["bare_webdriver"],
    }
    if "own_pss_mib" in s:
        s["ratios"]["own_pss_vs_bare_15"] = s["own_pss_mib"]["program"] / s["own_pss_mib"]["bare_15"]
        s["ratios"]["own_pss_vs_bare_1"] = s["own_pss_mib"]["program"] / s["own_pss_mib"]["bare_1"]
    return s


def table(s: dict, cfg: dict) -> str:
    rows = [("figure", "program", "baseline", "ratio")]
    L, P, R = s["launch_s"], s["pss_mib"], s["roundtrip_ms"]
    rows.append((f"launch to visible titled window (median of {cfg['runs']})",
                 f"{L['program']:.3f} s", f"{L['bare_1']:.3f} s  bare, 1 view", ratio(L["program"], L["bare_1"])))
    rows.append((f"idle PSS, all processes, {cfg['settle']:g} s after (median)",
                 f"{P['program']:.1f} MiB", f"{P['bare_15']:.1f} MiB  bare, 15 related views",
                 ratio(P["program"], P["bare_15"])))
    rows.append(("", "", f"{P['bare_1']:.1f} MiB  bare, 1 view", ratio(P["program"], P["bare_1"])))
    if "own_pss_mib" in s:
        O = s["own_pss_mib"]
        rows.append(("  the same, pages split only within its own tree", f"{O['program']:.1f} MiB",
                     f"{O['bare_15']:.1f} MiB  bare, 15 related views", ratio(O["program"], O["bare_15"])))
        rows.append(("", "", f"{O['bare_1']:.1f} MiB  bare, 1 view", ratio(O["program"], O["bare_1"])))
    rows.append((f"round trip page->native->page (median of {cfg['rounds']} x {cfg['calls']})",
                 f"{R['program']:.3f} ms", f"{R['bare_webdriver']:.3f} ms  bare handler, same loop",
                 ratio(R["program"], R["bare_webdriver"])))
    if "bare_self" in R:
        rows.append(("", "", f"{R['bare_self']:.3f} ms  bare handler, page-started",
                     ratio(R["program"], R["bare_self"])))
    widths = [max(len(r[i]) for r in rows) for i in range(4)]
    out = []
    for n, r in enumerate(rows):
        out.append("  ".join(c.ljust(widths[i]) for i, c in enumerate(r)).rstrip())
        if n == 0:
            out.append("  ".join("-" * w for w in widths))
    U = s["uss_mib"]
    out.append("")
    out.append(f"private memory (USS, no shared pages): program {U['program']:.1f} MiB, bare 15 views "
               f"{U['bare_15']:.1f} MiB, bare 1 view {U['bare_1']:.1f} MiB")
    if s["others_mapping_webkit_max"]:
        out.append(f"note: up to {s['others_mapping_webkit_max']} processes outside the benchmark mapped "
                   "libwebkit2gtk-4.1 while PSS was read; PSS shares those pages with them, so it reads "
                   "lower than on an idle machine")
    return "\n".join(out)


def raw_text(raw: dict) -> str:
    out = []
    for key, title in (("program", "program (15 declared windows)"), ("bare_1", "bare, 1 view"),
                       ("bare_15", "bare, 15 related views")):
        out.append(f"{title}:")
        for i, r in enumerate(raw[key], 1):
            names = ", ".join(f"{p['name']} {mib(p['pss_kib']):.1f}" for p in r["processes"])
            uss = sum(p["uss_kib"] for p in r["processes"])
            own = f"own-tree PSS {mib(r['own_total_kib']):.1f} MiB; " if r.get("own_total_kib") else ""
            out.append(f"  run {i}: launch {r['launch_s']:.3f} s, PSS {mib(r['total_kib']):.1f} MiB "
                       f"over {len(r['processes'])} processes ({names}); {own}USS {mib(uss):.1f} MiB; "
                       f"{r['others_mapping_webkit']} other processes map WebKit")
    out.append("round trip, ms per call in each round:")
    for key, v in raw["roundtrip"].items():
        out.append(f"  {key}: " + ", ".join(f"{r['ms_per_call']:.3f}" for r in v["rounds"])
                   + f"  (last answer: {json.dumps(v['rounds'][-1]['value'])})")
    for k in ("program", "bare_1", "bare_15"):
        for i, r in enumerate(raw[k], 1):
            if r.get("exit_code"):
                out.append(f"{k} run {i} exited with {r['exit_code']}: {r.get('stderr_tail', '')}")
    for d in raw.get("discarded", []):
        out.append(f"run again, not counted: {d['name']} with only "
                   f"{', '.join(p['name'] for p in d['processes'])}; exit {d['exit_code']}; "
                   f"stderr: {d.get('stderr_tail', '(empty)')}")
    for w in raw.get("warmup", []):
        out.append(f"warm-up, not counted: {w['name']} launch {w['launch_s']:.3f} s")
    return "\n".join(out)


def write_json(path: Path, data: dict) -> None:
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps(data, indent=2) + "\n")
