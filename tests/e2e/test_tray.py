"""The tray icon in the real program, seen from a StatusNotifier watcher on the test's bus."""

from __future__ import annotations

from pathlib import Path

import pytest

from harness import png_size, wait_until
from harness.tray import StatusNotifierWatcher

SIGNED_OUT_TRAY = [
    "Text translation", "Image translation", "Document translation", "Voice translation", "Website translation",
    "---", "Capture and Translate Image", "---", "Log In", "Settings", "---", "Exit",
]


@pytest.fixture
def watcher(desktop):
    w = StatusNotifierWatcher(desktop.bus_address).start()
    yield w
    w.stop()


@pytest.fixture
def program(watcher, program_path, standins, launch):
    """The program, started once the panel's watcher is on the bus."""
    return launch(program_path, env={"LANGUAGE": "en"})


def test_tray_item_registers_hidden_with_our_icon_and_the_signed_out_menu(program, watcher, desktop):
    item = watcher.wait_for_item()
    props = item.properties()
    assert props["Status"] == "Passive"
    assert props["Title"] == "Zarevo Didu"
    assert props["Category"] == "ApplicationStatus"
    # The icon is a file of our own in a private folder of the runtime directory.
    folder = Path(props["IconThemePath"])
    assert folder == desktop.runtime / "com.zarevo-plus"
    icon = folder / f"{props['IconName']}.png"
    assert png_size(icon) == (128, 128)
    assert (folder.stat().st_mode & 0o777) == 0o700
    assert item.visible_entries() == SIGNED_OUT_TRAY


def test_page_shows_and_hides_the_tray_icon(program, watcher):
    item = watcher.wait_for_item()
    found = program.invoke("welcome", "plugin:tray|get_by_id", {"id": "tray"})
    assert found["ok"], found
    rid = found["value"]
    assert program.invoke("welcome", "plugin:tray|set_visible", {"rid": rid, "visible": True}) == {
        "ok": True, "value": None}
    item.wait_for_status("Active")
    assert program.invoke("welcome", "plugin:tray|set_title", {"rid": rid, "title": "Didu"})["ok"]
    wait_until(lambda: item.properties()["Title"] == "Didu", 10, "the new title")
    assert program.invoke("welcome", "plugin:tray|set_visible", {"rid": rid, "visible": False})["ok"]
    item.wait_for_status("Passive")
    assert program.invoke("welcome", "plugin:tray|get_by_id", {"id": "other"}) == {"ok": True, "value": None}
    # A tooltip is not something an indicator shows: not served.
    assert program.invoke("welcome", "plugin:tray|set_tooltip", {"rid": rid, "tooltip": "x"}) == {
        "ok": False, "err": "Command plugin:tray|set_tooltip not found"}


def test_clicking_settings_in_the_tray_menu_opens_the_settings_window(program, watcher):
    item = watcher.wait_for_item()
    assert program.invoke("welcome", "plugin:window|is_visible", {"label": "setting"})["value"] is False
    item.click("Settings")
    wait_until(lambda: program.invoke("welcome", "plugin:window|is_visible", {"label": "setting"})["value"], 10,
               "the settings window to show")
    program.window("setting")
    program.screenshot("settings-from-tray")



def test_the_sites_sign_in_shows_the_tray_icon_and_sign_out_hides_it(program, watcher, standins):
    item = watcher.wait_for_item()
    ua = program.run_js("welcome", "return navigator.userAgent")
    assert program.invoke("welcome", "main_create", {"ua": ua})["ok"]
    standins.site.log.wait_for(lambda e: e["path"] == "/", 20)

    # The same report from one of our own pages is not the site's: nothing changes.
    assert program.emit("welcome", "onLoginChanged", {"isLogin": True})["ok"]
    assert program.invoke("welcome", "is_logged_in") == {"ok": True, "value": False}
    assert item.properties()["Status"] == "Passive"
    assert program.emit("main", "onLoginChanged", {"isLogin": True})["ok"]
    item.wait_for_status("Active")
    wait_until(lambda: "Log out" in item.visible_entries(), 10, "the signed-in tray menu")
    assert "Log In" not in item.visible_entries()

    # Indicators have no double click: the secondary activation (a middle click on most panels)
    # brings main forward.
    assert program.invoke("welcome", "plugin:window|is_visible", {"label": "main"})["value"] is False
    item.secondary_activate()
    wait_until(lambda: program.invoke("welcome", "plugin:window|is_visible", {"label": "main"})["value"], 10,
               "main to show")

    assert program.emit("main", "onLoginChanged", {"isLogin": False})["ok"]
    item.wait_for_status("Passive")
    wait_until(lambda: item.visible_entries() == SIGNED_OUT_TRAY, 10, "the signed-out tray menu")
    # Each menu went in without a programming error logged on the way.
    assert "CRITICAL **" not in program.errors()
