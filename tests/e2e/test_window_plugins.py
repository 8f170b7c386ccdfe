"""The window and os commands the pages call, in the real program."""


from harness import wait_until


def test_window_and_os_plugins_answer_the_pages(app):
    # The page hands its theme over once it runs, which sets every window again: wait for it.
    wait_until(lambda: app.run_js("welcome", "return document.documentElement.getAttribute('color-theme')"), 20,
               "the welcome page's theme hand-over")
    assert app.invoke("welcome", "plugin:os|family") == {"ok": True, "value": "linux"}
    assert app.invoke("welcome", "plugin:window|theme") == {"ok": True, "value": "light"}
    assert app.invoke("welcome", "plugin:window|set_theme", {"value": "dark"}) == {"ok": True, "value": None}
    assert app.invoke("welcome", "plugin:window|theme") == {"ok": True, "value": "dark"}
    # Nothing serves maximisation: a page's double click on a drag region maximises nothing.
    assert app.invoke("welcome", "plugin:window|internal_toggle_maximize") == {
        "ok": False, "err": "Command plugin:window|internal_toggle_maximize not found"}
