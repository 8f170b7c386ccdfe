"""Main, mini and popup on the stand-in site, in the real program."""

from __future__ import annotations

import time
from urllib.parse import quote

import pytest

from harness import wait_until
from harness.windows import painted

UA_TOKEN = " WexaDesktop,DireriVizaApp/WIN,v1.10.0"


def _main_create(app) -> str:
    ua = app.run_js("welcome", "return navigator.userAgent")
    assert app.invoke("welcome", "main_create", {"ua": ua}) == {"ok": True, "value": None}
    return ua


def test_main_opens_on_the_sites_sign_in_page_with_the_desktop_agent(app, standins, settings):
    ua = _main_create(app)
    login = standins.site.log.wait_for(lambda e: e["path"] == "/login", 20)
    assert login["query"]["url"] == [settings.web_origin]
    assert login["target"] == "/login?url=" + quote(settings.web_origin, safe="")
    assert login["headers"]["user-agent"] == ua + UA_TOKEN
    # The stand-in leads on to the target; main stays hidden until something shows it.
    standins.site.log.wait_for(lambda e: e["path"] == "/", 20)
    assert app.invoke("main", "plugin:window|is_visible") == {"ok": True, "value": False}
    assert app.run_js("main", "return navigator.userAgent") == ua + UA_TOKEN

    # Welcome hears that main is on the site: signed in.
    app.listen("welcome", "onLoggedIn")
    assert app.invoke("welcome", "main_create", {"ua": ua})["ok"]
    event = wait_until(lambda: app.events("welcome", "onLoggedIn"), 10, "onLoggedIn in welcome")[-1]
    assert event["payload"] == {"isLogin": True}


def test_the_site_opens_and_closes_a_popup_and_only_on_its_own_host(app, standins, settings):
    _main_create(app)
    standins.site.log.wait_for(lambda e: e["path"] == "/", 20)
    args = {"url": "/docs", "title": "Docs", "width": 500, "height": 400, "script": "document.title = 'scripted'"}
    assert app.invoke("main", "window_open", args) == {"ok": True, "value": None}
    standins.site.log.wait_for(lambda e: e["path"] == "/docs", 20)
    wait_until(lambda: app.run_js("popup", "return document.title") == "scripted", 15, "the popup's script")
    painted(app, "popup")
    app.screenshot("popup")
    assert app.invoke("main", "window_open", args)["ok"]
    wait_until(lambda: "popup" not in app.labels().values(), 10, "the popup to close")

    off_site = dict(args, url="@127.0.0.1:%d/x" % settings.foreign_port)
    assert app.invoke("main", "window_open", off_site)["ok"]
    standins.update.log.wait_for(
        lambda e: e["path"] == "/sentry" and "window_open: refused an address off the site" in e["body"], 15)
    assert "popup" not in app.labels().values()
    assert standins.foreign.log.entries() == []


# The site's script for the popup runs on the site's documents only, however it is written:
# one that closes its surroundings early must not reach a page the popup goes on to.
READ_BACK = "return {title: document.title, read: window.__read === undefined ? null : String(window.__read)}"


@pytest.mark.parametrize("script, on_site", [
    pytest.param("document.title = 'scripted'", {"title": "scripted", "read": None}, id="plain"),
    # Breaks out of every wrapper a text splice could give it; its text is no statement then.
    pytest.param("} })(); window.__read = document.body.innerText; (function () { {",
                 {"title": "Stand-in site", "read": None}, id="breakout"),
    # Leaves the load handler only: the site's own text, run on the site at the document's start.
    pytest.param("}; window.__read = 'left the handler'; window.onload = function () {",
                 {"title": "Stand-in site", "read": "left the handler"}, id="breakout-of-the-handler"),
])
def test_the_popups_script_runs_on_the_site_only(app, standins, settings, script, on_site):
    _main_create(app)
    standins.site.log.wait_for(lambda e: e["path"] == "/", 20)
    args = {"url": "/docs", "title": "Docs", "width": 500, "height": 400, "script": script}
    assert app.invoke("main", "window_open", args) == {"ok": True, "value": None}
    wait_until(lambda: app.run_js("popup", "return document.readyState") == "complete", 15, "the popup to load")
    wait_until(lambda: app.run_js("popup", READ_BACK) == on_site, 10, "the script's effect on the site")

    # Another host: the same loopback server a port away would be the site's host still.
    foreign = "http://localhost:%d/" % settings.foreign_port
    app.window("popup")
    app.driver.get(foreign)
    wait_until(lambda: app.run_js("popup", "return location.href") == foreign
               and app.run_js("popup", "return document.readyState") == "complete", 15, "the foreign page")
    assert app.run_js("popup", READ_BACK) == {"title": "Foreign page", "read": None}
    assert standins.foreign.log.entries(), "the popup did go to the foreign page"


def test_a_start_link_leads_the_sign_in_on_to_its_page(program_path, standins, launch, settings):
    app = launch(program_path, args=["--automation", "zarevo-plus://app/image"])
    _main_create(app)
    login = standins.site.log.wait_for(lambda e: e["path"] == "/login", 20)
    assert login["query"]["url"] == [settings.web_origin + "/image"]
    standins.site.log.wait_for(lambda e: e["path"] == "/image", 20)


@pytest.mark.parametrize("link", [
    "zarevo-plus://app@127.0.0.1:%d/",
    # Dot segments come off before the page sees the path, which would then begin "//".
    "zarevo-plus://app/..//127.0.0.1:%d/x",
    "zarevo-plus://app/.//127.0.0.1:%d/x",
])
def test_a_crafted_start_link_stays_on_the_site(program_path, standins, launch, settings, link):
    app = launch(program_path, args=["--automation", link % settings.foreign_port])
    _main_create(app)
    login = standins.site.log.wait_for(lambda e: e["path"] == "/login", 20)
    assert login["query"]["url"] == [settings.web_origin]
    app.wait_for_output(r"\[deep_link error\] ", stream="stderr")
    assert standins.foreign.log.entries() == []
    assert not [e for e in standins.site.log.entries() if e["path"].startswith("//")]


def test_sign_in_counts_only_when_the_site_in_main_reports_it(app, standins):
    _main_create(app)
    standins.site.log.wait_for(lambda e: e["path"] == "/", 20)
    assert app.emit("welcome", "onLoginChanged", {"isLogin": True})["ok"]
    assert app.invoke("welcome", "is_logged_in") == {"ok": True, "value": False}

    assert app.emit("main", "onLoginChanged", {"isLogin": True})["ok"]
    wait_until(lambda: app.invoke("welcome", "is_logged_in")["value"], 10, "the sign-in to count")
    # Signed in: mini is built, hidden, on the site's compact translator.
    standins.site.log.wait_for(lambda e: e["path"] == "/mini", 20)
    assert app.invoke("mini", "plugin:window|is_visible") == {"ok": True, "value": False}


BACK_HIDDEN = "const b = document.querySelector('[data-area=\"Back\"]'); return b && b.style.visibility === 'hidden'"


def test_the_sites_back_button_is_hidden_only_on_a_fresh_sign_in_page(app, standins):
    standins.site.auto_continue = False
    _main_create(app)
    standins.site.log.wait_for(lambda e: e["path"] == "/login", 20)
    wait_until(lambda: app.run_js("main", BACK_HIDDEN), 15, "the back button of the sign-in page to hide")

    app.run_js("main", "document.getElementById('continue').click()")
    standins.site.log.wait_for(lambda e: e["path"] == "/", 20)
    wait_until(lambda: app.run_js("main", "return location.pathname === '/' && document.readyState === 'complete'"),
               15, "main to show the site's home page")
    assert app.run_js("main", BACK_HIDDEN) is False


def test_the_back_button_hides_only_below_three_history_entries(app, standins):
    standins.site.auto_continue = False
    _main_create(app)
    standins.site.log.wait_for(lambda e: e["path"] == "/login", 20)
    for entries, hidden in [(1, True), (2, True), (3, False)]:
        if entries > 1:
            app.run_js("main", f"location.assign('/login?n={entries}')")
        wait_until(lambda: app.run_js("main", "return history.length + ' ' + document.readyState")
                   == f"{entries} complete", 15, f"the sign-in page with {entries} history entries")
        if hidden:
            wait_until(lambda: app.run_js("main", BACK_HIDDEN), 15, f"the back button to hide at {entries} entries")
        else:
            time.sleep(1)  # the page's load handler has run by then
            assert app.run_js("main", BACK_HIDDEN) is False


def test_main_reports_its_navigations(app, standins, settings):
    _main_create(app)
    standins.site.log.wait_for(lambda e: e["path"] == "/", 20)
    wait_until(lambda: app.run_js("main", "return document.readyState === 'complete'"), 15, "main's page to load")
    app.listen("welcome", "onNavigationChanged")
    heard: list[str] = []

    def next_report(what: str) -> str:
        def fresh():
            urls = [e["payload"]["url"] for e in app.events("welcome", "onNavigationChanged")]
            return urls[len(heard):] or None
        urls = wait_until(fresh, 10, f"the report of {what}")
        heard.extend(urls)
        return urls[-1].removeprefix(settings.web_origin)

    def loaded(path: str) -> None:
        wait_until(lambda: app.run_js("main", "return location.pathname + ' ' + document.readyState")
                   == f"{path} complete", 15, f"main to load {path}")

    app.run_js("main", "history.pushState({}, '', '/voice')")
    assert next_report("pushState") == "/voice"
    app.run_js("main", "history.replaceState({}, '', '/image')")
    assert next_report("replaceState") == "/image"
    app.run_js("main", "history.pushState({}, '', '/website')")
    assert next_report("pushState") == "/website"
    app.run_js("main", "history.back()")
    assert next_report("popstate") == "/image"
    # New documents: the site's own location.assign, and a reload.
    app.run_js("main", "location.assign('/docs')")
    assert next_report("location.assign") == "/docs"
    loaded("/docs")
    app.run_js("main", "location.reload()")
    assert next_report("a reload") == "/docs"
    loaded("/docs")
    assert len(heard) == 6, heard
