"""Website translation in the real program: the site in main asks for the two views over a page
of another site, which appear where it asked, undecorated and without the focus; original
follows translate's scrolling; the website-language list sends the choice back; a hostile page
in the views gets nothing of the application."""

from __future__ import annotations

import json
import re
import time

from harness import wait_until
from harness.windows import painted, shown_windows, sign_in_and_show_main, visible

ORIGINAL_AT = [10, 20, 600, 500]
TRANSLATE_AT = [620, 20, 600, 500]


def _x(app, *argv: str) -> str:
    done = app.desktop.run(*argv)
    assert done.returncode == 0, f"{argv}: {done.stderr}"
    return done.stdout


def client_geometry(app, wid: str) -> tuple[int, int, int, int]:
    """The X window's content on the screen: x, y, width, height."""
    info = _x(app, "xwininfo", "-id", wid)
    field = lambda name: int(re.search(rf"{name}:\s+(-?\d+)", info).group(1))  # noqa: E731
    return field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")


def frame_extents(app, wid: str) -> tuple[int, ...]:
    """left, right, top, bottom of the frame the window manager put around it."""
    text = _x(app, "xprop", "-id", wid, "_NET_FRAME_EXTENTS")
    numbers = re.findall(r"\d+", text.split("=", 1)[1]) if "=" in text else []
    return tuple(int(n) for n in numbers) if numbers else (0, 0, 0, 0)


def prop(app, wid: str, name: str) -> str:
    return _x(app, "xprop", "-id", wid, name)


def active_window(app) -> int:
    text = _x(app, "xprop", "-root", "_NET_ACTIVE_WINDOW")
    return int(text.split("#", 1)[1].split(",")[0].strip(), 16)


def site_seen(app, event: str | None = None) -> list:
    seen = app.run_js("main", "return window.__siteSeen || []")
    return [s for s in seen if event is None or s["event"] == event]


def site_website_page(app, standins) -> str:
    """Main signed in, on screen, on the site's website-translation page; main's X window."""
    main = sign_in_and_show_main(app, standins)
    app.run_js("main", "location.assign('/website')")
    wait_until(lambda: app.run_js("main", "return typeof window.siteCreateViews === 'function'"), 20,
               "the site's website page")
    return main


def create_views(app, settings, path: str = "/article") -> tuple[str, str]:
    """The site asks for both views on a page of another site; their X windows."""
    before = shown_windows(app)
    url = f"http://127.0.0.1:{settings.foreign_port}{path}"
    answer = app.run_async("main", "const [u, o, t, done] = arguments; siteCreateViews(u, o, t).then(done, "
                                   "(e) => done({error: String(e)}))", url, ORIGINAL_AT, TRANSLATE_AT)
    assert answer == [None, None], answer
    views = wait_until(lambda: (lambda s: s if len(s) == 2 else None)(shown_windows(app) - before), 20,
                       "two new X windows")
    # Told apart by where they stand: original is the left one.
    original, translate = sorted(views, key=lambda w: client_geometry(app, w)[0])
    return original, translate


def open_views(app, standins, settings, path: str = "/article") -> tuple[str, str, str]:
    main = site_website_page(app, standins)
    return (main, *create_views(app, settings, path))


def test_the_views_stand_where_the_site_asked_over_main_without_frame_or_focus(app, standins, settings):
    main, original, translate = open_views(app, standins, settings)
    mx, my, _, _ = client_geometry(app, main)
    left, _, top, _ = frame_extents(app, main)
    outer_x, outer_y = mx - left, my - top
    for wid, (x, y, width, height) in ((original, ORIGINAL_AT), (translate, TRANSLATE_AT)):
        # main's outer corner plus the site's place and the creation offsets: +8, +50, width -2.
        assert client_geometry(app, wid) == (outer_x + x + 8, outer_y + y + 50, width - 2, height)
        assert frame_extents(app, wid) == (0, 0, 0, 0)
        assert prop(app, wid, "WM_TRANSIENT_FOR").strip().endswith(hex(int(main)))
        state = prop(app, wid, "_NET_WM_STATE")
        assert "_NET_WM_STATE_SKIP_TASKBAR" in state and "_NET_WM_STATE_SKIP_PAGER" in state, state
        # What the window manager is told: no frame, and of its functions only moving (the
        # window manager here still lists close among its own actions, whatever it is told).
        hints = [int(n, 16) for n in re.findall(r"0x[0-9a-f]+", prop(app, wid, "_MOTIF_WM_HINTS"))]
        assert hints[:3] == [0x3, 0x4, 0x0], hints
    # Shown without taking the focus from main.
    assert active_window(app) == int(main)

    standins.foreign.log.wait_for(lambda e: e["path"] == "/article", 20)
    for label in ("original", "translate"):
        wait_until(lambda: app.run_js(label, "return document.readyState === 'complete'"), 20, f"{label} loaded")
        painted(app, label)
    app.screenshot("views-over-main")

    # The site hears of each: translate's finished load, original's address and title.
    ready = wait_until(lambda: site_seen(app, "onWebsiteTranslationReady"), 20, "onWebsiteTranslationReady")
    assert ready[0]["payload"] == f"http://127.0.0.1:{settings.foreign_port}/article"
    assert ready[0]["source"] == {"kind": "native"}
    changed = wait_until(lambda: site_seen(app, "onWebsiteTranslationUrlChanged"), 20, "the address of original")
    assert changed[0]["payload"] == {"url": f"http://127.0.0.1:{settings.foreign_port}/article"}
    assert changed[0]["source"]["window"] == "original"
    title = wait_until(lambda: site_seen(app, "onWebsiteTitle"), 20, "the title of original")
    assert title[0]["payload"] == {"title": "Stand-in article"}


def test_translate_is_translated_and_original_follows_its_scrolling(app, standins, settings):
    _, _, translate_window = open_views(app, standins, settings)
    for label in ("original", "translate"):
        wait_until(lambda: app.run_js(label, "return document.readyState === 'complete'"), 20, f"{label} loaded")
    template = "<div class=`tip`>${text}</div> \"</script>"
    reply = app.run_async("main", "const [done] = arguments; siteTranslate(['en', \"ko'\"], 'https://api.example/t', "
                                  "{template: arguments[1], delay: 250}).then(() => done('ok'), (e) => done(String(e)))"
                          .replace("arguments[1]", json.dumps(template)))
    assert reply == "ok"
    # The translator got the texts as the site sent them, asked the site through the events and
    # wrote its answer into the page.
    wait_until(lambda: app.run_js("translate", "return document.getElementById('lead').textContent")
               == "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG.", 20, "the translated paragraph")
    calls = app.run_js("translate", "return window.__zarevo__.websiteTranslator.calls")
    assert calls[0] == ["initialize", {"url": "https://api.example/t"}]
    assert calls[1] == ["setTooltip", {"enabled": True, "event": "hover", "delay": 250, "skip": "same",
                                       "template": template}]
    assert calls[2] == ["translate", {"sourceLanguage": "en", "targetLanguage": "ko'"}]
    wait_until(lambda: site_seen(app, "onWebsiteTranslationTranslated"), 10, "onWebsiteTranslationTranslated")
    assert [s["payload"] for s in site_seen(app, "onWebsiteTranslationProgress")] == [{"e": 0.5}]
    load = site_seen(app, "onWebsiteTranslationLoad")
    assert load and load[0]["source"]["window"] == "translate"
    # Links that ask for a new window open in the view, also those the page adds later.
    assert app.run_js("translate", "return document.querySelectorAll('a[target]').length") == 0
    wait_until(lambda: app.run_js("original", "return !!document.getElementById('late') && "
                                              "document.querySelectorAll('a[target]').length === 0"), 10,
               "original's late link without its target")

    scroll_y = lambda label: app.run_js(label, "return window.scrollY")  # noqa: E731
    app.run_js("translate", "window.scrollTo(0, 400)")
    wait_until(lambda: scroll_y("original") == 400, 10, "original at 400")
    app.run_js("translate", "window.scrollBy(0, -150)")
    wait_until(lambda: scroll_y("original") == 250, 10, "original back at 250")
    # Scrolling original moves nothing else.
    app.run_js("original", "window.scrollTo(0, 0)")
    time.sleep(0.5)
    assert scroll_y("translate") == 250

    # At translate's bottom the wheel still moves original, which now lies 250 behind.
    app.run_js("translate", "window.scrollTo(0, document.body.scrollHeight)")
    bottom = wait_until(lambda: (lambda y: y if y > 250 else None)(scroll_y("translate")), 10, "translate's bottom")
    wait_until(lambda: scroll_y("original") == bottom - 250, 10, "original following to the bottom")
    before = scroll_y("original")
    x, y, _, _ = client_geometry(app, translate_window)
    _x(app, "xdotool", "mousemove", str(x + 200), str(y + 200))
    for _ in range(3):
        _x(app, "xdotool", "click", "5")
        time.sleep(0.2)
    wait_until(lambda: scroll_y("original") > before, 10, "the wheel to move original")
    assert scroll_y("translate") == bottom
    app.screenshot("original-follows")


def test_the_language_list_sends_the_choice_to_the_site_hides_and_focuses_main(app, standins, settings):
    main, _, _ = open_views(app, standins, settings)
    items = json.dumps([{"id": "ko", "label": "Korean"}, {"id": "en", "label": "English"}])
    # The close code follows the title: the language file's source-language title or another.
    assert app.invoke("main", "get_app_i18n_code") == {"ok": True, "value": "ko"}
    texts = json.loads((settings.root / "src" / "langs" / "ko.json").read_text())["desktop"]
    for title, code in ((texts["DESKTOP_SELECT_SORLANG"], "lag.sordropdown"),
                        (texts["DESKTOP_SELECT_TARLANG"], "lag.tgtdropdown")):
        before = len(site_seen(app))
        assert app.invoke("main", "website_translation_language_open",
                          {"items": items, "selected": "en", "title": title}) == {"ok": True, "value": None}
        wait_until(lambda: visible(app, "website-language"), 10, "the list on screen")
        wait_until(lambda: app.run_js("website-language", "return document.querySelectorAll('.language-item').length")
                   == 2, 10, "the list's rows")
        marked = app.run_js("website-language", "return document.querySelector('.language-item-button.active')"
                                                ".textContent")
        assert marked == "English"
        painted(app, "website-language")
        app.screenshot(f"language-list-{code}")
        app.run_js("website-language", "document.querySelectorAll('.language-item')[0].click()")
        wait_until(lambda: not visible(app, "website-language"), 10, "the list to hide")
        heard = wait_until(lambda: (lambda s: s if len(s) >= 2 else None)(
            [s for s in site_seen(app)[before:] if s["event"] in ("onWebsiteLanguageSelect", "onLogClick")]),
            10, "the choice and the close code")
        assert [(s["event"], s["payload"]) for s in heard] == [
            ("onWebsiteLanguageSelect", "ko"), ("onLogClick", {"zqj": "web", "area": code})]
        wait_until(lambda: active_window(app) == int(main), 10, "main to have the focus")


def test_destroy_removes_both_views(app, standins, settings):
    main, original, translate = open_views(app, standins, settings)
    assert app.invoke("main", "website_translation_destroy") == {"ok": True, "value": None}
    wait_until(lambda: not ({original, translate} & shown_windows(app)), 10, "the views to go")
    for wid in (original, translate):
        assert app.desktop.run("xwininfo", "-id", wid).returncode != 0
    assert "original" not in app.labels().values() and "translate" not in app.labels().values()
    assert visible(app, "main")


def test_links_and_new_windows_stay_in_the_view_and_other_schemes_are_refused(app, standins, settings):
    _, original_window, _ = open_views(app, standins, settings)
    at_article = "return location.pathname === '/article' && document.readyState === 'complete'"
    wait_until(lambda: app.run_js("original", at_article), 20, "original loaded")
    windows = len(app.driver.window_handles)
    for element, path in (("local", "/article"), ("file", "/article"), ("outside", "/elsewhere")):
        app.run_js("original", f"document.getElementById('{element}').click()")
        time.sleep(0.5)
        wait_until(lambda: app.run_js("original", "return location.pathname") == path, 10, f"original at {path}")
        if path != "/article":
            app.run_js("original", "history.back()")
            wait_until(lambda: app.run_js("original", at_article), 10, "back")
    # window.open without the user's click opens nothing at all ...
    app.run_js("original", "window.open('/unasked')")
    time.sleep(0.5)
    assert app.run_js("original", "return location.pathname") == "/article"
    # ... and with it, the page opens in the view itself.
    x, y, _, _ = client_geometry(app, original_window)
    rect = app.run_js("original", "const r = document.getElementById('opener').getBoundingClientRect(); "
                                  "return [r.left + r.width / 2, r.top + r.height / 2]")
    _x(app, "xdotool", "mousemove", str(x + round(rect[0])), str(y + round(rect[1])), "click", "1")
    wait_until(lambda: app.run_js("original", "return location.pathname") == "/opened", 10, "original at /opened")
    assert len(app.driver.window_handles) == windows
    paths = [e["path"] for e in standins.foreign.log.entries()]
    assert "/opened" in paths and "/unasked" not in paths


def test_a_hostile_page_in_the_views_gets_nothing_of_the_application(app, standins, settings):
    manifests = (settings.root / "native" / "shell" / "permissions").glob("*.json")
    commands = json.loads((settings.root / "native" / "permissions" / "commands.json").read_text())
    names = list(commands["commands"])
    for path in manifests:
        manifest = json.loads(path.read_text())
        names += [f"plugin:{manifest['plugin']}|{c}" for c in manifest.get("commands", [])
                  if manifest.get("plugin") != "event"]
    standins.foreign.hostile_commands = names
    standins.foreign.hostile_events = [
        "onLoginChanged", "onLoggedIn", "onNavigateUrl", "onNavigationChanged", "deep-link://new-url",
        "onAccountData", "onReceiveCaptureOptions", "onScreenCaptured", "onErrorData", "onSettingOpenSection",
        "onThemeChanged", "onLogClick", "onWebsiteLanguageData", "onWebsiteLanguageSelect",
        "onWebsiteTranslationReady"]
    main = site_website_page(app, standins)
    app.listen("welcome", "onLoginChanged")
    create_views(app, settings, "/hostile")
    for label in ("original", "translate"):
        attack = wait_until(lambda: (lambda a: a if a and a["done"] else None)(
            app.run_js(label, "return window.__attack || null")), 30, f"the attack in {label}")
        assert len(attack["invoked"]) == len(names) > 100
        # The application's commands are refused by the access table; a plugin command may
        # also be unknown to this build. Either way nothing ran.
        passed = {c: r for c, r in attack["invoked"].items()
                  if r["ok"] or not (r["err"] == f"Command {c} not allowed by ACL"
                                     or (c.startswith("plugin:") and r["err"] == f"Command {c} not found"))}
        assert passed == {}, passed
        assert not [n for n, r in attack["listened"].items() if r["ok"]], attack["listened"]
        assert not [n for n, r in attack["emitted"].items() if r["ok"]], attack["emitted"]
        assert attack["heard"] == []
    # Nothing ran: still signed in despite the forged sign-out, main still on its page, nobody
    # heard the forgery.
    assert app.invoke("welcome", "is_logged_in")["value"] is True
    assert app.run_js("main", "return location.pathname") == "/website"
    assert app.events("welcome", "onLoginChanged") == []
    assert "/hijacked" not in [e["path"] for e in standins.site.log.entries()]
    assert active_window(app) == int(main)
