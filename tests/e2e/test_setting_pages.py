"""The settings page, the exit dialog, the account menu and the error dialog in the real program:
their choices reach the native side (autostart entry, store, quit flow), the site's texts show as
text. Screenshots, light and dark, go to tests/artifacts for a person to look at."""

from __future__ import annotations

import json
import time

import pytest

from harness import wait_until
from harness.store import STORE, store_file, write_store
from harness.windows import close_with_alt_f4, painted, sign_in_and_show_main, visible

ENTRY = "autostart/com.zarevo-plus.desktop"

CHECKED = "return [...document.querySelectorAll('input[name=\"' + arguments[0] + '\"]')].filter(i => i.checked).map(i => i.value)"
CLICK = "document.querySelector(arguments[0]).click()"
EXPANDED = "return [...document.querySelectorAll('.zw-collapse__toggle[aria-expanded=\"true\"]')].map(b => b.getAttribute('aria-label'))"
TEXT = "const el = document.querySelector(arguments[0]); return el ? el.textContent : null"


def _stored(desktop) -> dict:
    path = store_file(desktop)
    return json.loads(path.read_text()) if path.exists() else {}


def _checked(app, label: str, group: str) -> list[str]:
    return app.run_js(label, CHECKED, group)


def _page_up(app, label: str, page: str) -> None:
    wait_until(lambda: app.run_js(label, f"return !!document.querySelector('[data-page=\"{page}\"]')"), 20,
               f"the {page} page in {label}")


def _deliver(app, command: str, args: dict, check, what: str) -> None:
    """Runs the command that has native code send a page its data, until `check` holds: a page
    registers its listeners a moment after it shows."""
    def sent_and_seen():
        assert app.invoke("welcome", command, args)["ok"], command
        return _soon(check)

    wait_until(sent_and_seen, 15, what)


def _forged_and_ignored(app, label: str, event: str, payload, unchanged) -> None:
    """Another page emits `event` with `payload`; once it has reached `label` (a listener of the
    test sees it there, with that page as its source), `unchanged` must still hold."""
    app.listen(label, event)
    assert app.emit("welcome", event, payload)["ok"]
    seen = wait_until(lambda: app.events(label, event), 10, f"the forged {event} in {label}")
    assert seen[-1]["source"]["kind"] == "page" and seen[-1]["source"]["window"] == "welcome", seen
    assert unchanged(), f"{label} acted on {event} from a page"


def _soon(check) -> bool:
    deadline = time.monotonic() + 1
    while time.monotonic() < deadline:
        if check():
            return True
        time.sleep(0.05)
    return False


def test_start_at_logon_chosen_on_the_settings_page_is_the_autostart_entry(app, desktop):
    entry = desktop.config / ENTRY
    _page_up(app, "setting", "Setting")
    # A fresh store: start at logon as the system says, the shortcut on, the dialog asked.
    wait_until(lambda: _checked(app, "setting", "autoStart") == ["disabled"], 10, "start at logon shown off")
    assert _checked(app, "setting", "globalShortCut") == ["enabled"]
    assert _checked(app, "setting", "exitType") == ["answer"]

    # A page cannot open a section; the one the start-at-logon prompt asks for opens, the others
    # stay closed.
    _forged_and_ignored(app, "setting", "onSettingOpenSection", "autoStart",
                        lambda: app.run_js("setting", EXPANDED) == [])
    _deliver(app, "setting_open", {"section": "autoStart"}, lambda: len(app.run_js("setting", EXPANDED)) == 1,
             "the start-at-logon section to open")

    app.run_js("setting", CLICK, 'input[name="autoStart"][value="enabled"]')
    wait_until(entry.exists, 10, "the autostart entry")
    assert f"Exec={app.binary.resolve()}" in entry.read_text().splitlines()
    wait_until(lambda: _checked(app, "setting", "autoStart") == ["enabled"], 10, "start at logon shown on")
    assert app.invoke("setting", "check_autostart") == {"ok": True, "value": True}

    app.run_js("setting", CLICK, 'input[name="autoStart"][value="disabled"]')
    wait_until(lambda: not entry.exists(), 10, "the autostart entry to go")
    wait_until(lambda: _checked(app, "setting", "autoStart") == ["disabled"], 10, "start at logon shown off again")
    # Start at logon lives in the system, never in the store.
    assert "autoStart" not in _stored(desktop)


def test_settings_choices_land_in_the_store_and_are_read_again_on_focus(app, desktop):
    _page_up(app, "setting", "Setting")
    app.run_js("setting", CLICK, 'input[name="globalShortCut"][value="disabled"]')
    app.run_js("setting", CLICK, 'input[name="exitType"][value="background"]')
    # Each choice is saved once its click is logged, so either may reach the file first.
    chosen = {"globalShortCut": "disabled", "quitType": "background"}
    wait_until(lambda: {key: _stored(desktop).get(key) for key in chosen} == chosen, 10, "both choices in the store file")
    # The native side reads the same store: the copy shortcut is off now.
    assert app.invoke("exit", "plugin:store|get", {"path": STORE, "key": "globalShortCut"})["value"] == [True, "disabled"]

    # Another page stores a choice; the settings page shows it once its window gains focus.
    assert app.invoke("exit", "plugin:store|set", {"path": STORE, "key": "quitType", "value": "terminate"})["ok"]
    app.run_js("setting", "window.dispatchEvent(new Event('focus'))")
    wait_until(lambda: _checked(app, "setting", "exitType") == ["terminate"], 10, "the settings page to re-read")


@pytest.fixture
def recorded(program_path, standins, launch):
    return launch(program_path, record_exit=True)


def test_exit_dialog_remembered_exit_ends_the_program_and_stores_terminate(recorded, standins, desktop):
    app = recorded
    main = sign_in_and_show_main(app, standins)
    close_with_alt_f4(app, main)
    wait_until(lambda: visible(app, "exit"), 15, "the exit dialog")
    assert not visible(app, "welcome")
    _page_up(app, "exit", "QuitAlert")
    painted(app, "exit")
    app.screenshot("exit-dialog")

    app.run_js("exit", CLICK, "#noDisplay")
    app.run_js("exit", CLICK, ".alert__footer .zk-button--variant-outlined")
    assert app.exit_status() == 0
    assert _stored(desktop)["quitType"] == "terminate"


def test_exit_dialog_background_hides_main_and_the_next_close_asks_no_more(app, standins, desktop):
    # Start at logon on, so that no start-at-logon prompt stands in the way later.
    assert app.invoke("setting", "change_autostart", {"open": True})["ok"]
    main = sign_in_and_show_main(app, standins)
    close_with_alt_f4(app, main)
    wait_until(lambda: visible(app, "exit"), 15, "the exit dialog")

    app.run_js("exit", CLICK, "#noDisplay")
    app.run_js("exit", CLICK, ".alert__footer .zk-button--variant-filled")
    wait_until(lambda: not visible(app, "main") and not visible(app, "exit"), 10, "main and the dialog to hide")
    assert app.running()
    assert _stored(desktop)["quitType"] == "background"

    # Shown again and closed again: hidden at once, no dialog.
    assert app.invoke("welcome", "show_main")["ok"]
    wait_until(lambda: visible(app, "main"), 10, "main on screen again")
    close_with_alt_f4(app, main)
    wait_until(lambda: not visible(app, "main"), 10, "main to hide on its close")
    # The same exit request either hides main or opens the dialog, never both.
    assert not visible(app, "exit")
    assert app.running()

    # With "background" stored the dialog, opened again, offers no box.
    app.run_js("exit", "window.dispatchEvent(new Event('focus'))")
    wait_until(lambda: app.run_js("exit", "return document.getElementById('noDisplay') === null"), 10,
               "the box to go")


def test_error_payload_shows_its_texts_as_text(app):
    _page_up(app, "error", "Error")
    payload = {"title": "<b>Upload</b> failed", "buttonLabel": "Retry", "body": "<img src=x onerror=\"window.__hit=1\">too large"}
    _deliver(app, "error_open", payload, lambda: app.run_js("error", TEXT, ".error-dialog__title") == payload["title"],
             "the error title")
    assert app.run_js("error", TEXT, ".error-dialog__body") == payload["body"]
    assert app.run_js("error", "return document.querySelector('.error-dialog b, .error-dialog img') === null")
    assert app.run_js("error", "return window.__hit === undefined")
    buttons = app.run_js("error", "return [...document.querySelectorAll('.error-dialog button')].map(b => b.textContent)")
    assert buttons[1] == "Retry"

    _forged_and_ignored(app, "error", "onErrorData", {"title": "Forged", "button_label": "Close", "body": ""},
                        lambda: app.run_js("error", TEXT, ".error-dialog__title") == payload["title"])
    assert app.invoke("welcome", "error_open", {"title": "Signed out", "buttonLabel": "Close", "body": ""})["ok"]
    wait_until(lambda: app.run_js("error", TEXT, ".error-dialog__title") == "Signed out", 10, "the second error")
    assert app.run_js("error", "return !!document.querySelector('svg[data-icon=\"WarningIcon\"]')")


def _theme(app, label: str) -> str | None:
    return app.run_js(label, "return document.documentElement.getAttribute('color-theme')")


def test_the_sites_theme_answer_in_the_account_menu_themes_every_page_and_is_kept(app, standins, desktop):
    _page_up(app, "account", "Account")
    account = {"name": "<i>Kim</i>", "email": "kim@example.com", "theme": "light", "isNew": True}
    _deliver(app, "gnb_account_open", account, lambda: app.run_js("account", TEXT, ".account__name") == "<i>Kim</i>",
             "the account name")
    assert app.run_js("account", "return document.querySelector('.account i') === null")
    _forged_and_ignored(app, "account", "onAccountData", {**account, "name": "Forged"},
                        lambda: app.run_js("account", TEXT, ".account__name") == "<i>Kim</i>")

    # The theme button only asks the site; the site's answer is what changes the theme.
    app.listen("welcome", "onThemeSelect")
    app.run_js("account", CLICK, ".zk-tooltip:nth-child(2) .account__theme")
    wait_until(lambda: app.events("welcome", "onThemeSelect"), 10, "the theme request")
    assert app.events("welcome", "onThemeSelect")[0]["payload"] == {"theme": "dark"}

    # Only the site in main answers; another page's word changes nothing.
    _forged_and_ignored(app, "account", "onThemeChanged", {"theme": "dark"},
                        lambda: _theme(app, "welcome") != "dark" and "theme" not in _stored(desktop))
    ua = app.run_js("welcome", "return navigator.userAgent")
    assert app.invoke("welcome", "main_create", {"ua": ua})["ok"]
    standins.site.log.wait_for(lambda e: e["path"] == "/", 20)
    assert app.emit("main", "onThemeChanged", {"theme": "dark"})["ok"]
    for label in ("welcome", "setting", "exit", "error"):
        wait_until(lambda: _theme(app, label) == "dark", 15, f"{label} to turn dark")
    wait_until(lambda: _stored(desktop).get("theme") == "dark", 10, "the theme in the store file")
    pressed = app.run_js("account", "return [...document.querySelectorAll('.account__theme[aria-pressed=\"true\"]')].length")
    assert pressed == 1


# Each dialog opens through its command, with the data native code hands its page.
PREVIEWS = {
    "setting": ("setting_open", {}, "Setting", None),
    "account": ("gnb_account_open", {"name": "김자레보", "email": "zarevo.user@example.com", "theme": "system",
                                     "isNew": True}, "Account", (".account__email", "zarevo.user@example.com")),
    "error": ("error_open", {"title": "파일을 올리지 못했습니다", "buttonLabel": "다시 시도",
                             "body": "파일이 너무 큽니다. 10 MB 이하의 파일을 올려 주세요."},
              "Error", (".error-dialog__body", "파일이 너무 큽니다. 10 MB 이하의 파일을 올려 주세요.")),
}


@pytest.mark.parametrize("theme", ["light", "dark"])
def test_screenshots_of_the_pages_in_both_themes(program_path, standins, launch, desktop, theme):
    write_store(desktop, {"theme": theme})
    app = launch(program_path)
    app.artifacts.mkdir(parents=True, exist_ok=True)
    main = sign_in_and_show_main(app, standins)

    close_with_alt_f4(app, main)
    wait_until(lambda: visible(app, "exit"), 15, "the exit dialog")
    wait_until(lambda: _theme(app, "exit") == theme, 15, f"the exit dialog to be {theme}")
    painted(app, "exit")
    app.screenshot(f"exit-{theme}")
    app.run_js("exit", CLICK, ".alert__footer .zk-button--variant-filled")
    wait_until(lambda: not visible(app, "exit"), 10, "the exit dialog to hide")

    # "terminate" with start at logon off: the one-time prompt instead of the end.
    assert app.invoke("welcome", "plugin:store|set", {"path": STORE, "key": "quitType", "value": "terminate"})["ok"]
    assert app.invoke("welcome", "show_main")["ok"]
    wait_until(lambda: visible(app, "main"), 10, "main on screen again")
    close_with_alt_f4(app, main)
    wait_until(lambda: visible(app, "auto-start-alert"), 15, "the start-at-logon prompt")
    painted(app, "auto-start-alert")
    app.screenshot(f"auto-start-alert-{theme}")
    app.run_js("auto-start-alert", CLICK, ".alert__footer .zk-button--variant-filled")
    wait_until((desktop.config / ENTRY).exists, 10, "the autostart entry from the prompt")
    wait_until(lambda: not visible(app, "auto-start-alert"), 10, "the prompt to close")
    assert app.running()

    for name, (command, args, page, shown) in PREVIEWS.items():
        _page_up(app, name, page)
        if shown:
            field, expected = shown
            _deliver(app, command, args, lambda: app.run_js(name, TEXT, field) == expected, f"the {name} data")
        else:
            assert app.invoke("welcome", command, args)["ok"]
        wait_until(lambda: visible(app, name), 10, f"the {name} window")
        wait_until(lambda: _theme(app, name) == theme, 15, f"{name} to be {theme}")
        painted(app, name)
        app.screenshot(f"{name}-{theme}")
        assert app.invoke("welcome", "plugin:window|hide", {"label": name})["ok"]
