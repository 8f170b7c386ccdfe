"""Stand-ins for web pages: any page (`PageStandIn`, also the "foreign" origin and the frame
origin) and the hosted translator site (`SiteStandIn`).

By hand: python3 tests/standins/site.py --port 47810 [--frame-origin http://127.0.0.1:47812]
"""

from __future__ import annotations

import html
import json
import os
import sys
from urllib.parse import urlsplit

if __package__ in (None, ""):
    sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    from standins.common import Request, Response, StandIn, page, require_loopback, run_cli
else:
    from .common import Request, Response, StandIn, page, require_loopback, run_cli


def path_page(title: str, request: Request, *extra: str) -> Response:
    """A page that shows the path and query it was asked for, for tests to read."""
    query = urlsplit(request.target).query
    return page(
        title,
        f"<h1 id='path'>{html.escape(request.path)}</h1>",
        f"<p id='query'>{html.escape(query)}</p>",
        *extra,
    )


class PageStandIn(StandIn):
    """Every GET path is a page that shows its path. The title names the stand-in."""

    name = "page"

    def __init__(self, title: str = "Stand-in page", **kw) -> None:
        super().__init__(**kw)
        self.title = title
        self.route("GET", "/favicon.ico", lambda r: Response(404, b"", None))

    def fallback(self, request: Request) -> Response:
        return path_page(self.title, request)


def is_loopback_target(target: str) -> bool:
    """Sign-in leads on only to a path or to a loopback address: tests never leave the machine."""
    parts = urlsplit(target)
    if not parts.scheme and not parts.netloc:
        return target.startswith("/") and not target.startswith("//")
    if parts.scheme not in ("http", "https") or not parts.hostname:
        return False
    try:
        require_loopback(parts.hostname)
    except ValueError:
        return False
    return True


class SiteStandIn(PageStandIn):
    """The hosted translator site: "/" and any other path show their path, "/login?url=" leads
    on to its target, "/mini" shows its query, "/frame-test" embeds a page of `frame_origin`
    (or, with ?frame=same, of the site itself)."""

    name = "site"

    def __init__(self, frame_origin: str | None = None, **kw) -> None:
        super().__init__(title="Stand-in site", **kw)
        self.frame_origin = frame_origin
        # Off: the sign-in page waits on a link instead of leading on by itself.
        self.auto_continue = True
        # Off: pages leave a path the program sends them (onNavigateUrl) alone.
        self.follow_navigate = True
        # Set: a signed-out user, whom the sign-in page sends to this address (the account host).
        self.sign_in_page: str | None = None
        # On: the sign-in page sends that user on with an HTTP redirect, as the real site does,
        # instead of a page whose script leads on.
        self.sign_in_redirect = False
        self.route("GET", "/login", self.login)
        self.route("GET", "/mini", lambda r: path_page("Stand-in mini", r))
        self.route("GET", "/account", self.account)
        self.route("GET", "/frame-test", self.frame_test)

    # The site's pages carry a back button, which the program hides on a fresh sign-in page.
    BACK = "<button data-area='Back'>Back</button>"

    def fallback(self, request: Request) -> Response:
        if not self.follow_navigate:
            return path_page(self.title, request, self.BACK)
        # As the real site does: a path the program sends becomes the page shown.
        script = (
            "<script>window.__SHELL__ && window.__SHELL__.event.listen('onNavigateUrl',"
            " function (e) { location.assign(e.payload); });</script>"
        )
        return path_page(self.title, request, self.BACK, script)

    def login(self, request: Request) -> Response:
        target = request.arg("url")
        if target is None:
            return path_page("Stand-in sign-in", request, "<p id='target'></p>", self.BACK)
        if not is_loopback_target(target):
            return Response(400, f"site: sign-in target off this machine: {target}\n", "text/plain")
        if self.sign_in_page is not None:
            if not is_loopback_target(self.sign_in_page):
                return Response(500, "site: sign-in page off this machine\n", "text/plain")
            target = self.sign_in_page
            if self.sign_in_redirect:
                return Response(302, b"", None, {"Location": target})
        link = f"<a id='continue' href='{html.escape(target, quote=True)}'>Continue</a>"
        script = f"<script>location.replace({json.dumps(target)});</script>" if self.auto_continue else ""
        return path_page("Stand-in sign-in", request, f"<p id='target'>{html.escape(target)}</p>", link, self.BACK,
                         script)

    def account(self, request: Request) -> Response:
        """The account host's sign-in page for a user who never signs in: reached under another
        host name than the site's, it loads itself again every second."""
        return path_page("Stand-in account", request, "<meta http-equiv='refresh' content='1'>")

    def frame_test(self, request: Request) -> Response:
        """Embeds a page of the frame origin; with ?frame=same one of the site's own."""
        origin = self.origin if request.arg("frame") == "same" else self.frame_origin
        if not origin:
            return Response(500, "site: no frame origin configured\n", "text/plain")
        src = origin + "/framed"
        return path_page(
            "Stand-in frame test",
            request,
            f"<iframe id='frame' src='{html.escape(src, quote=True)}' width='400' height='200'></iframe>",
        )


def main() -> None:
    def args(parser):
        parser.add_argument("--frame-origin", default=None)
        parser.add_argument("--page", action="store_true", help="a plain page stand-in instead of the site")

    run_cli(
        lambda a: PageStandIn(port=a.port, host=a.host)
        if a.page
        else SiteStandIn(frame_origin=a.frame_origin, port=a.port, host=a.host),
        [args],
    )


if __name__ == "__main__":
    main()
