"""The window and os commands the pages call, in the real program."""


from harness import wait_until


def test_window_and_os_plugins_answer_the_pages(app):
    assert app.invoke("welcome", "plugin:os|family") == {"ok": True, "value": "linux"}
    assert app.invoke("welcome", "plugin:window|theme") == {"ok": True, "value": "light"}
    assert app.invoke("welcome", "plugin:window|set_theme", {"value": "dark"}) == {"ok": True, "value": None}

    # Every page that loads hands its theme over, which sets every window again: the hidden
    # pages load after welcome, so the change may be undone once and is then made again.
    def set_and_read():
        app.invoke("welcome", "plugin:window|set_theme", {"value": "dark"})
        return app.invoke("welcome", "plugin:window|theme") == {"ok": True, "value": "dark"}

    wait_until(set_and_read, 20, "welcome to stay dark")
    # Nothing serves maximisation: a page's double click on a drag region maximises nothing.
    assert app.invoke("welcome", "plugin:window|internal_toggle_maximize") == {
        "ok": False, "err": "Command plugin:window|internal_toggle_maximize not found"}
