"""Process trees from /proc: who descends from a pid, what they weigh, and stopping them by pid."""

from __future__ import annotations

import ctypes
import os
import re
import signal
import time
from array import array
from collections import Counter
from dataclasses import dataclass

PR_SET_CHILD_SUBREAPER = 36


def become_subreaper() -> None:
    """Orphaned helpers of a program we started come back to us, so we can still stop them."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


@dataclass(frozen=True)
class Proc:
    pid: int
    start: int  # start time in clock ticks: tells a pid from a later process given the same pid
    name: str


def _stat(pid: int) -> tuple[str, int, int] | None:
    """(comm, ppid, starttime) of a live process."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            raw = f.read().decode(errors="replace")
    except OSError:
        return None
    # comm may hold spaces and parentheses: it ends at the last ')'.
    close = raw.rfind(")")
    comm = raw[raw.find("(") + 1 : close]
    fields = raw[close + 2 :].split()
    return comm, int(fields[1]), int(fields[19])


def proc(pid: int) -> Proc | None:
    s = _stat(pid)
    return Proc(pid, s[2], s[0]) if s else None


def alive(p: Proc) -> bool:
    s = _stat(p.pid)
    return bool(s) and s[2] == p.start and _state(p.pid) != "Z"


def _state(pid: int) -> str:
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            raw = f.read().decode(errors="replace")
        return raw[raw.rfind(")") + 2]
    except OSError:
        return "X"


def tree(root: int) -> list[Proc]:
    """root and every live descendant of it, root first."""
    children: dict[int, list[int]] = {}
    info: dict[int, tuple[str, int, int]] = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        s = _stat(int(entry))
        if s:
            info[int(entry)] = s
            children.setdefault(s[1], []).append(int(entry))
    if root not in info:
        return []
    found, todo = [], [root]
    while todo:
        pid = todo.pop(0)
        if pid in info:
            found.append(Proc(pid, info[pid][2], info[pid][0]))
            todo.extend(sorted(children.get(pid, [])))
    return found


def cpu_ticks(pid: int) -> int | None:
    """User and system CPU time of a live process so far, in clock ticks."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return int(fields[11]) + int(fields[12])


def memory_kib(pid: int) -> dict | None:
    """PSS, RSS and USS (private pages only) from smaps_rollup."""
    fields = {}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 2 and parts[0].endswith(":") and parts[1].isdigit():
                    fields[parts[0][:-1]] = int(parts[1])
    except OSError:
        return None
    if "Pss" not in fields:
        return None
    return {"pss_kib": fields["Pss"], "rss_kib": fields.get("Rss", 0),
            "uss_kib": fields.get("Private_Clean", 0) + fields.get("Private_Dirty", 0)}


def others_mapping(library: str, ours: set[int]) -> int:
    """How many processes outside `ours` map `library`: PSS splits its pages with them too."""
    count = 0
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in ours:
            continue
        try:
            with open(f"/proc/{entry}/maps") as f:
                if any(library in line for line in f):
                    count += 1
        except OSError:
            continue
    return count


def reap_children() -> None:
    """Collects the exit status of any child of ours that has ended (subreaped ones too)."""
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def stop(procs: list[Proc], grace: float = 5.0) -> list[Proc]:
    """SIGTERM to the first (the program), then SIGKILL to whatever of the list outlives the
    grace time; the ones signalled."""
    signalled = []
    if not procs:
        return signalled
    head = procs[0]
    if alive(head):
        os.kill(head.pid, signal.SIGTERM)
        signalled.append(head)
    deadline = time.monotonic() + grace
    while time.monotonic() < deadline and any(alive(p) for p in procs):
        reap_children()
        time.sleep(0.05)
    for p in procs:
        if alive(p):
            try:
                os.kill(p.pid, signal.SIGKILL)
                signalled.append(p)
            except ProcessLookupError:
                pass
    deadline = time.monotonic() + grace
    while time.monotonic() < deadline and any(alive(p) for p in procs):
        reap_children()
        time.sleep(0.02)
    reap_children()
    return signalled


_VMA = re.compile(r"^([0-9a-f]+)-([0-9a-f]+) ")
_PFN_MASK = (1 << 55) - 1
_PAGE = os.sysconf("SC_PAGE_SIZE")


def _frames(pid: int) -> tuple[int, list[int]]:
    """(KiB of pages mapped once, frames of the pages in areas that share some). Pages mapped
    once count whole in any split, so only the areas with shared pages need their frames."""
    areas, vma, once = [], None, 0
    fields: dict[str, int] = {}

    def close() -> None:
        nonlocal once
        if vma is None or not fields.get("Rss"):
            return
        if fields.get("Shared_Clean", 0) + fields.get("Shared_Dirty", 0) == 0:
            once += fields["Rss"]
        else:
            areas.append(vma)

    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            m = _VMA.match(line)
            if m:
                close()
                vma, fields = (int(m.group(1), 16), int(m.group(2), 16)), {}
            else:
                parts = line.split()
                if len(parts) >= 2 and parts[1].isdigit():
                    fields[parts[0].rstrip(":")] = int(parts[1])
        close()
    pfns: list[int] = []
    with open(f"/proc/{pid}/pagemap", "rb") as pm:
        for start, end in areas:
            pm.seek(start // _PAGE * 8)
            entries = array("Q")
            entries.frombytes(pm.read((end - start) // _PAGE * 8))
            pfns.extend(e & _PFN_MASK for e in entries if e >> 63)
    return once, pfns


def own_pss_kib(pids: list[int]) -> dict[int, int] | None:
    """PSS as if no process outside `pids` existed: each resident page split only among the
    mappings of these processes. None when page frames cannot be read (they read as 0 unless
    root)."""
    try:
        frames = {pid: _frames(pid) for pid in pids}
    except OSError:
        return None
    if any(f[1] and not any(f[1]) for f in frames.values()):
        return None
    counts = Counter()
    for _, f in frames.values():
        counts.update(f)
    kib = _PAGE // 1024
    return {pid: round(once + sum(kib / counts[x] for x in f)) for pid, (once, f) in frames.items()}
