"""Fixtures of the end-to-end tests: per test a desktop of its own (Xvfb, session bus, openbox,
fresh folders), the stand-in servers on the test build's ports, and the program."""

from __future__ import annotations

import re
from pathlib import Path
from types import SimpleNamespace

import pytest

from harness import Desktop, Program, Settings, become_subreaper
from standins import PageStandIn, SiteStandIn, UpdateStandIn

become_subreaper()


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    setattr(item, f"report_{report.when}", report)


def _failed(request) -> bool:
    return any(getattr(getattr(request.node, f"report_{when}", None), "failed", False) for when in ("setup", "call"))


@pytest.fixture(scope="session")
def settings() -> Settings:
    return Settings.load()


@pytest.fixture
def artifacts(request, settings) -> Path:
    """Where this test's screenshots and, when it fails, its logs go (made when written)."""
    name = re.sub(r"[^A-Za-z0-9_.-]+", "_", request.node.nodeid.split("/")[-1])
    return settings.root / "tests" / "artifacts" / name


@pytest.fixture
def desktop(tmp_path, artifacts, request):
    d = Desktop(tmp_path / "desktop").start()
    yield d
    if _failed(request) and not (artifacts / "failure.png").exists():
        try:
            d.screenshot(artifacts / "failure.png")
        except Exception:
            pass
    d.stop()


@pytest.fixture
def standins(settings):
    """The site, update, frame and foreign stand-ins on the ports the test build expects; the
    update server fails the updater's check until a test sets `update.update_status = None`
    or makes an offer."""
    started = []
    try:
        frame = PageStandIn(title="Stand-in frame", port=settings.frame_port).start()
        started.append(frame)
        foreign = PageStandIn(title="Foreign page", port=settings.foreign_port).start()
        started.append(foreign)
        site = SiteStandIn(frame_origin=frame.origin, port=settings.site_port).start()
        started.append(site)
        update = UpdateStandIn(port=settings.update_port).start()
        # Until a test lets the update server answer, the welcome gate keeps probing: it builds
        # no main window and shows nothing behind the test's back.
        update.update_status = 503
        started.append(update)
        yield SimpleNamespace(site=site, update=update, frame=frame, foreign=foreign)
    finally:
        for s in reversed(started):
            s.stop()


@pytest.fixture
def launch(desktop, artifacts, request):
    """launch(binary, **Program options) starts a program on this test's desktop; each is
    stopped at teardown, after a screenshot and a copy of its logs when the test failed."""
    programs: list[Program] = []

    def start(binary, timeout: float = 60, **options) -> Program:
        program = Program(desktop, binary, artifacts, **options)
        programs.append(program)
        return program.start(timeout=timeout)

    yield start
    failed = _failed(request)
    for program in reversed(programs):
        if failed:
            try:
                program.screenshot("failure")
            except Exception:
                pass
            program.save_logs(artifacts)
        program.stop()


@pytest.fixture
def program_path(settings) -> Path:
    if not settings.program.is_file():
        pytest.fail(f"the program is not built: no {settings.program} (scripts/test builds it)", pytrace=False)
    return settings.program


@pytest.fixture
def app(program_path, standins, launch) -> Program:
    """The test build of the program, started with automation, the stand-ins already up."""
    return launch(program_path)
