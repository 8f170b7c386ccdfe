"""Stand-in for the update server: the updater's manifest, the update type, the release history
and the crash-report endpoint.

By hand: python3 tests/standins/update.py --port 47811
"""

from __future__ import annotations

import os
import platform
import sys

if __package__ in (None, ""):
    sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    from standins.common import Request, Response, StandIn, run_cli
else:
    from .common import Request, Response, StandIn, run_cli

DEFAULT_HISTORY = [
    {"version": "1.10.0", "pub_date": "2026-03-02", "notes": {"en": "- Faster start\n- Fixes", "ko": "- 빠른 시작"}},
    {"version": "1.9.0", "pub_date": "2026-01-20", "notes": {"en": "First release notes"}},
]


class UpdateStandIn(StandIn):
    """Answers "no update" (204) until a test sets `manifest` (answered with 200 and that JSON)
    or `update_status`. `sentry_status` and `sentry_headers` shape the crash-report answer."""

    name = "update"

    def __init__(self, **kw) -> None:
        super().__init__(**kw)
        self.manifest: dict | None = None
        self.update_status: int | None = None  # overrides the manifest/204 choice
        self.update_type = "manual"
        self.history: list[dict] = list(DEFAULT_HISTORY)
        self.history_status = 200
        self.sentry_status = 200
        self.sentry_headers: dict[str, str] = {}
        self.packages: dict[str, bytes] = {}
        self.announced: dict[str, int] = {}  # a package's Content-Length, when not its size
        self.route("GET", "/update/type", self.update_type_answer)
        self.route("GET", "/packages/", self.package_answer, prefix=True)
        self.route("GET", "/update/", self.update_answer, prefix=True)
        self.route("GET", "/releases/history/v2", self.history_answer)
        self.route("POST", "/sentry", self.sentry_answer)

    def offer(self, version: str, notes: str = "Fixes", pub_date: str = "2026-03-02T10:00:00Z",
              platforms: dict | None = None) -> dict:
        """Answers the update manifest with `version` from now on, by default with a package
        for this machine's Linux platform; returns the manifest."""
        if platforms is None:
            platforms = {
                f"linux-{platform.machine()}": {
                    "url": f"https://downloads.invalid/zarevo-plus_{version}.AppImage",
                    "signature": "dW50cnVzdGVkIGNvbW1lbnQ6IHN0YW5kLWluCg==",
                }
            }
        self.manifest = {"version": version, "notes": notes, "pub_date": pub_date, "platforms": platforms}
        self.update_status = None
        return self.manifest

    def serve_package(self, name: str, data: bytes, announced: int | None = None) -> str:
        """Serves `data` as the package `name` from now on, announced as `announced` bytes
        when given; returns its address."""
        self.packages[name] = data
        if announced is not None:
            self.announced[name] = announced
        return self.url(f"/packages/{name}")

    def package_answer(self, request: Request) -> Response:
        name = request.path[len("/packages/"):]
        data = self.packages.get(name)
        if data is None:
            return Response(404, "update: no such package\n", "text/plain")
        headers = {"Content-Length": str(self.announced[name])} if name in self.announced else {}
        return Response(200, data, "application/octet-stream", headers)

    def update_answer(self, request: Request) -> Response:
        parts = request.path[len("/update/"):].split("/")
        if len(parts) != 3 or not all(parts):
            return Response(404, "update: want /update/{target}/{arch}/{version}\n", "text/plain")
        if self.update_status is not None:
            return Response(self.update_status, b"", None)
        if self.manifest is None:
            return Response.empty(204)
        return Response.json(self.manifest)

    def update_type_answer(self, request: Request) -> Response:
        if not request.arg("version"):
            return Response(400, "update: version missing\n", "text/plain")
        return Response.json({"update_type": self.update_type})

    def history_answer(self, request: Request) -> Response:
        if self.history_status != 200:
            return Response(self.history_status, b"", None)
        return Response.json(self.history)

    def sentry_answer(self, request: Request) -> Response:
        return Response(self.sentry_status, b"", None, dict(self.sentry_headers))

    def sentry_reports(self) -> list[dict]:
        return self.log.entries(path="/sentry", method="POST")


def main() -> None:
    run_cli(lambda a: UpdateStandIn(port=a.port, host=a.host))


if __name__ == "__main__":
    main()
