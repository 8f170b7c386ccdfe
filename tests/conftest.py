"""Shared by the stand-in and end-to-end tests: in a parallel run (pytest-xdist), each worker
lists the tests it ran, in order, with outcome and time, in <ZAREVO_E2E_LOG_DIR>/<worker>.log,
so that what ran before a failure in the same worker can be read afterwards."""

from __future__ import annotations

import os
import time
from pathlib import Path

_WORKER = os.environ.get("PYTEST_XDIST_WORKER")
_LOG_DIR = os.environ.get("ZAREVO_E2E_LOG_DIR")
_WORKER_LOG = Path(_LOG_DIR, f"{_WORKER}.log") if _WORKER and _LOG_DIR else None


def pytest_runtest_logreport(report):
    if _WORKER_LOG is None or (report.passed and report.when != "call"):
        return
    outcome = "ERROR" if report.failed and report.when != "call" else report.outcome.upper()
    phase = "" if report.when == "call" else f" ({report.when})"
    with _WORKER_LOG.open("a") as log:
        log.write(f"{time.strftime('%H:%M:%S')} {outcome:7} {report.duration:6.1f} s  {report.nodeid}{phase}\n")
