"""The site's microphone in the real program: what the site in main is told of its microphone
follows the choice the program keeps on disk, across restarts, until the site resets it; other
origins are never told granted.

Under WebDriver WebKit grants getUserMedia by itself in every view the driver controls, so the
question and the request's answer are tested without it (test_microphone_question.py). And a
page is never told "denied" for its microphone: WebKit reads a denial out as "prompt"."""

from __future__ import annotations

import json

from harness.windows import sign_in_and_show_main

QUERY = """
    const done = arguments[0];
    navigator.permissions.query({name: 'microphone'}).then((s) => done(s.state), (e) => done('err:' + e.name));
"""


def store_file(desktop):
    return desktop.data / "com.zarevo-plus" / "permissions" / "media-permissions.json"


def seed(desktop, contents: dict) -> None:
    file = store_file(desktop)
    file.parent.mkdir(parents=True, exist_ok=True)
    file.write_text(json.dumps(contents))


def test_the_site_is_told_its_stored_choice_until_it_resets_it(desktop, standins, launch, program_path):
    site = standins.site.origin
    seed(desktop, {site: {"microphone": "allowed", "camera": "denied"}})
    app = launch(program_path)
    sign_in_and_show_main(app, standins)
    assert app.run_async("main", QUERY) == "granted"

    assert app.invoke("main", "reset_microphone_permission", {"origin": "ignored"}) == {"ok": True, "value": None}
    assert app.run_async("main", QUERY) == "prompt"
    # Only the site's microphone went, and the file says so for the next start.
    assert json.loads(store_file(desktop).read_text()) == {site: {"camera": "denied"}}
    app.stop()

    again = launch(program_path)
    sign_in_and_show_main(again, standins)
    assert again.run_async("main", QUERY) == "prompt"


def test_dont_allow_stays_denied_across_restarts(desktop, standins, launch, program_path):
    # Nothing rewrites or forgets a denial: the file is the same after two runs.
    seed(desktop, {standins.site.origin: {"microphone": "denied"}})
    for _ in range(2):
        app = launch(program_path)
        sign_in_and_show_main(app, standins)
        assert app.run_async("main", QUERY) == "prompt"
        app.stop()
    assert json.loads(store_file(desktop).read_text()) == {standins.site.origin: {"microphone": "denied"}}


def test_a_foreign_page_in_main_is_not_told_the_sites_grant(desktop, standins, launch, program_path):
    # An allowed choice stored for the foreign origin as well: it is never consulted.
    seed(desktop, {standins.site.origin: {"microphone": "allowed"}, standins.foreign.origin: {"microphone": "allowed"}})
    app = launch(program_path)
    sign_in_and_show_main(app, standins)
    app.window("main")
    app.driver.get(standins.foreign.url("/"))
    assert app.driver.title == "Foreign page"
    assert app.run_async("main", QUERY) == "prompt"
