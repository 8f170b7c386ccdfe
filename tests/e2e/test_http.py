"""The pages' requests through the native side, and the updater's check, in the real program:
what reaches the update stand-in, what the page gets back, and what never leaves."""

import json
import platform

import pytest

# arguments: method, url, headers, body text or null, callback. The page's three steps of a
# fetch -> {ok, status, statusText, url, headers, text} | {ok: false, err}
FETCH = """
const [method, url, headers, body, done] = arguments;
const shell = window.__SHELL__;
const data = body === null ? null : Array.from(new TextEncoder().encode(body));
(async () => {
  const rid = await shell.invoke('plugin:http|fetch', {clientConfig: {method, url, headers, data}});
  const sent = await shell.invoke('plugin:http|fetch_send', {rid});
  const bytes = await shell.invoke('plugin:http|fetch_read_body', {rid: sent.rid});
  return {ok: true, status: sent.status, statusText: sent.statusText, url: sent.url, headers: sent.headers,
          text: new TextDecoder().decode(Uint8Array.from(bytes))};
})().then(done, (e) => done({ok: false, err: typeof e === 'string' ? e : String((e && e.message) || e)}));
"""

UPDATE_PATH = f"/update/linux/{platform.machine()}/1.10.0"


def fetch(app, url, method="GET", headers=(), body=None):
    return app.run_async("welcome", FETCH, method, url, [list(h) for h in headers], body)


def test_a_page_fetch_reaches_the_update_server_and_reads_its_answer(app, standins):
    url = standins.update.url("/update/type?version=1.10.0")
    answer = fetch(app, url, headers=[("Accept", "application/json")])
    assert answer["ok"], answer
    assert answer["status"] == 200 and answer["url"] == url
    assert json.loads(answer["text"]) == {"update_type": "manual"}
    assert ["Content-Type", "application/json"] in answer["headers"]

    (request,) = standins.update.log.entries(path="/update/type")
    assert request["query"] == {"version": ["1.10.0"]}
    assert request["headers"]["accept"] == "application/json"
    # It left from the native side: nothing of the page's origin or browser goes along.
    assert not {"origin", "referer", "cookie"} & set(request["headers"]), request["headers"]


def test_a_post_carries_its_body_and_the_answer_its_status(app, standins):
    standins.update.sentry_status = 429
    standins.update.sentry_headers = {"Retry-After": "60"}
    answer = fetch(app, standins.update.url("/sentry"), "POST",
                   [("Content-Type", "text/plain;charset=UTF-8")], "line one\nline two")
    assert answer["ok"], answer
    assert answer["status"] == 429 and ["Retry-After", "60"] in answer["headers"]
    report = standins.update.log.wait_for(lambda e: e["body"] == "line one\nline two", 5)
    assert report["headers"]["content-type"] == "text/plain;charset=UTF-8"


@pytest.mark.parametrize("where", ["site", "https://example.invalid/", "credentials"])
def test_a_fetch_outside_the_scope_is_refused_and_never_sent(app, standins, where):
    marker = "/e2e-outside-the-scope"
    url = {
        "site": standins.site.url(marker),
        "https://example.invalid/": "https://example.invalid/",
        # An allowed-looking start that names the site's host after the at sign.
        "credentials": f"{standins.update.origin}@{standins.site.origin[len('http://'):]}{marker}",
    }[where]
    answer = fetch(app, url)
    assert answer == {"ok": False, "err": "url not allowed on the configured scope: " + url}
    assert standins.site.log.entries(path=marker) == []
    assert app.invoke("welcome", "is_logged_in") == {"ok": True, "value": False}


def test_a_header_with_a_line_break_is_refused(app, standins):
    answer = fetch(app, standins.update.url("/update/type?version=1.10.0"),
                   headers=[("X-Note", "a\r\nX-Injected: yes")])
    assert answer == {"ok": False, "err": "header X-Note holds a line break or NUL"}
    assert standins.update.log.entries(path="/update/type") == []


def test_the_check_answers_null_when_the_server_has_no_update(app, standins):
    standins.update.update_status = None
    assert app.invoke("welcome", "plugin:updater|check", {}) == {"ok": True, "value": None}
    request = standins.update.log.wait_for(lambda e: e["path"] == UPDATE_PATH, 5)
    assert request["method"] == "GET"


def test_the_check_answers_a_handle_when_a_newer_version_is_offered(app, standins):
    offered = standins.update.offer("1.11.0", notes="Faster start")
    reply = app.invoke("welcome", "plugin:updater|check", {})
    assert reply["ok"], reply
    handle = reply["value"]
    assert isinstance(handle["rid"], int)
    assert {k: handle[k] for k in ("currentVersion", "version", "date", "body", "rawJson")} == {
        "currentVersion": "1.10.0",
        "version": "1.11.0",
        "date": "2026-03-02T10:00:00Z",
        "body": "Faster start",
        "rawJson": offered,
    }
    # The same version as ours is no update.
    standins.update.offer("1.10.0")
    assert app.invoke("welcome", "plugin:updater|check", {}) == {"ok": True, "value": None}


def test_the_check_fails_when_the_server_fails_or_is_gone(app, standins):
    standins.update.update_status = 503
    assert app.invoke("welcome", "plugin:updater|check", {}) == {
        "ok": False, "err": "the update server answered the check with status 503"}
    standins.update.stop()
    reply = app.invoke("welcome", "plugin:updater|check", {})
    assert reply["ok"] is False and reply["err"].startswith("the update server cannot be reached: "), reply
    # The page keeps working.
    assert app.invoke("welcome", "is_logged_in") == {"ok": True, "value": False}


def test_an_error_in_a_page_is_reported_to_sentry_through_the_native_fetch(app, standins):
    app.window("welcome")
    app.run_js("welcome", "setTimeout(() => { throw new Error('e2e page failure 7f3a'); }, 0);")
    report = standins.update.log.wait_for(
        lambda e: e["path"] == "/sentry" and "e2e page failure 7f3a" in e["body"], 15)
    assert report["method"] == "POST"
    assert report["headers"]["content-type"] == "text/plain;charset=UTF-8"
    assert not {"origin", "referer"} & set(report["headers"]), report["headers"]
    assert '"environment":"real"' in report["body"] and "zarevo-plus@1.10.0" in report["body"]
    assert '"isApp":"true"' in report["body"]
