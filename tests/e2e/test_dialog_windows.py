"""The settings, error and account dialogs that other pages open with data: each comes up
with the data in its own page."""

from __future__ import annotations

from harness.procs import wait_until

UA = "Mozilla/5.0 (X11; Linux x86_64) stand-in"


def _payloads(app, label: str, event: str) -> list:
    return [e["payload"] for e in app.events(label, event)]


def test_the_dialogs_open_over_main_with_their_data(app, standins, settings):
    assert app.invoke("welcome", "main_create", {"ua": UA}) == {"ok": True, "value": None}
    app.window("main")
    for label, event in (("setting", "onSettingOpenSection"), ("error", "onErrorData"), ("account", "onAccountData")):
        app.listen(label, event)
        app.listen("main", event)
        assert app.invoke(label, "plugin:window|is_visible") == {"ok": True, "value": False}

    calls = (
        ("setting", "onSettingOpenSection", "setting_open", {"section": "autoStart"}, "autoStart"),
        ("error", "onErrorData", "error_open", {"title": "T", "body": "", "buttonLabel": "OK"},
         {"title": "T", "button_label": "OK", "body": ""}),
        ("account", "onAccountData", "gnb_account_open",
         {"name": "Ann", "email": "ann@example.test", "theme": "dark", "isNew": True},
         {"web": f"http://127.0.0.1:{settings.site_port}", "name": "Ann", "email": "ann@example.test",
          "theme": "dark", "isNew": True}),
    )
    for label, event, command, args, payload in calls:
        assert app.invoke("main", command, args) == {"ok": True, "value": None}, command
        wait_until(lambda: _payloads(app, label, event), 10, f"{event} in {label}")
        assert _payloads(app, label, event) == [payload]
        assert app.invoke(label, "plugin:window|is_visible") == {"ok": True, "value": True}

    # Main listened to all three and heard none: each went to its own window only.
    for event in ("onSettingOpenSection", "onErrorData", "onAccountData"):
        assert _payloads(app, "main", event) == []
    assert app.invoke("main", "setting_open", {"section": 3})["ok"] is False
