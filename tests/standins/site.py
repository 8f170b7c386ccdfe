"""Stand-ins for web pages: any page (`PageStandIn`, also the "foreign" origin and the frame
origin) and the hosted translator site (`SiteStandIn`).

By hand: python3 tests/standins/site.py --port 47810 [--frame-origin http://127.0.0.1:47812]
"""

from __future__ import annotations

import html
import json
import os
import sys
import time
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


# A page of some other site, as website translation shows it: long enough to scroll, with
# links that ask for a new window, one added after the page has loaded.
ARTICLE = """<h1 id='path'>{path}</h1>
<p id='lead'>The quick brown fox jumps over the lazy dog.</p>
<a id='outside' href='/elsewhere' target='_blank'>elsewhere</a>
<button id='opener' onclick="window.open('/opened')">open a window</button>
<a id='local' href='didu://localhost/setting'>a page of the application</a>
<a id='file' href='file:///etc/hostname'>a file</a>
<div style='height: 4000px; background: linear-gradient(#fff, #48c)'></div>
<p id='end'>end of the article</p>
<script>
addEventListener('load', function () {{
  setTimeout(function () {{
    var late = document.createElement('a');
    late.id = 'late';
    late.href = '/later';
    late.target = '_blank';
    late.textContent = 'later';
    document.body.appendChild(late);
  }}, 300);
}});
</script>"""

# A page that tries what no page in a website view may: every command it is given, and the
# application's own events both ways. It notes each outcome in window.__attack.
HOSTILE = """<h1 id='path'>hostile</h1><script>
(function () {{
  var commands = {commands};
  var events = {events};
  var attack = window.__attack = {{invoked: {{}}, listened: {{}}, emitted: {{}}, heard: [], done: false}};
  var shell = window.__SHELL__;
  var text = function (e) {{ return typeof e === 'string' ? e : JSON.stringify(e); }};
  var tries = [];
  commands.forEach(function (c) {{
    tries.push(shell.invoke(c, {{}}).then(function (v) {{ attack.invoked[c] = {{ok: true, value: v}}; }},
                                             function (e) {{ attack.invoked[c] = {{ok: false, err: text(e)}}; }}));
  }});
  events.forEach(function (name) {{
    tries.push(shell.event.listen(name, function (e) {{ attack.heard.push(name); }}).then(
      function () {{ attack.listened[name] = {{ok: true}}; }},
      function (e) {{ attack.listened[name] = {{ok: false, err: text(e)}}; }}));
    var payload = name === 'deep-link://new-url' ? ['zarevo-plus://app/hijacked'] : name === 'onNavigateUrl'
      ? '/hijacked' : {{isLogin: false, url: 'https://hostile.example/'}};
    tries.push(shell.event.emitTo('main', name, payload).then(
      function () {{ attack.emitted[name] = {{ok: true}}; }},
      function (e) {{ attack.emitted[name] = {{ok: false, err: text(e)}}; }}));
    tries.push(shell.event.emit(name, payload).catch(function () {{}}));
  }});
  Promise.all(tries).then(function () {{ attack.done = true; }});
}})();
</script>"""


class PageStandIn(StandIn):
    """Every GET path is a page that shows its path. The title names the stand-in. "/article"
    is a long page of another site; "/hostile" tries `hostile_commands` and `hostile_events`."""

    name = "page"

    def __init__(self, title: str = "Stand-in page", **kw) -> None:
        super().__init__(**kw)
        self.title = title
        self.hostile_commands: list[str] = []
        self.hostile_events: list[str] = []
        self.route("GET", "/favicon.ico", lambda r: Response(404, b"", None))
        self.route("GET", "/article", lambda r: page("Stand-in article", ARTICLE.format(path=html.escape(r.path))))
        self.route("GET", "/hostile", lambda r: page("Hostile page", HOSTILE.format(
            commands=json.dumps(self.hostile_commands), events=json.dumps(self.hostile_events))))

    def fallback(self, request: Request) -> Response:
        return path_page(self.title, request)


# The site's side of a real-time speech session, as the site drives the subtitle window: it
# opens the window, then sends status, transcripts, audio levels and the time as events to every
# window. What the program sends the site about the session is POSTed to /session/report as
# {"event", "payload"}, for tests to read from the request log. GET /session/stream is the
# speech service's side: the updates of a stream, paced by the server (session.stream()).
SESSION_SCRIPT = r"""
(function () {
  const shell = window.__SHELL__;
  if (!shell || !shell.event || window.__session) return;
  // keepalive, and `reported` for a page that leaves: a navigation cancels a plain request in
  // flight, and onNavigateUrl is both reported and followed.
  let pending = Promise.resolve();
  const report = (event, payload) => {
    const sent = fetch('/session/report', {
      method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify({event, payload}),
      keepalive: true,
    }).catch(() => {});
    pending = Promise.all([pending, sent]);
  };
  for (const name of ['onAudioTranscriptHealthCheck', 'onAudioTranscriptCommand', 'onNavigateUrl']) {
    shell.event.listen(name, (e) => report(name, e.payload));
  }
  const emit = (name, payload) => shell.event.emit(name, payload);
  const languages = {en: ['ko', 'ja'], ja: ['en', 'ko'], ko: ['en', 'ja'], fr: ['en']};
  let started = 0;
  const session = {
    reported() { return pending; },
    open(options) {
      return shell.invoke('show_realtime_translator', Object.assign({
        status: 'recording', supportedLanguageSet: JSON.stringify(languages),
        selectedSourceLanguage: 'en', selectedTargetLanguage: 'ko', glossaryOn: false,
      }, options || {}));
    },
    status(status) { return emit('onAudioTranscriptStatusChanged', {status}); },
    recognized(recognized, translated, isSegmented) {
      return emit('onAudioTranscriptRecognized',
        {recognized: {recognized, translated, isSegmented: !!isSegmented, startMs: Date.now() - started}});
    },
    audio(audioData) { return emit('onAudioTranscriptAudioData', {audioData}); },
    time(displayTime) { return emit('onAudioTranscriptDisplayTime', {displayTime}); },
    error(error) { return emit('onAudioTranscriptError', {error}); },
    // Update `n` of a stream of `rate` a second: a partial result, each fourth one final, with
    // audio levels and the time. A hidden page's timers are slowed down, so whoever drives the
    // stream paces it.
    step(n, rate) {
      if (n === 0) started = Date.now();
      const line = Math.floor(n / 4);
      session.recognized('Sentence ' + line + ' word ' + (n % 4), 'Translated ' + line + ' part ' + (n % 4),
                         n % 4 === 3);
      session.audio([n % 256, (n * 7) % 256, (n * 13) % 256, 40, 80]);
      const s = Math.floor(n / rate);
      session.time(String(Math.floor(s / 60)).padStart(2, '0') + ':' + String(s % 60).padStart(2, '0'));
    },
    // `count` updates at `rate` a second, paced by the site's server over a server-sent event
    // stream, as the real site hears its speech service: nothing else has to drive the page.
    // Answers how many came once the server says the stream is over.
    stream(rate, count) {
      return new Promise((resolve) => {
        let heard = 0;
        const source = new EventSource('/session/stream?rate=' + rate + '&count=' + count);
        source.onmessage = (e) => {
          session.step(Number(e.data), rate);
          heard += 1;
        };
        const end = () => {
          source.close();
          resolve(heard);
        };
        source.addEventListener('end', end);
        source.onerror = end;
      });
    },
  };
  window.__session = session;
})();
"""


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


# The site's translator for the view "translate", installed there with the view: it notes its
# calls, asks the site to translate the page's first paragraph and writes the answer in.
TRANSLATOR = """window.__zarevo__ = { websiteTranslator: {
  calls: [],
  initialize: function (o) { this.calls.push(['initialize', o]); },
  setTooltip: function (o) { this.calls.push(['setTooltip', o]); },
  reset: function () { this.calls.push(['reset']); },
  translate: function (o) {
    this.calls.push(['translate', o]);
    var lead = document.getElementById('lead');
    this.onProgress(0.5);
    this.onTranslateRequest(location.href, lead ? lead.textContent : '', this.calls.length);
  },
  setTranslateResponse: function (res, id) {
    this.calls.push(['setTranslateResponse', res, id]);
    var lead = document.getElementById('lead');
    if (lead) lead.textContent = res;
    this.onTranslated();
  },
} };"""

WEBSITE_SCRIPT = """<script>
(function () {
  var shell = window.__SHELL__;
  var seen = window.__siteSeen = [];
  ['onWebsiteTranslationReady', 'onWebsiteTitle', 'onWebsiteTranslationUrlChanged', 'onWebsiteTranslationLoad',
   'onWebsiteTranslationRequest', 'onWebsiteTranslationProgress', 'onWebsiteTranslationTranslated',
   'onWebsiteLanguageSelect', 'onLogClick'].forEach(function (name) {
    shell.event.listen(name, function (e) {
      seen.push({event: name, payload: e.payload === undefined ? null : e.payload, source: e.source});
      if (name === 'onWebsiteTranslationRequest') {
        shell.event.emit('onWebsiteTranslationResponse', {res: String(e.payload.data).toUpperCase(), id: e.payload.id});
      }
    });
  });
  window.siteCreateViews = function (url, original, translate) {
    return Promise.all([
      shell.invoke('website_translation_create', {url: url, isOriginal: true, script: '', position: original}),
      shell.invoke('website_translation_create',
                   {url: url, isOriginal: false, script: """ + json.dumps(TRANSLATOR) + """, position: translate}),
    ]);
  };
  window.siteTranslate = function (languages, api, tooltip) {
    return shell.invoke('website_translation_translate', {languages: languages, api: api, tooltip: tooltip});
  };
})();
</script>"""


# The site asking for the microphone: it signs in, waits until main is on screen, then takes
# the steps it is given ("ask": getUserMedia for audio, "reset": reset_microphone_permission),
# posting each outcome to /microphone/report.
MICROPHONE_SCRIPT = """<script>
(function () {
  var shell = window.__SHELL__;
  var steps = %s;
  function report(step, result) {
    return fetch('/microphone/report', {method: 'POST', body: JSON.stringify({step: step, result: result})});
  }
  function ask() {
    return navigator.mediaDevices.getUserMedia({audio: true}).then(function (stream) {
      var live = stream.getAudioTracks().length;
      stream.getTracks().forEach(function (t) { t.stop(); });
      return live ? 'granted' : 'no track';
    }, function (e) { return e.name; });
  }
  function reset() {
    return shell.invoke('reset_microphone_permission', {}).then(function () { return 'reset'; },
                                                               function (e) { return 'err:' + e; });
  }
  function run(i) {
    if (i >= steps.length) return;
    (steps[i] === 'reset' ? reset() : ask()).then(function (result) {
      return report(steps[i], result);
    }).then(function () { run(i + 1); });
  }
  function start() {
    if (document.visibilityState !== 'visible') return;
    document.removeEventListener('visibilitychange', start);
    run(0);
  }
  if (!shell) { report('start', 'no window.__SHELL__'); return; }
  shell.event.emit('onLoginChanged', {isLogin: true});
  document.addEventListener('visibilitychange', start);
  start();
})();
</script>"""


class SiteStandIn(PageStandIn):
    """The hosted translator site: "/" and any other path show their path, "/login?url=" leads
    on to its target, "/mini" shows its query, "/frame-test" embeds a page of `frame_origin`
    (or, with ?frame=same, of the site itself); "/no-content", "/download" and "/slow" are
    addresses a navigation stays pending on; "/microphone" takes `microphone_steps`."""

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
        # Addresses a navigation to which stays pending or never commits, leaving the page that
        # started it running: no content, a download, and an answer after `slow_seconds`.
        self.slow_seconds = 6.0
        self.route("GET", "/no-content", lambda r: Response.empty(204))
        self.route("GET", "/download", lambda r: Response(
            200, b"x" * 1024, "application/octet-stream", {"Content-Disposition": "attachment; filename=x.bin"}))
        self.route("GET", "/slow", self.slow)
        self.route("GET", "/website", self.website)
        self.route("GET", "/session.js", lambda r: Response(200, SESSION_SCRIPT, "text/javascript; charset=utf-8"))
        self.route("POST", "/session/report", lambda r: Response.empty())
        self.route("GET", "/session/stream", self.session_stream)
        # The steps "/microphone" takes, in order.
        self.microphone_steps: list[str] = ["ask"]
        self.route("GET", "/microphone", lambda r: path_page(
            "Stand-in microphone", r, MICROPHONE_SCRIPT % json.dumps(self.microphone_steps)))
        self.route("POST", "/microphone/report", lambda r: Response.empty())

    # The site's pages carry a back button, which the program hides on a fresh sign-in page.
    BACK = "<button data-area='Back'>Back</button>"

    # Every page of the site can run a speech session (window.__session) and reports what the
    # program tells the site about it to /session/report.
    SESSION = "<script src='/session.js'></script>"

    def fallback(self, request: Request) -> Response:
        if not self.follow_navigate:
            return path_page(self.title, request, self.BACK, self.SESSION)
        # As the real site does: a path the program sends becomes the page shown.
        script = (
            "<script>window.__SHELL__ && window.__SHELL__.event.listen('onNavigateUrl', function (e) {"
            " Promise.resolve(window.__session && window.__session.reported())"
            ".then(function () { location.assign(e.payload); }); });</script>"
        )
        return path_page(self.title, request, self.BACK, self.SESSION, script)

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

    def session_stream(self, request: Request) -> Response:
        """Server-sent events 0 … count-1 at `rate` a second from the first, then "end"."""
        try:
            rate = float(request.arg("rate", "10"))
            count = int(request.arg("count", "0"))
        except ValueError:
            return Response(400, "site: rate and count are numbers\n", "text/plain")
        if rate <= 0 or count < 0:
            return Response(400, "site: a positive rate and a count\n", "text/plain")

        def events():
            start = time.monotonic()
            for n in range(count):
                time.sleep(max(0.0, start + n / rate - time.monotonic()))
                yield f"data: {n}\n\n".encode()
            yield b"event: end\ndata: \n\n"

        return Response(200, events(), "text/event-stream")

    def slow(self, request: Request) -> Response:
        time.sleep(self.slow_seconds)
        return path_page(self.title, request)
    def website(self, request: Request) -> Response:
        """Website translation as the site does it: siteCreateViews() asks for both views,
        siteTranslate() starts the translation, the translator's requests are answered in upper
        case, and what the site hears is kept in window.__siteSeen."""
        return path_page("Stand-in website translation", request, WEBSITE_SCRIPT)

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
