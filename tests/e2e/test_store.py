"""The settings store as the pages and the start-up see it: one JSON object in the user's
configuration folder, private to the user, read again at the next start."""

import stat

STORE = "zarevo-plus-store.bin"


def test_a_theme_the_page_saves_is_the_theme_of_the_next_start(app, desktop, launch, program_path):
    for command, args in [
        ("plugin:store|load", {"path": STORE}),
        ("plugin:store|set", {"path": STORE, "key": "theme", "value": "dark"}),
        ("plugin:store|save", {"path": STORE}),
    ]:
        assert app.invoke("welcome", command, args) == {"ok": True, "value": None}, command

    folder = desktop.config / "com.zarevo-plus"
    path = folder / STORE
    assert path.read_text() == '{\n  "theme": "dark"\n}'
    assert stat.S_IMODE(folder.stat().st_mode) == 0o700
    assert stat.S_IMODE(path.stat().st_mode) == 0o600

    app.stop()
    again = launch(program_path)
    again.wait_for_output(r"^=> theme: dark$")
    assert again.invoke("welcome", "plugin:store|get", {"path": STORE, "key": "theme"}) == {
        "ok": True, "value": [True, "dark"]}


def test_a_page_cannot_name_a_store_outside_the_folder(app, desktop):
    reply = app.invoke("welcome", "plugin:store|load", {"path": "../escaped.bin"})
    assert reply["ok"] is False and "not a plain file name" in reply["err"], reply
    assert not (desktop.config / "escaped.bin").exists()


def test_an_unreadable_store_is_kept_aside_and_the_program_starts(desktop, launch, program_path):
    folder = desktop.config / "com.zarevo-plus"
    folder.mkdir(parents=True)
    (folder / STORE).write_text('{"theme": "dark",')
    app = launch(program_path)
    app.wait_for_output(r"^=> theme: $")
    assert (folder / f"{STORE}.bad").read_text() == '{"theme": "dark",'
    app.window("welcome")
    assert app.invoke("welcome", "is_logged_in") == {"ok": True, "value": False}
