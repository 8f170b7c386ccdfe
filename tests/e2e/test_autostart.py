"""Start at logon as the settings pages switch it: the desktop entry in the user's autostart
folder, and the desktop's own start-up apps settings."""

import re
import shlex

from harness import register_handler, wait_until

ENTRY = "autostart/com.zarevo-plus.desktop"


def test_change_autostart_writes_the_entry_that_check_autostart_reads(app, desktop, program_path):
    entry = desktop.config / ENTRY
    assert app.invoke("setting", "check_autostart") == {"ok": True, "value": False}

    assert app.invoke("setting", "change_autostart", {"open": True}) == {"ok": True, "value": None}
    lines = entry.read_text().splitlines()
    assert lines[0] == "[Desktop Entry]"
    # An ordinary start of this very program: no arguments.
    assert f"Exec={program_path.resolve()}" in lines, lines
    assert "Hidden=true" not in lines
    assert app.invoke("setting", "check_autostart") == {"ok": True, "value": True}
    assert app.invoke("setting", "plugin:autostart|is_enabled") == {"ok": True, "value": True}

    assert app.invoke("setting", "change_autostart", {"open": False}) == {"ok": True, "value": None}
    assert not entry.exists()
    assert app.invoke("setting", "check_autostart") == {"ok": True, "value": False}


def test_a_failed_change_is_reported_and_answered_with_the_same_text(app, desktop):
    (desktop.config / "autostart").write_text("a file where the folder should be")
    expected = f"[auto_start] enable autostart failed: cannot create {desktop.config / 'autostart'}: Not a directory"
    assert app.invoke("setting", "change_autostart", {"open": True}) == {"ok": False, "err": expected}
    app.wait_for_output(rf"^\[error\] {re.escape(expected)}$", stream="stderr")


def test_start_up_apps_opens_the_desktops_own_settings(desktop, standins, launch, program_path):
    marker = desktop.root / "session-settings.started"
    settings_program = desktop.bin / "xfce4-session-settings"
    settings_program.write_text(f"#!/bin/sh\nprintf '%s' \"$*\" > {shlex.quote(str(marker))}\n")
    settings_program.chmod(0o755)
    app = launch(program_path, env={"XDG_CURRENT_DESKTOP": "XFCE"})

    assert app.invoke("setting", "open_system_settings", {"page": "StartupApps"}) == {"ok": True, "value": None}
    wait_until(marker.exists, 15, "the desktop's start-up settings to start")
    assert marker.read_text() == ""


def test_start_up_apps_without_a_settings_program_opens_the_autostart_folder(desktop, standins, launch, program_path):
    files = register_handler(desktop, "stand-in-files", ["inode/directory"])
    app = launch(program_path, env={"XDG_CURRENT_DESKTOP": "XFCE"})

    assert app.invoke("setting", "open_system_settings", {"page": "StartupApps"}) == {"ok": True, "value": None}
    folder = desktop.config / "autostart"
    # GIO gives a handler of local files the folder's path, or its address where it takes those.
    received = wait_until(files.received, 15, "the file manager to start")
    assert received in ([str(folder)], [folder.as_uri()])
    assert folder.is_dir()


def test_a_start_clears_what_a_killed_entry_write_left_and_nothing_else(desktop, launch, program_path):
    folder = desktop.config / "autostart"
    folder.mkdir(parents=True)
    leftover = folder / ".com.zarevo-plus.desktop.partial-Ab12cD"
    leftover.write_text("[Desktop Entry]\nExec=half")
    theirs = [folder / "other-app.desktop", folder / ".other-app.desktop.partial-Ab12cD"]
    for path in theirs:
        path.write_text("theirs\n")
    app = launch(program_path)
    app.window("welcome")
    assert not leftover.exists()
    assert all(path.read_text() == "theirs\n" for path in theirs)
