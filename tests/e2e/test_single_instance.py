"""One running copy: a second start hands its link to the running program and ends; a
crafted link goes nowhere; a copy killed outright does not block the next start."""

from __future__ import annotations

import os
import signal
import socket
import struct
import subprocess
import threading

import pytest

from harness.procs import alive, wait_until

UA = "Mozilla/5.0 (X11; Linux x86_64) stand-in"


def _main_create(app) -> None:
    assert app.invoke("welcome", "main_create", {"ua": UA}) == {"ok": True, "value": None}
    app.window("main")


def _second_start(program_path, desktop, *args: str, timeout: float = 30) -> int:
    done = subprocess.run([str(program_path), *args], env=desktop.env(), timeout=timeout,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return done.returncode


def test_a_second_start_with_a_link_sends_main_there_and_ends(app, standins, program_path, desktop):
    _main_create(app)
    assert _second_start(program_path, desktop, "zarevo-plus://app/voice?sl=en") == 0
    seen = standins.site.log.wait_for(lambda e: e["path"] == "/voice", timeout=20)
    assert "sl=en" in seen["target"]
    wait_until(lambda: app.invoke("main", "plugin:window|is_visible")["value"] is True, 10, "main shown")


def _connect(desktop) -> socket.socket:
    peer = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    peer.connect(str(desktop.runtime / "com.zarevo-plus" / "socket"))
    return peer


def test_peers_that_say_nothing_or_trickle_do_not_stop_a_start_handing_over(app, standins, program_path,
                                                                            desktop):
    _main_create(app)
    silent = [_connect(desktop) for _ in range(8)]
    trickling = _connect(desktop)
    stop = threading.Event()

    def trickle() -> None:
        # A full-size frame, announced and then sent a byte a second.
        frame = struct.pack(">I", 64 * 1024) + b"x" * (64 * 1024)
        for i in range(len(frame)):
            try:
                trickling.send(frame[i:i + 1])
            except OSError:
                return
            if stop.wait(1):
                return

    sender = threading.Thread(target=trickle)
    sender.start()
    try:
        # The later start hands over at once and ends; before, it gave up and ran a copy of its own.
        assert _second_start(program_path, desktop, "zarevo-plus://app/after-silence", timeout=20) == 0
        standins.site.log.wait_for(lambda e: e["path"] == "/after-silence", timeout=20)
        assert app.running()
    finally:
        stop.set()
        sender.join()
        for peer in silent + [trickling]:
            peer.close()


def test_a_start_whose_link_cannot_travel_reports_it(app, standins, program_path, desktop):
    _main_create(app)
    link = "zarevo-plus://app/long?q=" + "a" * (70 * 1024)
    done = subprocess.run([str(program_path), link], env=desktop.env(), timeout=30,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    # The rest of the start was still handed over (0), and the link is not lost unheard.
    assert done.returncode == 0
    assert ("[deep_link error] " + link).encode() in done.stderr
    assert app.running()


def test_twenty_starts_at_once_leave_one_copy_and_every_link_arrives(app, standins, program_path, desktop):
    standins.site.follow_navigate = False
    _main_create(app)
    app.listen("main", "onNavigateUrl")
    starts = [
        subprocess.Popen([str(program_path), f"zarevo-plus://app/n{i}"], env=desktop.env(),
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for i in range(20)
    ]
    codes = [p.wait(timeout=60) for p in starts]
    assert codes == [0] * 20
    wait_until(lambda: len(app.events("main", "onNavigateUrl")) >= 20, 20, "twenty navigations")
    paths = sorted(e["payload"] for e in app.events("main", "onNavigateUrl"))
    assert paths == sorted(f"/n{i}" for i in range(20))
    assert app.running()


def test_a_crafted_link_is_refused_and_reported(app, standins, program_path, desktop):
    _main_create(app)
    foreign = standins.foreign.origin.split("://", 1)[1]
    crafted = [f"zarevo-plus://app@{foreign}/x", f"zarevo-plus://app:1/{foreign}/x", "zarevo-plus://apple/x"]
    for link in crafted:
        assert _second_start(program_path, desktop, link) == 0
    # Handovers are served in order: once this one arrived, the crafted ones were handled.
    assert _second_start(program_path, desktop, "zarevo-plus://app/after") == 0
    standins.site.log.wait_for(lambda e: e["path"] == "/after", timeout=20)
    assert standins.foreign.log.entries() == []
    assert not [e for e in standins.site.log.entries() if e["path"] in ("/x", "le/x", "/le/x")]
    for link in crafted:
        app.wait_for_output(f"\\[deep_link error\\] {link}", stream="stderr")


def test_a_killed_copy_does_not_stop_the_next_start(app, standins, program_path, desktop):
    pid = app.pid
    assert pid and alive(pid)
    os.kill(pid, signal.SIGKILL)
    wait_until(lambda: not alive(pid), 10, "the first copy gone")
    assert (desktop.runtime / "com.zarevo-plus" / "socket").exists()

    fresh = subprocess.Popen([str(program_path)], env=desktop.env(), stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    try:
        # The fresh copy runs on: it took the lock rather than hand over to the dead one.
        with pytest.raises(subprocess.TimeoutExpired):
            fresh.wait(timeout=5)
        # And it listens: a later start hands over to it and ends.
        assert _second_start(program_path, desktop) == 0
        assert fresh.poll() is None
    finally:
        fresh.terminate()
        try:
            fresh.wait(timeout=10)
        except subprocess.TimeoutExpired:
            fresh.kill()
            fresh.wait(timeout=10)
