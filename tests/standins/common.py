"""The base of the stand-in servers: a threaded HTTP server on loopback with a route table and
a request log that tests read (in process, or over HTTP with GET /__log)."""

from __future__ import annotations

import argparse
import html
import ipaddress
import json
import socket
import sys
import threading
from dataclasses import dataclass, field
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from typing import Callable, Iterable
from urllib.parse import parse_qs, urlsplit

LOG_PATH = "/__log"


def require_loopback(host: str) -> None:
    # Stand-ins never listen beyond this machine.
    if host != "localhost" and not ipaddress.ip_address(host).is_loopback:
        raise ValueError(f"stand-ins listen on loopback only, not {host}")


@dataclass
class Request:
    method: str
    target: str  # path and query as sent
    path: str
    query: dict[str, list[str]]
    headers: dict[str, str]  # names lower-cased
    body: bytes

    def arg(self, name: str, default: str | None = None) -> str | None:
        values = self.query.get(name)
        return values[0] if values else default

    def record(self, seq: int) -> dict:
        return {
            "seq": seq,
            "method": self.method,
            "target": self.target,
            "path": self.path,
            "query": self.query,
            "headers": self.headers,
            "body": self.body.decode("utf-8", "replace"),
        }


@dataclass
class Response:
    status: int = 200
    # An iterable of chunks is a stream: each chunk is sent as it comes, and the connection
    # closes after the last.
    body: bytes | str | Iterable[bytes] = b""
    content_type: str | None = "text/html; charset=utf-8"
    headers: dict[str, str] = field(default_factory=dict)

    @staticmethod
    def json(value, status: int = 200, headers: dict[str, str] | None = None) -> "Response":
        return Response(status, json.dumps(value), "application/json", dict(headers or {}))

    @staticmethod
    def empty(status: int = 204) -> "Response":
        return Response(status, b"", None)


def page(title: str, *body: str) -> Response:
    """A small HTML page; `body` parts are HTML already."""
    return Response(
        200,
        "<!doctype html><html><head><meta charset='utf-8'>"
        f"<title>{html.escape(title)}</title></head><body>{''.join(body)}</body></html>",
    )


Handler = Callable[[Request], Response]


class RequestLog:
    def __init__(self) -> None:
        self._lock = threading.Lock()
        self._entries: list[dict] = []
        self._seq = 0
        self._changed = threading.Condition(self._lock)

    def add(self, request: Request) -> None:
        with self._lock:
            self._seq += 1
            self._entries.append(request.record(self._seq))
            self._changed.notify_all()

    def entries(self, path: str | None = None, method: str | None = None) -> list[dict]:
        with self._lock:
            return [
                e
                for e in self._entries
                if (path is None or e["path"] == path) and (method is None or e["method"] == method)
            ]

    def clear(self) -> None:
        with self._lock:
            self._entries.clear()

    def wait_for(self, match: Callable[[dict], bool], timeout: float) -> dict:
        """The first entry that `match` accepts, waiting up to `timeout` seconds for it."""
        with self._lock:
            found = self._changed.wait_for(
                lambda: next((e for e in self._entries if match(e)), None), timeout
            )
        if found is None:
            raise TimeoutError(f"no matching request within {timeout} s; log: {self.entries()}")
        return found


class StandIn:
    """One stand-in server. Subclasses add routes in `__init__` with `route()`; a GET that no
    route takes goes to `fallback()` (404 unless a subclass says otherwise)."""

    name = "stand-in"

    def __init__(self, port: int = 0, host: str = "127.0.0.1", verbose: bool = False) -> None:
        require_loopback(host)
        self.host = host
        self.requested_port = port
        self.verbose = verbose
        self.log = RequestLog()
        self._routes: dict[tuple[str, str], Handler] = {}
        self._prefix_routes: list[tuple[str, str, Handler]] = []
        self._server: ThreadingHTTPServer | None = None
        self._thread: threading.Thread | None = None
        self._connections: set[socket.socket] = set()
        self._connections_lock = threading.Lock()

    # Routes.
    def route(self, method: str, path: str, handler: Handler, prefix: bool = False) -> None:
        if prefix:
            self._prefix_routes.append((method, path, handler))
        else:
            self._routes[(method, path)] = handler

    def fallback(self, request: Request) -> Response:
        return Response(404, f"{self.name}: nothing at {request.path}\n", "text/plain; charset=utf-8")

    def _handler_for(self, method: str, path: str) -> Handler | None:
        handler = self._routes.get((method, path))
        if handler:
            return handler
        for m, prefix, h in self._prefix_routes:
            if m == method and path.startswith(prefix):
                return h
        return self.fallback if method == "GET" else None

    # Life.
    @property
    def port(self) -> int:
        if not self._server:
            raise RuntimeError(f"{self.name} is not started")
        return self._server.server_address[1]

    @property
    def origin(self) -> str:
        return f"http://{self.host}:{self.port}"

    def url(self, path: str = "/") -> str:
        return self.origin + path

    def start(self) -> "StandIn":
        outer = self

        class _Handler(_RequestHandler):
            standin = outer

        server = ThreadingHTTPServer((self.host, self.requested_port), _Handler)
        server.daemon_threads = True
        self._server = server
        self._thread = threading.Thread(
            target=server.serve_forever, kwargs={"poll_interval": 0.05}, name=self.name, daemon=True
        )
        self._thread.start()
        return self

    def stop(self) -> None:
        if not self._server:
            return
        self._server.shutdown()
        self._server.server_close()
        # Kept-alive connections would otherwise outlive the server.
        with self._connections_lock:
            for conn in list(self._connections):
                try:
                    conn.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
        if self._thread:
            self._thread.join(5)
        self._server = None
        self._thread = None

    def __enter__(self) -> "StandIn":
        return self.start()

    def __exit__(self, *exc) -> None:
        self.stop()


class _RequestHandler(BaseHTTPRequestHandler):
    standin: StandIn
    protocol_version = "HTTP/1.1"
    server_version = "standin/1"

    def setup(self) -> None:
        super().setup()
        with self.standin._connections_lock:
            self.standin._connections.add(self.connection)

    def finish(self) -> None:
        with self.standin._connections_lock:
            self.standin._connections.discard(self.connection)
        super().finish()

    def log_message(self, format: str, *args) -> None:
        if self.standin.verbose:
            sys.stderr.write(f"[{self.standin.name}] {format % args}\n")

    def _serve(self) -> None:
        split = urlsplit(self.path)
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        headers: dict[str, str] = {}
        for name, value in self.headers.items():
            key = name.lower()
            headers[key] = f"{headers[key]}, {value}" if key in headers else value
        request = Request(
            self.command, self.path, split.path, parse_qs(split.query, keep_blank_values=True), headers, body
        )
        if split.path == LOG_PATH:
            response = self._serve_log(request)
        else:
            self.standin.log.add(request)
            handler = self.standin._handler_for(self.command, split.path)
            response = handler(request) if handler else Response(405, b"", None)
        self._send(response)

    def _serve_log(self, request: Request) -> Response:
        if request.method == "GET":
            return Response.json(self.standin.log.entries())
        if request.method == "DELETE":
            self.standin.log.clear()
            return Response.empty()
        return Response(405, b"", None)

    def _send(self, response: Response) -> None:
        if not isinstance(response.body, (bytes, str)):
            self._stream(response)
            return
        body = response.body.encode() if isinstance(response.body, str) else response.body
        self.send_response(response.status)
        if response.content_type and response.status != 204:
            self.send_header("Content-Type", response.content_type)
        for name, value in response.headers.items():
            self.send_header(name, value)
        # A handler may announce another length than it sends (a server that lies about it).
        if response.status != 204 and "Content-Length" not in response.headers:
            self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        if response.status != 204 and self.command != "HEAD":
            self.wfile.write(body)

    def _stream(self, response: Response) -> None:
        self.send_response(response.status)
        if response.content_type:
            self.send_header("Content-Type", response.content_type)
        for name, value in response.headers.items():
            self.send_header(name, value)
        self.send_header("Cache-Control", "no-store")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        try:
            for chunk in response.body:
                self.wfile.write(chunk)
                self.wfile.flush()
        except OSError:  # the client went away, or the stand-in stopped
            pass

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = _serve


def run_cli(make: Callable[[argparse.Namespace], StandIn], add_args: Iterable[Callable] = ()) -> None:
    """Runs one stand-in in the foreground until interrupted: for trying it by hand."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--host", default="127.0.0.1")
    for add in add_args:
        add(parser)
    args = parser.parse_args()
    standin = make(args)
    standin.verbose = True
    standin.start()
    print(f"{standin.name} on {standin.origin} (request log: {standin.url(LOG_PATH)})", flush=True)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        pass
    finally:
        standin.stop()
