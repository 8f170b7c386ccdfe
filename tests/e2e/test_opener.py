"""Addresses the program hands to the desktop's default browser: pages of the site, and web,
mail and phone addresses, from commands and from _blank links; nothing else reaches a handler."""

import re

import pytest
from selenium.webdriver.common.by import By

from harness import register_handler

REFUSED_FILE = 'the scheme "file" is not one of http, https, mailto and tel'

# Adds a link to the page, out in front where a click reaches it.
ADD_LINK = """
const [id, href, target] = arguments;
const a = document.createElement('a');
a.id = id;
a.href = href;
if (target) a.target = target;
a.textContent = id;
a.style.cssText = 'position:fixed;left:10px;top:' + (10 + 30 * document.querySelectorAll('a.e2e').length) +
  'px;z-index:2147483647;font-size:20px;background:#fff';
a.className = 'e2e';
document.body.appendChild(a);
"""


@pytest.fixture
def browser(desktop):
    # text/plain too: were a file address let through, this is where /etc/passwd would go.
    return register_handler(desktop, "stand-in-browser",
                            ["x-scheme-handler/http", "x-scheme-handler/https", "text/plain"])


def test_a_site_path_opens_on_the_site_in_the_default_browser(browser, app, settings):
    assert app.invoke("welcome", "browser_open", {"url": "/management/account"}) == {"ok": True, "value": None}
    assert browser.wait_for(f"{settings.web_origin}/management/account") == [
        f"{settings.web_origin}/management/account"]


def test_a_file_address_is_refused_reported_and_starts_nothing(browser, app, settings):
    assert app.invoke("welcome", "browser_open", {"url": "file:///etc/passwd"}) == {"ok": True, "value": None}
    assert app.invoke("welcome", "plugin:shell|open", {"path": "file:///etc/passwd"}) == {
        "ok": False, "err": f"not opening file:///etc/passwd: {REFUSED_FILE}"}
    refusal = f"open_browser error => file:///etc/passwd ({REFUSED_FILE})"
    app.wait_for_output(rf"^\[error\] {re.escape(refusal)}$", stream="stderr")

    # An address sent after the refused ones arrives, alone.
    control = f"{settings.web_origin}/control"
    assert app.invoke("welcome", "browser_open", {"url": control}) == {"ok": True, "value": None}
    assert browser.wait_for(control) == [control]


def test_a_blank_link_opens_in_the_default_browser_and_the_page_stays(browser, app, settings):
    help_page = f"{settings.web_origin}/help?topic=a%20b"
    app.run_js("welcome", ADD_LINK, "ftp-link", "ftp://127.0.0.1/file", "_blank")
    app.run_js("welcome", ADD_LINK, "help-link", help_page, "_blank")
    page = app.driver.current_url

    app.driver.find_element(By.ID, "ftp-link").click()
    app.driver.find_element(By.ID, "help-link").click()

    # Only the web address went out; the link to another scheme was left to the page.
    assert browser.wait_for(help_page) == [help_page]
    assert app.driver.current_url == page
