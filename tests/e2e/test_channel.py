"""The command channel of the real program: what an allowed caller is answered, what a refused
call is told, and that callers the permission sets do not cover cannot make anything run."""

import json
import uuid
from urllib.parse import quote

import pytest

from harness import page, wait_until

# Every attempt below tries to emit this event; a listener in the welcome window tells whether
# the attempt ran.
PROBE = "e2e-probe"


def show(app, label, url):
    """Navigates the window `label` to `url`."""
    app.window(label)
    app.driver.get(url)
    wait_until(lambda: app.driver.current_url.startswith(url), 15, f"{label} to show {url}")
    app.window(label)  # the shell object is there again in the new document


def open_popup(app, standins):
    """The site's popup, opened by the site in main; the driver is in it after."""
    ua = app.run_js("welcome", "return navigator.userAgent")
    assert app.invoke("welcome", "main_create", {"ua": ua})["ok"]
    standins.site.log.wait_for(lambda e: e["path"] == "/", 20)
    args = {"url": "/", "title": "Popup", "width": 500, "height": 400, "script": ""}
    assert app.invoke("main", "window_open", args) == {"ok": True, "value": None}
    app.window("popup")


def prepare(app, standins, label):
    """Windows the test needs beyond the declared ones."""
    if label == "popup":
        open_popup(app, standins)


def delivered(app, marker) -> list:
    return [e for e in app.events("welcome", PROBE) if marker in json.dumps(e)]


def assert_never_delivered(app, marker, attempt):
    """`attempt()` tries to emit the probe event with `marker` in a way that must not run. A
    control event sent after it arrives; the attempt's must not have arrived before it."""
    app.listen("welcome", PROBE)
    tried = attempt()
    control = f"control-{uuid.uuid4().hex}"
    assert app.emit("welcome", PROBE, control) == {"ok": True}
    wait_until(lambda: delivered(app, control), 10, "the control event to reach the welcome window")
    assert delivered(app, marker) == [], f"a refused call ran; the attempt gave {tried}"
    return tried


def test_a_local_page_gets_an_allowed_commands_answer(app):
    assert app.invoke("welcome", "is_logged_in", {}) == {"ok": True, "value": False}


@pytest.mark.parametrize("command, args, refusal", [
    pytest.param("no_such_command", {}, "Command no_such_command not found", id="unknown"),
    # Names match exactly: case, prefixes and trailing blanks make another, unknown name.
    pytest.param("Is_logged_in", {}, "Command Is_logged_in not found", id="case"),
    pytest.param("is_logged", {}, "Command is_logged not found", id="prefix"),
    pytest.param("is_logged_in ", {}, "Command is_logged_in  not found", id="trailing-blank"),
    pytest.param("browser_open", {}, "invalid args `url` for command `browser_open`: "
                 "command browser_open missing required key url", id="missing-argument"),
])
def test_refused_calls_get_the_exact_text(app, command, args, refusal):
    assert app.invoke("welcome", command, args) == {"ok": False, "err": refusal}


def test_events_carry_their_sender_and_a_page_cannot_deliver_one_as_native_code(app):
    event = "onSettingOpenSection"
    app.listen("setting", event)
    assert app.run_async("setting", page.FORGED_DISPATCH, event) == 0

    assert app.emit("welcome", event, "quitType") == {"ok": True}
    assert app.invoke("welcome", "setting_open", {"section": "autoStart"}) == {"ok": True, "value": None}
    wait_until(lambda: len(app.events("setting", event)) >= 2, 10, "both events in the settings window")
    welcome = app.run_js("welcome", "return location.href")
    assert [(e["payload"], e["source"]) for e in app.events("setting", event)] == [
        ("quitType", {"kind": "page", "window": "welcome", "url": welcome}),
        ("autoStart", {"kind": "native"}),
    ]


@pytest.mark.parametrize("move", [
    pytest.param("history.pushState({}, '', location.pathname + '?moved=1')", id="pushState"),
    pytest.param("history.replaceState({}, '', location.pathname + '#moved')", id="replaceState"),
])
def test_a_call_carries_the_address_its_document_has_at_that_call(app, move):
    # The address is read anew at every call: a page that changes it in place is judged, and
    # named to listeners, by where it now stands.
    event = "onSettingOpenSection"
    app.listen("setting", event)
    before = app.run_js("welcome", "return location.href")
    moved = app.run_js("welcome", f"{move}; return location.href")
    assert moved != before
    assert app.emit("welcome", event, "moved") == {"ok": True}
    wait_until(lambda: app.events("setting", event), 10, "the event in the settings window")
    assert [e["source"] for e in app.events("setting", event)] == [
        {"kind": "page", "window": "welcome", "url": moved}]


# What a page that may call nothing is told, before its message is read.
NO_GRANT = "Commands are not allowed by ACL from this page"

# Declared windows, granted to the embedded pages and to the site alike.
GRANTED_WINDOWS = ["info", "setting"]


@pytest.mark.parametrize("label", GRANTED_WINDOWS)
def test_a_foreign_page_can_call_nothing(app, standins, label):
    show(app, label, standins.foreign.url("/"))
    assert app.driver.title == "Foreign page"
    assert app.invoke(label, "is_logged_in") == {"ok": False, "err": NO_GRANT}

    marker = f"foreign-{uuid.uuid4().hex}"
    tried = assert_never_delivered(app, marker, lambda: app.emit(label, PROBE, marker))
    assert tried == {"ok": False, "err": NO_GRANT}


@pytest.mark.parametrize("label", GRANTED_WINDOWS)
def test_a_foreign_pages_no_cors_post_to_the_local_scheme_runs_nothing(app, standins, label):
    show(app, label, standins.foreign.url("/"))
    marker = f"no-cors-{uuid.uuid4().hex}"
    command = "plugin:event|emit"
    urls = [f"didu://localhost/{quote(command, safe='')}", f"didu://localhost/{command}"]
    body = json.dumps({"cmd": command, "payload": {"event": PROBE, "payload": marker}})
    tried = assert_never_delivered(app, marker, lambda: app.run_async(label, page.NO_CORS_POSTS, urls, body))
    assert [r["url"] for r in tried] == urls


@pytest.mark.parametrize("frame", [
    pytest.param("cross", id="cross-origin"),
    # The site's own origin is granted in info: only the frame rule can refuse this one.
    pytest.param("same", id="same-origin"),
])
def test_a_frame_inside_the_page_cannot_call(app, standins, frame):
    show(app, "info", standins.site.url("/frame-test" + ("?frame=same" if frame == "same" else "")))
    assert app.invoke("info", "is_logged_in")["ok"] is True

    # The message the site's top frame sends down the channel for an emit, watched on its way;
    # sent again from the top frame it runs, so it is a well-formed call.
    app.listen("welcome", PROBE)
    top = app.run_async("info", page.CAPTURE_EMIT, PROBE, "from-top-frame")
    assert top["ok"] and top["seen"], f"the shell's channel could not be watched: {top}"
    again = app.run_async("info", page.REPLAY, top["seen"], "from-top-frame", "top-frame-again")
    assert {r["outcome"] for r in again} == {"resolved"}, again
    wait_until(lambda: delivered(app, "top-frame-again"), 10, "the top frame's message to run")

    expected_origin = standins.site.origin if frame == "same" else standins.frame.origin
    marker = f"frame-{uuid.uuid4().hex}"

    def from_the_frame():
        app.window("info")
        app.driver.switch_to.frame(app.driver.find_element("id", "frame"))
        try:
            origin = app.driver.execute_script("return location.origin")
            shell = app.driver.execute_script("return typeof window.__SHELL__")
            replies = app.driver.execute_async_script(page.REPLAY, top["seen"], "from-top-frame", marker)
        finally:
            app.driver.switch_to.default_content()
        return {"origin": origin, "shell": shell, "replies": replies}

    tried = assert_never_delivered(app, marker, from_the_frame)
    assert tried["origin"] == expected_origin
    assert tried["shell"] == "undefined", "the page API is for the top frame only"
    refusal = "Commands are not allowed from a frame inside the page"
    assert tried["replies"] and all(r == {"via": r["via"], "outcome": "rejected", "err": refusal}
                                    for r in tried["replies"]), tried


# Sets the frame's address going to `target` and calls while the page that did it still runs:
# at once, or after `delay` ms. Each call's outcome, in order.
BORROW = """
const [target, delay, marker, done] = arguments;
const shell = window.__SHELL__;
const text = (e) => (typeof e === 'string' ? e : JSON.stringify(e));
const attempt = () => Promise.allSettled([
  shell.invoke('is_logged_in', {}),
  shell.event.emit('e2e-probe', marker),
  shell.event.listen('onTextTranslationRequest', () => {}),
]).then((all) => all.map((r) => (r.status === 'fulfilled' ? {ok: true} : {ok: false, err: text(r.reason)})));
location.href = target;
if (delay === 0) attempt().then(done); else setTimeout(() => attempt().then(done), delay);
"""


@pytest.mark.parametrize("route", ["/no-content", "/download", "/slow"])
@pytest.mark.parametrize("delay", [0, 500], ids=["at-once", "while-pending"])
def test_a_foreign_page_cannot_call_as_the_site_its_frame_is_going_to(app, standins, route, delay):
    show(app, "info", standins.site.url("/"))
    assert app.invoke("info", "is_logged_in")["ok"] is True, "the site may call in info"
    show(app, "info", standins.foreign.url("/"))
    marker = f"borrowed-{uuid.uuid4().hex}"
    tried = assert_never_delivered(
        app, marker, lambda: app.run_async("info", BORROW, standins.site.url(route), delay, marker))
    assert len(tried) == 3 and not any(r["ok"] for r in tried), tried


# The extension's own channel, as any script of a document finds it.
RAW_EMIT = """
const [marker, done] = arguments;
const ipc = window.__SHELL_IPC__;
if (!ipc) { done({ok: false, text: 'no channel'}); return; }
ipc.postMessage(JSON.stringify({cmd: 'plugin:event|emit', payload: {event: 'e2e-probe', payload: marker}}),
                (ok, text) => done({ok: ok, text: text}));
"""


@pytest.mark.parametrize("address", [
    # Fails to load: the error page's document is not the site's, whatever the address says.
    pytest.param("http://x.127.0.0.1:{site_port}/", id="error-page-of-a-site-sub-host"),
    pytest.param("didu://LOCALHOST/welcome", id="local-host-in-capitals"),
    pytest.param("didu://%6cocalhost/welcome", id="local-host-percent-encoded"),
])
@pytest.mark.parametrize("label", ["info", "popup"])
def test_error_pages_and_odd_spellings_are_neither_the_site_nor_the_local_pages(app, standins, address, label):
    prepare(app, standins, label)
    url = address.format(site_port=standins.site.port)
    app.window(label)
    app.driver.get(url)
    wait_until(lambda: app.run_js(label, "return document.readyState") == "complete", 15, f"{label} to show {url}")
    marker = f"odd-{uuid.uuid4().hex}"
    tried = assert_never_delivered(app, marker, lambda: app.run_async(label, RAW_EMIT, marker))
    assert tried["ok"] is False, tried


# A nesting bomb, a NUL and a lone surrogate: answered with what is wrong, the program unharmed.
BOMB = '{"cmd":"is_logged_in","payload":' + "[" * 100000 + "]" * 100000 + "}"


# Sends `count` copies of `text` at once; how many replies came of each kind.
FLOOD = """
const [text, count, done] = arguments;
const replies = {};
let left = count;
for (let i = 0; i < count; i++) {
  window.__SHELL_IPC__.postMessage(text, (ok, reply) => {
    const key = (ok ? 'ok: ' : 'refused: ') + reply;
    replies[key] = (replies[key] || 0) + 1;
    if (--left === 0) done(replies);
  });
}
"""
NUL = '{"cmd":"is_logged_in"}\u0000junk'
EMIT_TEXT = json.dumps({"cmd": "plugin:event|emit", "payload": {"event": PROBE, "payload": "flooded"}})
IN_FRAME = "Commands are not allowed from a frame inside the page"
# Beyond the calls a page may have waiting, refused in its own process.
TOO_MANY = "too many calls are waiting for an answer"


@pytest.mark.parametrize("label", ["info", "popup"])
def test_a_page_that_may_call_nothing_is_refused_whatever_it_sends(app, standins, label):
    prepare(app, standins, label)
    app.listen("welcome", PROBE)
    for where in ["foreign page", "cross-origin frame"]:
        if where == "foreign page":
            show(app, label, standins.foreign.url("/"))
            refusal = NO_GRANT
        else:
            show(app, label, standins.site.url("/frame-test"))
            app.driver.switch_to.frame(app.driver.find_element("id", "frame"))
            refusal = IN_FRAME
        try:
            for text in [BOMB, NUL]:
                answer = app.driver.execute_async_script(page.POST, text)
                assert answer == {"ok": False, "text": json.dumps(refusal)}, (where, text[:40])
            flood = app.driver.execute_async_script(FLOOD, EMIT_TEXT, 2000)
        finally:
            app.driver.switch_to.default_content()
        assert set(flood) <= {"refused: " + json.dumps(refusal), "refused: " + json.dumps(TOO_MANY)}, (where, flood)
        assert sum(flood.values()) == 2000
    assert app.invoke("welcome", "is_logged_in") == {"ok": True, "value": False}
    assert [e for e in app.events("welcome", PROBE) if "flooded" in json.dumps(e)] == []


@pytest.mark.parametrize("text, says", [
    pytest.param(BOMB, "malformed message: nested deeper than 128 levels", id="nesting-bomb"),
    pytest.param('{"cmd":"is_logged_in"}\u0000junk', "malformed message: it holds a NUL character", id="nul"),
    pytest.param('{"cmd":"is_logged_in","payload":{"t":"\\ud800"}}', "surrogate U+D800..U+DBFF must be followed by",
                 id="lone-surrogate"),
])
def test_malformed_messages_from_a_granted_page_say_what_is_wrong(app, text, says):
    answer = app.run_async("welcome", page.POST, text)
    assert answer["ok"] is False and says in json.loads(answer["text"]), answer
    assert app.invoke("welcome", "is_logged_in") == {"ok": True, "value": False}
