"""Crash and error reports of the real program: they reach the update server's "/sentry" as
plain text with the release and environment, and a slow, failing or missing server never
holds up the interface."""

import json

# A command whose body reports to the crash reporter: an address no browser may receive.
TRIGGER = ("browser_open", {"url": "file:///etc/passwd"})


def events_of(body: str) -> list[dict]:
    # An envelope: a header line, then item header and item lines.
    lines = [json.loads(line) for line in body.splitlines() if line.strip()]
    return [item for header, item in zip(lines[1::2], lines[2::2]) if header.get("type") == "event"]


def test_a_report_reaches_the_update_server_with_its_release(app, standins):
    assert app.invoke("welcome", *TRIGGER) == {"ok": True, "value": None}
    # The pages report to the same path (a session record at each page load).
    report = standins.update.log.wait_for(
        lambda e: e["path"] == "/sentry" and e["method"] == "POST" and "open_browser error" in e["body"], 15)
    assert report["headers"]["content-type"] == "text/plain;charset=UTF-8"
    events = events_of(report["body"])
    assert events, report["body"]
    assert events[0]["release"] == "zarevo-plus@1.10.0"
    assert events[0]["environment"] == "real"
    assert "open_browser error => file:///etc/passwd" in json.dumps(events[0])
    # Nothing of the user's environment travels with a report.
    assert "XDG_CONFIG_HOME" not in report["body"] and str(app.desktop.home) not in report["body"]


def test_the_interface_keeps_answering_when_the_server_fails(app, standins):
    standins.update.sentry_status = 500
    for _ in range(3):
        assert app.invoke("welcome", *TRIGGER) == {"ok": True, "value": None}
    standins.update.log.wait_for(lambda e: e["path"] == "/sentry", 15)
    standins.update.stop()
    for _ in range(3):
        assert app.invoke("welcome", *TRIGGER) == {"ok": True, "value": None}
        assert app.invoke("welcome", "is_logged_in") == {"ok": True, "value": False}
