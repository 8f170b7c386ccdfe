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


def test_a_store_folder_open_to_others_is_made_private(desktop, launch, program_path):
    folder = desktop.config / "com.zarevo-plus"
    folder.mkdir(parents=True)
    folder.chmod(0o755)
    (folder / STORE).write_text('{"theme": "dark"}')
    app = launch(program_path)
    app.wait_for_output(r"^=> theme: dark$")
    assert stat.S_IMODE(folder.stat().st_mode) == 0o700


def test_a_store_folder_that_is_a_link_is_not_used_and_the_settings_stay_in_memory(desktop, launch, program_path,
                                                                                  tmp_path):
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    (elsewhere / STORE).write_text('{"theme": "dark"}')
    desktop.config.mkdir(parents=True, exist_ok=True)
    folder = desktop.config / "com.zarevo-plus"
    folder.symlink_to(elsewhere)
    app = launch(program_path)
    app.wait_for_output(r"^=> theme: $")
    app.wait_for_output(f"settings store folder {folder} is a symbolic link; the settings are kept in memory",
                        stream="stderr")
    assert app.invoke("welcome", "plugin:store|set", {"path": STORE, "key": "theme", "value": "light"})["ok"]
    reply = app.invoke("welcome", "plugin:store|save", {"path": STORE})
    assert reply["ok"] is False and "is a symbolic link" in reply["err"], reply
    assert app.invoke("welcome", "plugin:store|get", {"path": STORE, "key": "theme"}) == {
        "ok": True, "value": [True, "light"]}
    assert sorted(p.name for p in elsewhere.iterdir()) == [STORE]
    assert (elsewhere / STORE).read_text() == '{"theme": "dark"}'


def test_a_store_file_that_is_a_link_is_kept_aside_and_not_read(desktop, launch, program_path, tmp_path):
    other = tmp_path / "other.json"
    other.write_text('{"theme": "dark"}')
    folder = desktop.config / "com.zarevo-plus"
    folder.mkdir(parents=True)
    (folder / STORE).symlink_to(other)
    app = launch(program_path)
    app.wait_for_output(r"^=> theme: $")
    app.wait_for_output(f"settings store {folder / STORE} is a symbolic link; kept as {folder / STORE}.bad",
                        stream="stderr")
    assert (folder / f"{STORE}.bad").is_symlink()
    assert not (folder / STORE).exists()
    assert other.read_text() == '{"theme": "dark"}'


def test_what_a_killed_save_left_goes_at_the_next_start(desktop, launch, program_path):
    folder = desktop.config / "com.zarevo-plus"
    folder.mkdir(parents=True)
    (folder / STORE).write_text('{"theme": "dark"}')
    leftover = folder / f".{STORE}.partial-Ab12cD"
    leftover.write_text('{"theme": "da')
    app = launch(program_path)
    app.wait_for_output(r"^=> theme: dark$")
    assert sorted(p.name for p in folder.iterdir()) == [STORE]


def test_every_store_name_that_passes_the_check_can_be_saved(app, desktop):
    longest = "n" * 239  # the file system's 255 bytes, less what a save's temporary adds
    for command, args in [
        ("plugin:store|load", {"path": longest}),
        ("plugin:store|set", {"path": longest, "key": "k", "value": 1}),
        ("plugin:store|save", {"path": longest}),
    ]:
        assert app.invoke("welcome", command, args) == {"ok": True, "value": None}, command
    assert (desktop.config / "com.zarevo-plus" / longest).read_text() == '{\n  "k": 1\n}'
    reply = app.invoke("welcome", "plugin:store|load", {"path": "n" * 240})
    assert reply["ok"] is False and "not a plain file name" in reply["err"], reply
