/*
 * Builds the JavaScript that the two views run: link fixing, address and title reports, the scroll
 * relay and the translator's wiring. Two scripts are fixed texts built once; the others are put
 * together per call, with outside texts passed through js_string() and numbers written as plain
 * decimals. The relay in the translated page and scroll_script() are the two ends of one path: the
 * first sends differences, the second applies them.
 */
#include "website_translation/view_scripts.h"

#include <charconv>
#include <system_error>

#include "shell/json.h"

namespace zarevo {

namespace {

// The result brings its own double quotes, so the scripts must not add any: a"b becomes "a\"b".
std::string js_string(const std::string& text) {
  // JSON's string escapes are JavaScript's; invalid UTF-8 becomes U+FFFD rather than failing.
  return shell::Json(text).dump(-1, ' ', false, shell::Json::error_handler_t::replace);
}

}  // namespace

// An initialization script runs before the document has its links, hence the wait for
// DOMContentLoaded.
const std::string& link_script() {
  static const std::string script = R"(
            window.addEventListener('DOMContentLoaded', function() {
                document.querySelectorAll('a[target="_blank"]').forEach(function(link) {
                    link.removeAttribute('target');
                });
            });
  )";
  return script;
}

// Its names stand in the page's global scope, where the page's own names are too. It runs once
// the page has loaded, so it first fixes the links added since the link script ran.
const std::string& address_watch_script() {
  // The address is compared only when nodes change, which is how a page that swaps its content
  // without a new load gets noticed. Watching childList but not attributes matters: removing a
  // target does not wake the observer again.
  static const std::string script = R"(
var __zarevoWatchedUrl = document.location.href;
window.__SHELL__.event.emit('onWebsiteTranslationUrlChanged', { url: __zarevoWatchedUrl });
window.__SHELL__.event.emitTo('main', 'onWebsiteTitle', { title: window.document.title });
const __zarevoWatchedBody = document.querySelector('body');
function __zarevoFixLinks() {
  document.querySelectorAll('a[target="_blank"]').forEach(function (link) {
    link.removeAttribute('target');
  });
}
__zarevoFixLinks();
const __zarevoWatcher = new MutationObserver(function (records) {
  records.forEach(function (record) {
    if (record.addedNodes.length !== 0) __zarevoFixLinks();
  });
  if (document.location.href !== __zarevoWatchedUrl) {
    __zarevoWatchedUrl = document.location.href;
    window.__SHELL__.event.emit('onWebsiteTranslationUrlChanged', { url: __zarevoWatchedUrl });
  }
});
__zarevoWatcher.observe(__zarevoWatchedBody, { childList: true, subtree: true });
)";
  return script;
}

// The function around the script keeps its names out of the page's scope. The order inside counts:
// the translator is initialized, then its callbacks and the response listener are set, and
// translate() comes last, so that its first request already finds them in place.
std::string translate_view_script(const Languages& languages, const std::string& api, const TooltipOptions& tooltip) {
  // relayScroll sends movement since the last event: positions 120 and then 200 give 120 and 80.
  // At the top or bottom edge the page no longer scrolls and no scroll event comes, so
  // relayEdgeWheel sends the wheel's own amounts, and "original" can move on if it is longer.
  return R"((function () {
  var events = window.__SHELL__.event;
  var emit = function (name, payload) { events.emit(name, payload); };
  var previousX = 0;
  var previousY = 0;
  var relayScroll = function () {
    var x = window.scrollX;
    var y = window.scrollY;
    emit('scroll', { scroll_x: x - previousX, scroll_y: y - previousY });
    previousX = x;
    previousY = y;
  };
  var relayEdgeWheel = function (wheel) {
    var atBottom = window.innerHeight + window.scrollY >= document.body.offsetHeight;
    if ((window.scrollY === 0 && wheel.deltaY < 0) || (atBottom && wheel.deltaY > 0)) {
      emit('scroll', { scroll_x: wheel.deltaX, scroll_y: wheel.deltaY });
    }
  };
  var fixLinks = function () {
    document.querySelectorAll('a[target="_blank"]').forEach(function (link) {
      link.removeAttribute('target');
    });
  };
  fixLinks();
  events.emitTo('main', 'onWebsiteTitle', { title: document.title });
  window.addEventListener('scroll', relayScroll);
  window.addEventListener('wheel', relayEdgeWheel);
  emit('onWebsiteTranslationLoad', { url: document.location.href });
  var seenUrl = document.location.href;
  new MutationObserver(function (records) {
    if (records.some(function (record) { return record.addedNodes.length > 0; })) fixLinks();
    if (document.location.href !== seenUrl) {
      seenUrl = document.location.href;
      emit('onWebsiteTranslationUrlChanged', { url: seenUrl });
    }
  }).observe(document.body, { childList: true, subtree: true });
  var wt = window.__zarevo__.websiteTranslator;
  wt.initialize({ url: )" +
         js_string(api) + R"( });
  wt.setTooltip({ enabled: true, event: 'hover', delay: )" +
         std::to_string(tooltip.delay) + R"(, skip: 'same', template: )" + js_string(tooltip.template_) + R"( });
  wt.onTranslateRequest = function (url, data, id) {
    emit('onWebsiteTranslationRequest', { url: url, data: data, id: id });
  };
  wt.onProgress = function (e) { emit('onWebsiteTranslationProgress', { e: e }); };
  wt.onTranslated = function () { emit('onWebsiteTranslationTranslated'); };
  events.listen('onWebsiteTranslationResponse', function (event) {
    wt.setTranslateResponse(event.payload.res, event.payload.id);
  });
  wt.translate({ sourceLanguage: )" +
         js_string(languages.source) + ", targetLanguage: " + js_string(languages.target) + R"( });
})();
)";
}

// reset() comes before the new translate(). `var` lets the script run again in the same page,
// where `const` would fail on the second declaration.
std::string reload_view_script(const Languages& languages) {
  return "var wt = window.__zarevo__.websiteTranslator;\nwt.reset();\nwt.translate({ sourceLanguage: " +
         js_string(languages.source) + ", targetLanguage: " + js_string(languages.target) + " });\n";
}

// The browser converts the quoted amounts to numbers: 120 and -40.5 give window.scrollBy('120',
// '-40.5').
std::string scroll_script(const ScrollEvent& scroll) {
  return "\n            window.scrollBy('" + float_text(scroll.scroll_x) + "', '" + float_text(scroll.scroll_y) +
         "')\n        ";
}

std::string float_text(float value) {
  // Fixed notation without a precision is the shortest text that reads back as the value.
  char buffer[64];
  // 64 characters are enough for any float: the largest has 39 digits before the point, and the
  // smallest need fewer than 50 characters with sign and leading zeros.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (error != std::errc()) return "0";
  // to_chars writes no terminating null, so the end pointer sets the length.
  return std::string(buffer, end);
}

}  // namespace zarevo
