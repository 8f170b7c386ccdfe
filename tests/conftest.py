"""Shared by the stand-in and end-to-end tests: in a parallel run (pytest-xdist), each worker
lists the tests it ran, in order, with outcome and time (set-up and tear-down included), in
<ZAREVO_E2E_LOG_DIR>/<worker>.log, so that what ran before a failure in the same worker can be
read afterwards."""

from __future__ import annotations

import os
import time
from pathlib import Path

_WORKER = os.environ.get("PYTEST_XDIST_WORKER")
_LOG_DIR = os.environ.get("ZAREVO_E2E_LOG_DIR")
_WORKER_LOG = Path(_LOG_DIR, f"{_WORKER}.log") if _WORKER and _LOG_DIR else None
_running: dict[str, list] = {}  # node id -> [seconds so far, outcome]


def pytest_runtest_logreport(report):
    if _WORKER_LOG is None:
        return
    entry = _running.setdefault(report.nodeid, [0.0, "PASSED"])
    entry[0] += report.duration
    if report.failed and entry[1] == "PASSED":
        entry[1] = "FAILED" if report.when == "call" else f"ERROR ({report.when})"
    elif report.skipped and entry[1] == "PASSED":
        entry[1] = "SKIPPED"
    if report.when == "teardown":
        seconds, outcome = _running.pop(report.nodeid)
        with _WORKER_LOG.open("a") as log:
            log.write(f"{time.strftime('%H:%M:%S')} {outcome:8} {seconds:6.1f} s  {report.nodeid}\n")
