"""The command channel of the real program: what an allowed caller is answered, what a refused
call is told, and that callers the permission sets do not cover cannot make anything run."""

import json
import uuid
from urllib.parse import quote

import pytest

from harness import page, wait_until

PROBE = "e2e-probe"


def open_main(app):
    """main on the stand-in site. The welcome page creates it once the update probe answers;
    asking for it directly saves waiting for the probe."""
    ua = app.run_js("welcome", "return navigator.userAgent")
    assert app.invoke("welcome", "main_create", {"ua": ua}) == {"ok": True, "value": None}
    app.window("main")


def show_in_main(app, url):
    open_main(app)
    app.driver.get(url)
    wait_until(lambda: app.driver.current_url.startswith(url), 15, f"main to show {url}")
    app.window("main")  # the shell object is there again in the new document


def assert_never_delivered(app, marker, attempt):
    """`attempt()` tries to emit the probe event with `marker` in a way that must not run. A
    control event sent after it arrives; the attempt's must not have arrived before it."""
    app.listen("welcome", PROBE)
    tried = attempt()
    control = f"control-{uuid.uuid4().hex}"
    assert app.emit("welcome", PROBE, control) == {"ok": True}
    seen = wait_until(
        lambda: (lambda got: got if any(control in json.dumps(e) for e in got) else None)(app.events("welcome", PROBE)),
        10, "the control event to reach the welcome window",
    )
    assert not [e for e in seen if marker in json.dumps(e)], f"a refused call ran: {seen}; attempt: {tried}"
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


def test_a_foreign_page_in_a_granted_window_can_call_nothing(app, standins):
    show_in_main(app, standins.foreign.url("/"))
    assert app.driver.title == "Foreign page"
    assert app.invoke("main", "is_logged_in") == {"ok": False, "err": "Command is_logged_in not allowed by ACL"}

    marker = f"foreign-{uuid.uuid4().hex}"
    tried = assert_never_delivered(app, marker, lambda: app.emit("main", PROBE, marker))
    assert tried == {"ok": False, "err": "Command plugin:event|emit not allowed by ACL"}


def test_a_cross_origin_frame_cannot_call(app, standins):
    show_in_main(app, standins.site.url("/frame-test"))
    # The site's own top frame may call, so what is refused below is refused for the frame.
    assert app.invoke("main", "is_logged_in")["ok"] is True
    app.listen("welcome", PROBE)
    top = app.run_async("main", page.CAPTURE_EMIT, PROBE, "from-top-frame")
    assert top["ok"], top
    wait_until(lambda: any("from-top-frame" in json.dumps(e) for e in app.events("welcome", PROBE)),
               10, "the top frame's event to reach the welcome window")

    # What the frame can try: the shell's object, and the channel underneath with the very
    # message the top frame sent (or, where the page script hid it from us, one of that form).
    messages = top["seen"] or [
        {"via": via, "message": json.dumps({"cmd": "plugin:event|emit", "event": PROBE, "payload": "from-top-frame"})}
        for via in ("__SHELL_IPC__", "webkit.messageHandlers.__SHELL_IPC__")
    ]
    marker = f"frame-{uuid.uuid4().hex}"

    def from_the_frame():
        app.window("main")
        frame = app.driver.find_element("id", "frame")
        app.driver.switch_to.frame(frame)
        assert app.driver.execute_script("return location.origin") == standins.frame.origin
        has_shell = app.driver.execute_script("return typeof window.__SHELL__ !== 'undefined'")
        shell_call = app.invoke_here("is_logged_in") if has_shell else None
        replies = app.driver.execute_async_script(page.REPLAY, messages, "from-top-frame", marker)
        app.driver.switch_to.default_content()
        return {"shell": has_shell, "shell_call": shell_call, "replies": replies}

    tried = assert_never_delivered(app, marker, from_the_frame)
    assert not tried["shell"] or tried["shell_call"]["ok"] is False, tried


def test_a_foreign_pages_no_cors_post_to_the_local_scheme_runs_nothing(app, standins):
    show_in_main(app, standins.foreign.url("/"))
    marker = f"no-cors-{uuid.uuid4().hex}"
    command = "plugin:event|emit"
    urls = [f"didu://localhost/{quote(command, safe='')}", f"didu://localhost/{command}"]
    body = json.dumps({"event": PROBE, "payload": marker})

    def post():
        return app.run_async("main", page.NO_CORS_POSTS, urls, body)

    tried = assert_never_delivered(app, marker, post)
    assert [r["url"] for r in tried] == urls

