"""The stand-in servers answer as the program and the tests rely on, and record what they got."""

import http.client
import json
import platform
import socket
import time
import urllib.error
import urllib.request

import pytest

from standins import LOG_PATH, PageStandIn, SiteStandIn, UpdateStandIn


def fetch(url, method="GET", body=None, headers=None):
    """(status, headers, body text) without raising on error statuses."""
    request = urllib.request.Request(url, data=body, method=method, headers=headers or {})
    try:
        with urllib.request.urlopen(request, timeout=5) as answer:
            return answer.status, dict(answer.headers), answer.read().decode()
    except urllib.error.HTTPError as error:
        return error.code, dict(error.headers), error.read().decode()


@pytest.fixture
def frame():
    with PageStandIn(title="Stand-in frame") as s:
        yield s


@pytest.fixture
def site(frame):
    with SiteStandIn(frame_origin=frame.origin) as s:
        yield s


@pytest.fixture
def update():
    with UpdateStandIn() as s:
        yield s


class TestSite:
    @pytest.mark.parametrize("target, path, query", [
        ("/", "/", ""),
        ("/image", "/image", ""),
        ("/?sl=auto&tl=auto&text=a%20b", "/", "sl=auto&amp;tl=auto&amp;text=a%20b"),
        ("/mini?sl=auto&tl=auto&text=hi", "/mini", "sl=auto&amp;tl=auto&amp;text=hi"),
    ])
    def test_pages_show_their_path_and_query(self, site, target, path, query):
        status, _, body = fetch(site.url(target))
        assert status == 200
        assert f"<h1 id='path'>{path}</h1>" in body
        assert f"<p id='query'>{query}</p>" in body

    def test_the_session_stream_sends_its_updates_paced_then_ends(self, site):
        started = time.monotonic()
        status, headers, body = fetch(site.url("/session/stream?rate=20&count=5"))
        took = time.monotonic() - started
        assert status == 200
        assert headers["Content-Type"] == "text/event-stream"
        assert body == "".join(f"data: {n}\n\n" for n in range(5)) + "event: end\ndata: \n\n"
        assert took >= 4 / 20  # the fifth comes 0.2 s after the first

    @pytest.mark.parametrize("query", ["rate=0&count=3", "rate=ten&count=3", "rate=10&count=-1", "count=1.5"])
    def test_the_session_stream_refuses_what_it_cannot_pace(self, site, query):
        assert fetch(site.url("/session/stream?" + query))[0] == 400

    def test_sign_in_leads_on_to_its_target(self, site):
        status, _, body = fetch(site.url("/login?url=%2Fdocs%3Fa%3D1"))
        assert status == 200
        assert "location.replace(\"/docs?a=1\")" in body
        assert "href='/docs?a=1'" in body

        site.auto_continue = False
        _, _, body = fetch(site.url("/login?url=%2Fdocs"))
        assert "location.replace" not in body
        assert "href='/docs'" in body

    def test_a_signed_out_user_is_redirected_to_the_account_host(self, site):
        site.sign_in_page = "http://localhost:1/account"
        _, _, body = fetch(site.url("/login?url=%2Fdocs"))
        assert "location.replace(\"http://localhost:1/account\")" in body

        site.sign_in_redirect = True
        connection = http.client.HTTPConnection(site.host, site.port, timeout=5)
        connection.request("GET", "/login?url=%2Fdocs")
        answer = connection.getresponse()
        assert (answer.status, answer.getheader("Location")) == (302, "http://localhost:1/account")
        connection.close()

    @pytest.mark.parametrize("target, allowed", [
        ("/docs", True),
        ("http://127.0.0.1:47810/x", True),
        ("http://localhost:1/", True),
        ("//example.org/x", False),
        ("https://example.org/", False),
        ("http://10.0.0.1/", False),
        ("javascript:alert(1)", False),
        ("docs", False),
    ])
    def test_sign_in_never_leads_off_this_machine(self, site, target, allowed):
        status, _, body = fetch(site.url("/login?url=" + urllib.request.quote(target, safe="")))
        assert (status == 200 and "location.replace" in body) == allowed, (status, body)

    def test_frame_test_embeds_the_other_origin_or_its_own(self, site, frame):
        _, _, body = fetch(site.url("/frame-test"))
        assert f"<iframe id='frame' src='{frame.origin}/framed'" in body
        _, _, body = fetch(site.url("/frame-test?frame=same"))
        assert f"<iframe id='frame' src='{site.origin}/framed'" in body
        assert frame.origin != site.origin
        status, _, body = fetch(frame.url("/framed"))
        assert status == 200 and "<title>Stand-in frame</title>" in body


class TestRequestLog:
    def test_records_each_request_with_headers_and_body(self, site):
        fetch(site.url("/a?x=1&x=2&y="), headers={"X-Probe": "one"})
        fetch(site.url("/b"), method="POST", body=b"payload", headers={"Content-Type": "text/plain"})
        a, b = site.log.entries()
        assert (a["method"], a["path"], a["target"], a["query"]) == ("GET", "/a", "/a?x=1&x=2&y=", {"x": ["1", "2"], "y": [""]})
        assert a["headers"]["x-probe"] == "one"
        assert (b["method"], b["path"], b["body"]) == ("POST", "/b", "payload")
        assert b["seq"] > a["seq"]
        # A POST that no route takes is refused, but still recorded.
        assert site.log.entries(path="/b", method="POST") == [b]

    def test_log_over_http_does_not_record_itself_and_can_be_cleared(self, site):
        fetch(site.url("/one"))
        status, _, body = fetch(site.url(LOG_PATH))
        assert status == 200
        assert [e["path"] for e in json.loads(body)] == ["/one"]
        assert fetch(site.url(LOG_PATH), method="DELETE")[0] == 204
        assert json.loads(fetch(site.url(LOG_PATH))[2]) == []
        assert site.log.entries() == []

    def test_wait_for_returns_a_request_made_meanwhile_or_times_out(self, site):
        with pytest.raises(TimeoutError):
            site.log.wait_for(lambda e: e["path"] == "/late", timeout=0.1)
        fetch(site.url("/late"))
        assert site.log.wait_for(lambda e: e["path"] == "/late", timeout=5)["method"] == "GET"


class TestUpdate:
    def test_no_update_by_default_then_the_configured_answer(self, update):
        path = "/update/linux/x86_64/1.10.0"
        assert fetch(update.url(path))[:1] == (204,)
        update.manifest = {"version": "1.11.0", "platforms": {}}
        status, headers, body = fetch(update.url(path))
        assert status == 200 and headers["Content-Type"] == "application/json"
        assert json.loads(body)["version"] == "1.11.0"
        update.update_status = 500
        assert fetch(update.url(path))[0] == 500
        assert [e["path"] for e in update.log.entries()] == [path] * 3

    def test_an_offer_is_a_manifest_for_this_machine(self, update):
        offered = update.offer("1.11.0", notes="Faster start")
        status, _, body = fetch(update.url("/update/linux/x86_64/1.10.0"))
        assert status == 200 and json.loads(body) == offered
        (package,) = offered["platforms"].items()
        assert package[0] == f"linux-{platform.machine()}" and set(package[1]) == {"url", "signature"}
        assert offered["version"] == "1.11.0" and offered["notes"] == "Faster start"

    @pytest.mark.parametrize("path", ["/update/linux/x86_64", "/update/linux/x86_64/1.0/extra", "/update//x86_64/1.0"])
    def test_malformed_update_paths_are_not_found(self, update, path):
        assert fetch(update.url(path))[0] == 404

    def test_update_type(self, update):
        assert json.loads(fetch(update.url("/update/type?version=1.10.0"))[2]) == {"update_type": "manual"}
        update.update_type = "forced"
        assert json.loads(fetch(update.url("/update/type?version=1.10.0"))[2]) == {"update_type": "forced"}
        assert fetch(update.url("/update/type"))[0] == 400
        assert update.log.entries(path="/update/type")[0]["query"] == {"version": ["1.10.0"]}

    def test_release_history_is_an_array_of_versions_dates_and_notes(self, update):
        status, _, body = fetch(update.url("/releases/history/v2"))
        history = json.loads(body)
        assert status == 200 and history
        for release in history:
            assert set(release) == {"version", "pub_date", "notes"}
            assert isinstance(release["notes"], dict) and all(isinstance(v, str) for v in release["notes"].values())
        update.history_status = 503
        assert fetch(update.url("/releases/history/v2"))[0] == 503

    def test_sentry_records_body_and_headers_and_can_fail(self, update):
        envelope = b'{"event_id":"0"}\n{"type":"event"}\n{}'
        status, _, _ = fetch(update.url("/sentry"), "POST", envelope, {"Content-Type": "text/plain;charset=UTF-8"})
        assert status == 200
        (report,) = update.sentry_reports()
        assert report["body"] == envelope.decode()
        assert report["headers"]["content-type"] == "text/plain;charset=UTF-8"

        update.sentry_status = 500
        update.sentry_headers = {"Retry-After": "60", "X-Sentry-Rate-Limits": "60:error:organization"}
        status, headers, _ = fetch(update.url("/sentry"), "POST", b"x", {"Content-Type": "text/plain;charset=UTF-8"})
        assert status == 500
        assert headers["Retry-After"] == "60" and headers["X-Sentry-Rate-Limits"] == "60:error:organization"
        assert len(update.sentry_reports()) == 2


class TestLife:
    def test_loopback_only(self):
        with pytest.raises(ValueError):
            PageStandIn(host="0.0.0.0")

    def test_stop_frees_the_port_and_closes_kept_alive_connections(self):
        first = PageStandIn().start()
        port = first.port
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
        conn.request("GET", "/")
        assert conn.getresponse().read()
        first.stop()
        with pytest.raises((ConnectionError, http.client.HTTPException, OSError)):
            conn.request("GET", "/again")
            conn.getresponse()
        with pytest.raises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.1", port), timeout=2)
        # The fixed test ports are taken again by the next test.
        with PageStandIn(port=port) as second:
            assert fetch(second.url("/"))[0] == 200
