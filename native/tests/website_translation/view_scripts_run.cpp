// The website views' scripts run in a JavaScript engine, in a page made of stand-ins that
// note what the scripts do: what reaches the site's translator (hostile texts included), what
// goes out as events, the scroll and wheel relays and the link fixes.

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <string>

#include "shell/json.h"
#include "website_translation/view_scripts.h"

namespace zarevo {
namespace {

using shell::Json;

// A page as far as the scripts touch one; everything they do lands in `seen` or `wt.calls`.
constexpr const char* kPage = R"(
var seen = [];
var shellListeners = {};
var pageListeners = {};
var observers = [];
var window = globalThis;
window.scrollX = 0;
window.scrollY = 0;
window.innerHeight = 500;
window.addEventListener = function (name, fn) { (pageListeners[name] = pageListeners[name] || []).push(fn); };
window.scrollBy = function (x, y) { seen.push({ scrollBy: [x, y] }); };
var fire = function (name, e) { (pageListeners[name] || []).forEach(function (fn) { fn(e || {}); }); };
function Link(target) { this.target = target; }
Link.prototype.removeAttribute = function (name) { if (name === 'target') this.target = null; };
var links = [new Link('_blank'), new Link('_self')];
var document = {
  title: 'A "title" </script>',
  location: { href: 'https://page.example/a' },
  body: { offsetHeight: 1500 },
  querySelectorAll: function (selector) {
    return selector === 'a[target="_blank"]' ? links.filter(function (l) { return l.target === '_blank'; }) : [];
  },
  querySelector: function (selector) { return selector === 'body' ? document.body : null; },
};
window.MutationObserver = function (callback) {
  var observer = this;
  observer.callback = callback;
  observer.observe = function (node, options) { observer.node = node; observer.options = options; };
  observers.push(observer);
};
window.__SHELL__ = { event: {
  emit: function (name, payload) { seen.push({ emit: name, payload: payload === undefined ? null : payload }); },
  emitTo: function (target, name, payload) { seen.push({ emitTo: target, name: name, payload: payload }); },
  listen: function (name, fn) { seen.push({ listen: name }); shellListeners[name] = fn; },
} };
var wt = { calls: [] };
['initialize', 'setTooltip', 'translate', 'reset', 'setTranslateResponse'].forEach(function (name) {
  wt[name] = function () { wt.calls.push([name].concat(Array.prototype.slice.call(arguments))); };
});
window.__zarevo__ = { websiteTranslator: wt };
)";

// Texts that would end a quoted literal, a template literal or a script element.
const std::string kApi = "https://api.example/t'); seen.push('injected'); ('";
// Mixes what ends or alters a literal: backticks, a `${}` part, a real line break, double quotes,
// script tags and U+2028, which older engines take as a line end inside a string. The backslash
// followed by n is two characters and must arrive as two, not as a line break.
const std::string kTemplate = "<b>`${seen.push('injected')}`</b>\n\"quoted\" \\n </script><script>x()</script>\u2028";
// Pasted raw between double quotes, this would close the argument, push 'injected' into `seen` and
// comment out the rest of the line.
const std::string kSource = "ko'\"); seen.push('injected'); //";
// The final backslash would escape the closing quote of a literal built without escaping.
const std::string kTarget = "</script>`${x}`\\";

// Every test has its own engine context in which kPage has already run, so `seen`, `wt` and
// `observers` start fresh. A test runs one of the application's scripts, then plays the page, the
// translator or the shell by calling the functions that the script left behind, and compares what
// was noted.
class PageScripts : public ::testing::Test {
protected:
  PageScripts() : context_(jsc_context_new()) { run(kPage); }
  ~PageScripts() override { g_object_unref(context_); }
  PageScripts(const PageScripts&) = delete;
  PageScripts& operator=(const PageScripts&) = delete;

  // Runs `code`; fails the test on an exception. The value as JSON, when it has one.
  Json run(const std::string& code) {
    JSCValue* value = jsc_context_evaluate(context_, code.c_str(), static_cast<gssize>(code.size()));
    // An exception stays with the context until it is cleared, so leaving it there would make
    // later runs report it again.
    if (JSCException* exception = jsc_context_get_exception(context_)) {
      ADD_FAILURE() << "script failed: " << jsc_exception_get_message(exception) << "\n" << code.substr(0, 400);
      jsc_context_clear_exception(context_);
    }
    // Stays null for an undefined value and for one without a JSON form, such as a function, so
    // scripts run only for their effects need no special case.
    Json result;
    if (value && !jsc_value_is_undefined(value)) {
      char* text = jsc_value_to_json(value, 0);
      if (text) result = Json::parse(text);
      // Both the text and the value belong to the caller: the text goes to g_free, which accepts
      // null, and the value loses its reference below.
      g_free(text);
    }
    if (value) g_object_unref(value);
    return result;
  }
  // What the page saw since the last call.
  Json taken() { return run("seen.splice(0, seen.length)"); }

private:
  JSCContext* context_;
};

TEST_F(PageScripts, TheTranslateScriptHandsEveryTextToTheTranslatorUnchangedAndReportsThePage) {
  run(translate_view_script({kSource, kTarget}, kApi, {kTemplate, 300}));
  const Json tooltip = {
      {"enabled", true}, {"event", "hover"}, {"delay", 300}, {"skip", "same"}, {"template", kTemplate}};
  // The order counts: the translator is initialised and its tooltip set before it is told to
  // translate. The texts went through the engine's parser and back through JSON, so equality means
  // that no character was lost or interpreted.
  EXPECT_EQ(run("wt.calls"),
            Json::array({Json::array({"initialize", Json{{"url", kApi}}}), Json::array({"setTooltip", tooltip}),
                         Json::array({"translate", Json{{"sourceLanguage", kSource}, {"targetLanguage", kTarget}}})}));
  // Object.keys follows the order in which the script wrote the members, which a comparison of
  // whole objects need not notice.
  EXPECT_EQ(run("Object.keys(wt.calls[1][1])"), (Json{"enabled", "event", "delay", "skip", "template"}));
  EXPECT_EQ(taken(),
            (Json{{{"emitTo", "main"}, {"name", "onWebsiteTitle"}, {"payload", {{"title", "A \"title\" </script>"}}}},
                  {{"emit", "onWebsiteTranslationLoad"}, {"payload", {{"url", "https://page.example/a"}}}},
                  {{"listen", "onWebsiteTranslationResponse"}}}));
  EXPECT_EQ(run("links.map(function (l) { return l.target; })"), (Json{nullptr, "_self"}));
  EXPECT_EQ(run("observers[0].options"), (Json{{"childList", true}, {"subtree", true}}));
}

TEST_F(PageScripts, TheTranslatorsCallbacksBecomeEventsAndTheSitesAnswersReachIt) {
  run(translate_view_script({"en", "ko"}, "https://api.example/", {"t", 0}));
  taken();
  run("wt.onTranslateRequest('https://page.example/a', '<p>x</p>', 7); wt.onProgress(0.5); wt.onTranslated();");
  EXPECT_EQ(taken(), (Json{{{"emit", "onWebsiteTranslationRequest"},
                            {"payload", {{"url", "https://page.example/a"}, {"data", "<p>x</p>"}, {"id", 7}}}},
                           {{"emit", "onWebsiteTranslationProgress"}, {"payload", {{"e", 0.5}}}},
                           {{"emit", "onWebsiteTranslationTranslated"}, {"payload", nullptr}}}));
  // A listener gets the whole event. The script unpacks its payload into two arguments, the result
  // first and then the id of the request it answers.
  run("shellListeners.onWebsiteTranslationResponse({ payload: { res: 'R', id: 7 } })");
  EXPECT_EQ(run("wt.calls[wt.calls.length - 1]"), (Json{"setTranslateResponse", "R", 7}));
}

TEST_F(PageScripts, ScrollsAndWheelTurnsAgainstAnEdgeAreRelayed) {
  run(translate_view_script({"en", "ko"}, "https://api.example/", {"t", 0}));
  taken();
  struct Step {
    const char* action;
    Json relayed;  // null: nothing
  };
  // The steps share one page, so their order counts. A scroll relay carries the difference from
  // the last position: from (0, 120) to (5, 100) gives 5 and -20. A wheel turn is relayed only
  // where the page can move no further: upwards at 0, downwards at 1000, since 1000 plus the
  // window's 500 is the body's 1500. Clearing `seen` drops the relay of the scroll that led to the
  // edge.
  const Step steps[] = {
      {"window.scrollY = 120; fire('scroll')", {{"scroll_x", 0}, {"scroll_y", 120}}},
      {"window.scrollX = 5; window.scrollY = 100; fire('scroll')", {{"scroll_x", 5}, {"scroll_y", -20}}},
      {"fire('wheel', { deltaX: 0, deltaY: 40 })", nullptr},  // moves the page: its scroll says so
      {"window.scrollX = 0; window.scrollY = 0; fire('scroll'); seen.length = 0; "
       "fire('wheel', { deltaX: 3, deltaY: -40 })",
       {{"scroll_x", 3}, {"scroll_y", -40}}},
      {"fire('wheel', { deltaX: 0, deltaY: 40 })", nullptr},
      {"window.scrollY = 1000; fire('scroll'); seen.length = 0; fire('wheel', { deltaX: 0, deltaY: 53 })",
       {{"scroll_x", 0}, {"scroll_y", 53}}},
      {"fire('wheel', { deltaX: 0, deltaY: -53 })", nullptr},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.action);
    run(step.action);
    const Json got = taken();
    if (step.relayed.is_null()) {
      EXPECT_EQ(got, Json::array());
    } else {
      EXPECT_EQ(got, (Json{{{"emit", "scroll"}, {"payload", step.relayed}}}));
    }
  }
}

TEST_F(PageScripts, LaterLinksAndAddressChangesAreHandledAsThePageGrows) {
  run(translate_view_script({"en", "ko"}, "https://api.example/", {"t", 0}));
  taken();
  run("links.push(new Link('_blank')); observers[0].callback([{ addedNodes: [] }])");
  EXPECT_EQ(run("links[2].target"), "_blank");  // no node added: nothing to fix
  run("document.location.href = 'https://page.example/b'; observers[0].callback([{ addedNodes: [1] }])");
  EXPECT_EQ(run("links[2].target"), nullptr);
  EXPECT_EQ(taken(),
            (Json{{{"emit", "onWebsiteTranslationUrlChanged"}, {"payload", {{"url", "https://page.example/b"}}}}}));
  // The address was remembered with the last report, so more content at the same address is
  // silent.
  run("observers[0].callback([{ addedNodes: [1] }])");
  EXPECT_EQ(taken(), Json::array());
}

TEST_F(PageScripts, TheReloadScriptStartsTheTranslatorOverWithTheTextsUnchanged) {
  run(reload_view_script({kSource, kTarget}));
  EXPECT_EQ(run("wt.calls"),
            Json::array({Json::array({"reset"}),
                         Json::array({"translate", Json{{"sourceLanguage", kSource}, {"targetLanguage", kTarget}}})}));
  // No event goes out and no second listener is registered, which would handle each answer twice.
  EXPECT_EQ(taken(), Json::array());
}

TEST_F(PageScripts, TheAddressWatchScriptReportsAtOnceAndAfterEachBatchThatMovedTheAddress) {
  run(address_watch_script());
  EXPECT_EQ(
      taken(),
      (Json{{{"emit", "onWebsiteTranslationUrlChanged"}, {"payload", {{"url", "https://page.example/a"}}}},
            {{"emitTo", "main"}, {"name", "onWebsiteTitle"}, {"payload", {{"title", "A \"title\" </script>"}}}}}));
  EXPECT_EQ(run("observers.length === 1 && observers[0].node === document.body"), true);
  EXPECT_EQ(run("observers[0].options"), (Json{{"childList", true}, {"subtree", true}}));
  // A link the page added after its content loaded, before the watch began.
  EXPECT_EQ(run("links.map(function (l) { return l.target; })"), (Json{nullptr, "_self"}));

  run("links.push(new Link('_blank')); observers[0].callback([{ addedNodes: [] }])");
  EXPECT_EQ(run("links.map(function (l) { return l.target; })"), (Json{nullptr, "_self", "_blank"}));
  EXPECT_EQ(taken(), Json::array());
  // The first record is empty and the second is not, so the script has to look through the batch
  // and not only at its start. The link left over from the previous batch is fixed now, because
  // the fix searches the whole document again.
  run("document.location.href = 'https://page.example/b'; observers[0].callback([{ addedNodes: [] }, { addedNodes: [1] "
      "}])");
  EXPECT_EQ(run("links.map(function (l) { return l.target; })"), (Json{nullptr, "_self", nullptr}));
  EXPECT_EQ(taken(),
            (Json{{{"emit", "onWebsiteTranslationUrlChanged"}, {"payload", {{"url", "https://page.example/b"}}}}}));
  run("observers[0].callback([{ addedNodes: [1] }])");
  EXPECT_EQ(taken(), Json::array());
}

TEST_F(PageScripts, TheLinkScriptFixesTheLinksOnceTheContentHasLoaded) {
  // Pins the length of the script's text, so an edit that adds or drops even one space has to be
  // matched here.
  EXPECT_EQ(link_script().size(), 249u);
  run(link_script());
  // Running the script only registers a listener; the links are looked up when the content is
  // there.
  EXPECT_EQ(run("links[0].target"), "_blank");
  run("fire('DOMContentLoaded')");
  EXPECT_EQ(run("links.map(function (l) { return l.target; })"), (Json{nullptr, "_self"}));
}

TEST_F(PageScripts, TheScrollScriptCallsScrollByWithTwoTexts) {
  run(scroll_script({0.5f, -120.0f}));
  EXPECT_EQ(taken(), (Json{{{"scrollBy", {"0.5", "-120"}}}}));
}

}  // namespace
}  // namespace zarevo
