"""The welcome gate, the information page and the update history in the real program, against
the site and update stand-ins. Screenshots, light and dark, go to tests/artifacts."""

from __future__ import annotations

import pytest
from selenium.common.exceptions import WebDriverException

from harness import wait_until
from harness.store import write_store
from harness.windows import painted, visible

FOOTER = """
    const footer = document.querySelector('[data-footer]');
    return footer && {
        kind: footer.dataset.footer,
        buttons: [...footer.querySelectorAll('button')].map((b) => ({text: b.textContent, disabled: b.disabled})),
    };
"""


def _footer(app):
    return app.run_js("welcome", FOOTER)


def _click(app, label: str, text: str) -> None:
    script = """
        const b = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === arguments[0]);
        if (!b) return false;
        // After this script has answered: a click may end the program.
        setTimeout(() => b.click(), 0);
        return true;
    """
    assert app.run_js(label, script, text), f"no button {text!r} in {label}"


def _in_english(app, label: str) -> None:
    """Texts are read only once the page speaks the system's language, never on the first text."""
    wait_until(lambda: app.run_js(label, "return document.documentElement.lang") == "en", 30,
               f"the page of {label} to turn English")


def _start(launch, program_path, **options):
    """The program in English, once the welcome page has taken the system's language."""
    app = launch(program_path, env={"LANGUAGE": "en_US.UTF-8"}, **options)
    _in_english(app, "welcome")
    return app


def test_a_signed_in_user_goes_to_main_without_a_press(program_path, standins, launch):
    standins.update.update_status = None
    app = _start(launch, program_path)
    wait_until(lambda: visible(app, "main"), 30, "main to be shown")
    assert not visible(app, "welcome")
    assert standins.update.log.entries(path="/update/type") == []
    assert _footer(app)["kind"] == "login"


def test_a_signed_out_user_gets_log_in_which_shows_main(program_path, standins, launch, settings):
    # Main is built first, while the gate still cannot reach the update server, and the site
    # sends it to the account host (the site's address under another host name), which keeps
    # loading: main reports "not signed in" each time, once the gate listens too.
    standins.update.update_status = 500
    standins.site.sign_in_page = f"http://localhost:{settings.site_port}/account"
    app = _start(launch, program_path)
    ua = app.run_js("welcome", "return navigator.userAgent")
    assert app.invoke("welcome", "main_create", {"ua": ua})["ok"]
    standins.site.log.wait_for(lambda e: e["path"] == "/account", 20)
    standins.update.update_status = None

    footer = wait_until(lambda: (f := _footer(app)) and f["kind"] == "login" and f, 30, "the Log In footer")
    assert footer["buttons"] == [{"text": "Log In", "disabled": False}]
    assert not visible(app, "main")
    _click(app, "welcome", "Log In")
    wait_until(lambda: visible(app, "main"), 15, "main to be shown")
    wait_until(lambda: not visible(app, "welcome"), 15, "welcome to be hidden")


def test_a_sign_in_page_that_redirects_to_the_account_host_means_signed_out(program_path, standins, launch,
                                                                            settings):
    # The first start as it happens: the gate builds main itself once the update server
    # answers, and the site's sign-in page answers a signed-out user with an HTTP redirect to
    # the account host.
    standins.update.update_status = None
    standins.site.sign_in_page = f"http://localhost:{settings.site_port}/account"
    standins.site.sign_in_redirect = True
    app = _start(launch, program_path)
    standins.site.log.wait_for(lambda e: e["path"] == "/account", 30)

    footer = wait_until(lambda: (f := _footer(app)) and f["kind"] == "login" and f, 30, "the Log In footer")
    assert footer["buttons"] == [{"text": "Log In", "disabled": False}]
    assert not visible(app, "main")
    assert visible(app, "welcome")


def test_a_forced_update_offers_exit_and_update_only(program_path, standins, launch):
    standins.update.offer("9.0.0")
    standins.update.update_type = "forced"
    app = _start(launch, program_path, record_exit=True)
    footer = wait_until(lambda: (f := _footer(app)) and f["kind"] == "forced" and f, 30, "the forced offer")
    assert [b["text"] for b in footer["buttons"]] == ["Exit", "Update"]
    heading = app.run_js("welcome", "return document.querySelector('h1').textContent")
    assert heading == "Please update the app"
    asked = standins.update.log.entries(path="/update/type")
    assert [e["query"]["version"] for e in asked] == [["1.10.0"]]
    assert not visible(app, "main")
    assert visible(app, "welcome")

    # The updater refuses to replace a build tree, which is no install: the failure view, and back to the offer.
    _click(app, "welcome", "Update")
    wait_until(lambda: app.run_js("welcome", "return !!document.querySelector('.welcome-failure')"), 15,
               "the failure view")
    _click(app, "welcome", "Cancel Update")
    footer = wait_until(lambda: (f := _footer(app)) and f["kind"] == "forced" and f, 10, "the offer again")
    assert footer["buttons"][1] == {"text": "Update", "disabled": False}
    assert not visible(app, "main")

    try:
        _click(app, "welcome", "Exit")
    except WebDriverException:
        pass  # the program may end before the driver hears back
    assert app.exit_status() == 0


@pytest.mark.parametrize("theme", ["light", "dark"])
def test_screenshots_of_the_welcome_carousel(program_path, standins, launch, desktop, theme):
    # With the update server failing the gate keeps probing, and the carousel stays on screen.
    standins.update.update_status = 500
    write_store(desktop, {"theme": theme})
    app = _start(launch, program_path)
    wait_until(lambda: app.run_js("welcome", "return document.documentElement.getAttribute('color-theme')")
               == theme, 15, f"welcome to be {theme}")
    wait_until(lambda: (f := _footer(app)) and f["kind"] == "waiting", 15, "the waiting footer")
    slides = app.run_js("welcome", "return [...document.querySelectorAll('.welcome-slide h3')].map((h) => h.textContent)")
    assert len(slides) == 5
    # The waiting button's animation is drawn, and moves.
    frame = "const s = document.querySelector('[data-footer] .zw-spinner__animation svg'); return s && s.innerHTML;"
    first = wait_until(lambda: (f := app.run_js("welcome", frame)) and "<path" in f and f, 10, "the spinner drawn")
    wait_until(lambda: app.run_js("welcome", frame) != first, 5, "the spinner to move")
    painted(app, "welcome")
    app.screenshot(f"welcome-{theme}")


@pytest.mark.parametrize("theme", ["light", "dark"])
def test_screenshots_of_the_offer_the_information_and_the_history(program_path, standins, launch, desktop, theme):
    standins.update.offer("9.0.0")
    # Notes with an entity (the page decodes it through the document), strong and raw HTML.
    first, *rest = standins.update.history
    standins.update.history = [{**first, "notes": {"en": "- Faster start &ndash; **twice**\n- Fixes <b>raw</b>"}},
                               *rest]
    write_store(desktop, {"theme": theme})
    app = _start(launch, program_path)
    wait_until(lambda: (f := _footer(app)) and f["kind"] == "manual", 30, "the manual offer")
    painted(app, "welcome")
    app.screenshot(f"update-offer-{theme}")

    assert app.invoke("welcome", "update_history_open")["ok"]
    _in_english(app, "history")
    titles = wait_until(
        lambda: app.run_js("history", "return [...document.querySelectorAll('.history-release')]"
                                      ".map((r) => r.textContent)") or None, 15, "the release list")
    assert titles == ["[Update] v1.10.02026.3.2", "[Update] v1.9.02026.1.20"]
    app.run_js("history", "document.querySelector('.zw-collapse__toggle').click()")
    notes = app.run_js("history", "return document.querySelector('.history-notes').innerHTML")
    assert notes == "<ul><li>Faster start \u2013 <strong>twice</strong></li><li>Fixes </li></ul>"
    painted(app, "history")
    app.screenshot(f"update-history-{theme}")
    assert app.invoke("history", "plugin:window|hide")["ok"]

    # Nothing but the tray opens the information window yet, so its page is shown in the
    # welcome window (wider than its own).
    app.run_js("welcome", "location.assign('/info')")
    wait_until(lambda: app.run_js("welcome", "return location.pathname") == "/info", 15, "the info page")
    _in_english(app, "welcome")
    wait_until(lambda: app.run_js("welcome", "return document.querySelector('h1')?.textContent") == "v. 1.10.0",
               15, "the version")
    wait_until(lambda: app.run_js("welcome", "return [...document.querySelectorAll('button')].some("
                                             "(b) => b.textContent === 'Update')"), 15, "Update on the info page")
    painted(app, "welcome")
    app.screenshot(f"info-{theme}")
