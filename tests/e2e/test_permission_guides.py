"""The two permission guide windows in the stored theme: each shows the picture of its theme
and language, and the picture loads. Nothing on this system shows the guides, and a hidden
view can be neither painted nor photographed, so no screenshot is taken."""

from __future__ import annotations

import re

import pytest

from harness import wait_until
from harness.store import write_store

GUIDES = {"microphone-auth": "microphone-auth-img", "screen-capture-auth": "screen-capture-auth-img"}

# The guide's picture: its address, and whether it loads as an image.
PICTURE = """
    const done = arguments[0];
    const box = document.querySelector('.bg-image');
    const url = box && getComputedStyle(box).backgroundImage.replace(/^url\\("?|"?\\)$/g, '');
    if (!url || url === 'none') { done({url: null, width: 0}); return; }
    const image = new Image();
    image.onload = () => done({url, width: image.naturalWidth});
    image.onerror = () => done({url, width: 0});
    image.src = url;
"""


@pytest.mark.parametrize("stored", ["light", "dark"])
@pytest.mark.parametrize("system, language", [("ko_KR.UTF-8", "kr"), ("en_US.UTF-8", "en"), ("ja_JP.UTF-8", "en")])
def test_each_guide_shows_the_picture_of_its_theme_and_language(program_path, standins, launch, desktop, stored,
                                                                 system, language):
    write_store(desktop, {"theme": stored})
    app = launch(program_path, env={"LANGUAGE": system})
    for label, picture in GUIDES.items():
        wait_until(lambda: app.run_js(label, "return document.documentElement.getAttribute('color-theme')") == stored,
                   15, f"{label} to be {stored}")
        theme = "-dark" if stored == "dark" else ""
        # The build adds a content hash to the name.
        expected = re.compile(rf"/assets/{picture}{theme}-{language}-[\w-]+\.svg$")
        # The page learns its language after its first render.
        wait_until(lambda: expected.search(app.run_async(label, PICTURE)["url"] or ""), 10, f"{label}'s picture")
        shown = app.run_async(label, PICTURE)
        assert expected.search(shown["url"] or ""), shown
        assert shown["width"] > 0, shown
