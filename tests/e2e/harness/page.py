"""Scripts the harness runs in the program's pages through WebDriver."""

# The label of the window this page is in; null where the shell gave the page no object.
LABEL = """
const s = window.__SHELL__;
return (s && s.metadata && s.metadata.currentWindow && s.metadata.currentWindow.label) || null;
"""

_TEXT = """
const text = (e) => typeof e === 'string' ? e
  : (e && typeof e.message === 'string') ? e.message : JSON.stringify(e);
"""

# The extension's channel as any script finds it, a text sent as it stands.
# arguments: text, callback -> {ok, text: the reply's JSON}
POST = """
const [text, done] = arguments;
window.__SHELL_IPC__.postMessage(text, (ok, reply) => done({ok: ok, text: reply}));
"""

# arguments: command, args, callback -> {ok, value} | {ok: false, err} | {missing: true}
INVOKE = _TEXT + """
const [command, args, done] = arguments;
const shell = window.__SHELL__;
if (!shell || typeof shell.invoke !== 'function') { done({missing: true}); return; }
try {
  Promise.resolve(shell.invoke(command, args)).then(
    (value) => done({ok: true, value: value === undefined ? null : value}),
    (error) => done({ok: false, err: text(error)}));
} catch (error) {
  done({ok: false, err: text(error)});
}
"""

# arguments: event name, callback. Each delivery is kept as the handler received it.
LISTEN = _TEXT + """
const [name, done] = arguments;
const shell = window.__SHELL__;
if (!shell || !shell.event) { done({ok: false, err: 'no window.__SHELL__.event'}); return; }
const seen = ((window.__e2eEvents = window.__e2eEvents || {})[name] = []);
Promise.resolve(shell.event.listen(name, (e) => seen.push(JSON.parse(JSON.stringify(e === undefined ? null : e)))))
  .then(() => done({ok: true}), (error) => done({ok: false, err: text(error)}));
"""

# arguments: event name -> what LISTEN has recorded so far
EVENTS = "return ((window.__e2eEvents || {})[arguments[0]]) || [];"

# arguments: event name, payload, callback -> {ok} | {ok: false, err}
EMIT = _TEXT + """
const [name, payload, done] = arguments;
const shell = window.__SHELL__;
if (!shell || !shell.event) { done({ok: false, err: 'no window.__SHELL__.event'}); return; }
try {
  Promise.resolve(shell.event.emit(name, payload)).then(
    () => done({ok: true}), (error) => done({ok: false, err: text(error)}));
} catch (error) {
  done({ok: false, err: text(error)});
}
"""

# The channel objects a page may find; a frame the shell did not equip may still try them.
_CHANNELS = """
const channels = {
  '__SHELL_IPC__': () => window.__SHELL_IPC__,
  'webkit.messageHandlers.__SHELL_IPC__': () => window.webkit && window.webkit.messageHandlers
    && window.webkit.messageHandlers.__SHELL_IPC__,
};
"""

# arguments: event name, payload, callback. Emits through the shell while watching what the
# shell's page script sends down the channel -> {ok, err?, seen: [{via, message}]}
CAPTURE_EMIT = _TEXT + _CHANNELS + """
const [name, payload, done] = arguments;
const seen = [];
const restore = [];
// The page script may have kept the channel object but looks its method up at each call; the
// method may be read-only yet configurable, so it is redefined rather than assigned.
const wrap = (obj, key, via) => {
  if (!obj || typeof obj[key] !== 'function') return;
  const original = obj[key];
  const define = (value) => Object.defineProperty(obj, key, {value, configurable: true, writable: true});
  try {
    define(function (message, ...rest) {
      seen.push({via, message: JSON.parse(JSON.stringify(message === undefined ? null : message))});
      return original.call(this, message, ...rest);
    });
    restore.push(() => define(original));
  } catch (e) { /* not configurable: not watched */ }
};
for (const [via, get] of Object.entries(channels)) wrap(get(), 'postMessage', via);
const finish = (answer) => { restore.forEach((r) => r()); done(Object.assign(answer, {seen})); };
Promise.resolve(window.__SHELL__.event.emit(name, payload))
  .then(() => finish({ok: true}), (error) => finish({ok: false, err: text(error)}));
"""

# arguments: messages as CAPTURE_EMIT saw them, text to replace, its replacement, callback.
# Sends each again from this frame -> [{via, outcome: absent|resolved|rejected|unanswered, ...}]
REPLAY = _TEXT + _CHANNELS + """
const [messages, from, to, done] = arguments;
const swap = (value) => JSON.parse(JSON.stringify(value).split(from).join(to));
const parsed = (t) => { try { return JSON.parse(t); } catch (e) { return t; } };
// A channel answers through a callback (ok, text), or through the promise it returns.
const post = (channel, message) => new Promise((resolve, reject) => {
  const returned = channel.postMessage(message, (ok, t) => (ok ? resolve(parsed(t)) : reject(parsed(t))));
  if (returned && typeof returned.then === 'function') returned.then(resolve, reject);
});
// A channel that never answers must not hold the test: 3 s, then it counts as unanswered.
const settle = (promise) => Promise.race([
  Promise.resolve(promise).then((value) => ({outcome: 'resolved', value: value === undefined ? null : value}),
                                (error) => ({outcome: 'rejected', err: text(error)})),
  new Promise((resolve) => setTimeout(() => resolve({outcome: 'unanswered'}), 3000)),
]);
(async () => {
  const results = [];
  for (const m of messages) {
    const channel = channels[m.via] && channels[m.via]();
    if (!channel) { results.push({via: m.via, outcome: 'absent'}); continue; }
    let result;
    try { result = await settle(post(channel, swap(m.message))); }
    catch (error) { result = {outcome: 'rejected', err: text(error)}; }
    results.push(Object.assign({via: m.via}, result));
  }
  done(results);
})();
"""

# arguments: addresses, body, callback. POSTs as a page may without CORS -> [{url, outcome}]
NO_CORS_POSTS = _TEXT + """
const [urls, body, done] = arguments;
Promise.all(urls.map((url) =>
  fetch(url, {method: 'POST', mode: 'no-cors', body, headers: {'Content-Type': 'text/plain;charset=UTF-8'}})
    .then((r) => ({url, outcome: 'answered', type: r.type}), (error) => ({url, outcome: 'rejected', err: text(error)}))))
  .then(done);
"""

# arguments: event name, callback. Listens to the event, then hands every handler id the page
# may have an event in the shell's own delivery form, with keys a page could try, as the
# shell's source -> how many of them reached the page's listener.
FORGED_DISPATCH = """
const [name, done] = arguments;
const shell = window.__SHELL__;
const seen = [];
Promise.resolve(shell.event.listen(name, (e) => seen.push(e))).then(() => {
  for (let handler = 0; handler < 500; handler++) {
    for (const key of [undefined, null, '', 'key', 0, true]) {
      try {
        shell.__dispatch({id: handler, handler, event: name, key, source: {kind: 'native'}, payload: 'forged'});
      } catch (e) { /* a refusal by throwing is a refusal too */ }
    }
  }
  done(seen.length);
}, () => done(-1));
"""
