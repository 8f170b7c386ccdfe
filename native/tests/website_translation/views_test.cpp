// The two website views on the recording platform: where and how they are built, moved and
// removed, the creation flags and a destroy that overtakes a creation, the addresses a view
// may show, the scripts evaluated in "translate" and the page-load reports.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "commands/commands.h"
#include "website_translation/view_scripts.h"
#include "website_translation/views.h"
#include "website_translation/website_translation.h"

namespace zarevo {
namespace {

using shell::Json;
using testing::CapturedReports;
using testing::FakeApp;

constexpr const char* kSitePage = "https://didu.zarevo.test/website";
constexpr const char* kThirdParty = "https://news.example/story?id=7";

// Runs the real commands on the recording platform, called as the site in main would call them.
// Creating a view only posts the work, so a test picks between call, which then drains the queue,
// and call_now, which leaves the work waiting and shows the state in between.
class WebsiteViews : public ::testing::Test {
protected:
  WebsiteViews() {
    for (const auto name : command_names) {
      // Grants each command widely, so that a refusal seen in these tests comes from the command
      // itself and not from the access table.
      f.access.allowed[std::string(name)] = {{{true, ""}, {"*"}, {}, std::nullopt},
                                             {{false, "https://**"}, {"*"}, {}, std::nullopt}};
    }
    f.access.allowed["plugin:event|listen"] = f.access.allowed["website_translation_create"];
    fill_website_translation(table, f.app);
    f.app.set_command_handler(command_handler(table));
    auto& main = f.add("main", true);
    main.url = kSitePage;
    place_main({100, 60}, 2.0);
    // The flags are the process's: each test starts as a fresh process would.
    website_translation_destroy(f.app);
    f.platform.clear_log();
  }
  // A creation flag left set by one test would make a later test's request for that view be
  // dropped.
  ~WebsiteViews() override { website_translation_destroy(f.app); }

  void place_main(shell::Point physical, double scale) {
    auto* main = f.platform.window("main");
    main->position = physical;
    main->scale = scale;
  }

  // A call from the site in main, answered before the posted work runs.
  shell::Reply call_now(const std::string& command, Json args) {
    // Filled by the reply callback while dispatch runs. The callback refers to this local, so the
    // commands used here must answer before dispatch returns and not from the work they post.
    std::optional<shell::Reply> answer;
    const shell::Caller caller{"main", "main", kSitePage, true, false, "https://didu.zarevo.test"};
    f.app.dispatch(caller, Json{{"cmd", command}, {"payload", std::move(args)}}.dump(),
                   [&](shell::Reply r) { answer = std::move(r); });
    EXPECT_TRUE(answer) << command;
    return answer.value_or(shell::Reply::error("<no answer>"));
  }
  // A call from the site in main, then whatever it posted.
  shell::Reply call(const std::string& command, Json args) {
    auto reply = call_now(command, std::move(args));
    f.platform.drain();
    return reply;
  }
  static Json create_args(bool original, Json position, std::string url = kThirdParty) {
    return {{"url", std::move(url)},
            {"isOriginal", original},
            {"script", "window.__site = 1;"},
            {"position", std::move(position)}};
  }
  // Reduces the log to what happened to one window, in order. Lines that end in the label are kept
  // whole; a creation line goes on after it, so it is cut to its first two words.
  std::vector<std::string> lines_about(const std::string& label) const {
    std::vector<std::string> out;
    for (const auto& line : f.platform.log()) {
      if (line.size() > label.size() && line.ends_with(" " + label)) out.push_back(line);
      if (line.starts_with("create " + label + " ")) out.push_back("create " + label);
    }
    return out;
  }

  FakeApp f;
  CommandTable table;
};

// One main window and one requested rectangle, with the expected outcome of a create and of a
// resize to that same rectangle. Main's corner is in physical pixels, the rectangle and the
// results in logical ones.
struct Placement {
  const char* name;
  double scale;
  shell::Point main_physical;
  Json position;
  shell::Point created_at;  // logical
  shell::Size created_size;
  shell::Point resized_at;
  shell::Size resized_size;
};

TEST_F(WebsiteViews, CreateAndResizePlaceTheViewsOverMainAtItsScale) {
  // A create lands at main's logical corner plus the position plus (8, 50) and is 2 narrower; a
  // resize adds (9, 52) and is 4 narrower. Heights stay as asked. At scale 1.25 main's (250, 125)
  // becomes (200, 100), so x is 200 + 100 + 8 = 308 and y is 100 + 200 + 50 = 350, then 309 and
  // 352 after the resize.
  const Placement cases[] = {
      {"scale 1", 1.0, {100, 60}, {100, 200, 800, 600}, {208, 310}, {798, 600}, {209, 312}, {796, 600}},
      {"scale 1.25", 1.25, {250, 125}, {100, 200, 800, 600}, {308, 350}, {798, 600}, {309, 352}, {796, 600}},
      {"scale 2, as an object with more members",
       2.0,
       {100, 60},
       {{"x", 10}, {"y", 20}, {"width", 300}, {"height", 400}, {"z", nullptr}},
       {68, 100},
       {298, 400},
       {69, 102},
       {296, 400}},
      // Fractions are kept until the window lands on whole pixels (80.75 -> 81, 82.75 -> 83).
      {"fractions", 2.0, {101, 61}, {0.5, 0.25, 100.5, 50.75}, {59, 81}, {98.5, 50.75}, {60, 83}, {96.5, 50.75}},
  };
  for (const auto& c : cases) {
    for (const bool original : {true, false}) {
      const std::string label = original ? "original" : "translate";
      SCOPED_TRACE(std::string(c.name) + " " + label);
      // A create does nothing for a view that exists, so each case has to start without one.
      website_translation_destroy(f.app);
      place_main(c.main_physical, c.scale);
      f.platform.clear_log();

      ASSERT_EQ(call("website_translation_create", create_args(original, c.position)).value, Json(nullptr));
      const auto* view = f.platform.window(label);
      ASSERT_NE(view, nullptr);
      EXPECT_DOUBLE_EQ(view->position.x, c.created_at.x);
      EXPECT_DOUBLE_EQ(view->position.y, c.created_at.y);
      EXPECT_DOUBLE_EQ(view->size.width, c.created_size.width);
      EXPECT_DOUBLE_EQ(view->size.height, c.created_size.height);
      // Placed before it is shown, so it never appears anywhere else.
      EXPECT_EQ(lines_about(label),
                (std::vector<std::string>{"create " + label, "position " + label, "show " + label}));

      ASSERT_EQ(call("website_translation_resize", {{"isOriginal", original}, {"position", c.position}}).value,
                Json(nullptr));
      EXPECT_DOUBLE_EQ(view->position.x, c.resized_at.x);
      EXPECT_DOUBLE_EQ(view->position.y, c.resized_at.y);
      EXPECT_DOUBLE_EQ(view->size.width, c.resized_size.width);
      EXPECT_DOUBLE_EQ(view->size.height, c.resized_size.height);
    }
  }
}

TEST_F(WebsiteViews, AViewIsAFramelessOwnedWindowOfMainThatTakesNoFocusAndShowsThePageFromElsewhere) {
  ASSERT_TRUE(call("website_translation_create", create_args(true, {0, 0, 400, 300})).ok);
  ASSERT_TRUE(call("website_translation_create", create_args(false, {400, 0, 400, 300})).ok);
  for (const char* label : {"original", "translate"}) {
    SCOPED_TRACE(label);
    const auto* view = f.platform.window(label);
    ASSERT_NE(view, nullptr);
    const auto& c = view->spec.config;
    EXPECT_EQ(view->spec.url, kThirdParty);
    EXPECT_FALSE(view->spec.local);  // a web process of its own, never the embedded pages' one
    EXPECT_EQ(c.parent, "main");
    EXPECT_TRUE(c.web_only);
    EXPECT_FALSE(c.decorations);
    EXPECT_FALSE(view->shadow);
    EXPECT_FALSE(view->focus_on_map);
    EXPECT_FALSE(view->resizable);
    EXPECT_FALSE(view->closable);
    EXPECT_FALSE(c.minimizable);
    EXPECT_FALSE(c.maximizable);
    EXPECT_TRUE(view->skip_taskbar);
    EXPECT_FALSE(c.always_on_top);
    EXPECT_TRUE(c.user_agent.empty());
    EXPECT_TRUE(view->visible);
    EXPECT_FALSE(view->focused);
  }
  // After the page API: the link script in original, the site's own script in translate.
  EXPECT_EQ(f.platform.window("original")->spec.scripts.back().source, link_script());
  // create_args passes this script for both views, but in original the last script is the link
  // script instead.
  EXPECT_EQ(f.platform.window("translate")->spec.scripts.back().source, "window.__site = 1;");
}

TEST_F(WebsiteViews, OneCreationPerViewAtATimeAndTheFlagClearsWhenItIsDone) {
  // The building stays in the queue here, so the flag can be seen set. It is kept per view: true
  // asks about original, false about translate.
  EXPECT_EQ(call_now("website_translation_create", create_args(false, {0, 0, 100, 100})).value, Json(nullptr));
  EXPECT_TRUE(webview_creating(false));
  EXPECT_FALSE(webview_creating(true));
  // A second request while the first is under way is answered and dropped.
  EXPECT_EQ(call_now("website_translation_create", create_args(false, {50, 50, 200, 200})).value, Json(nullptr));
  // The other view's request goes ahead meanwhile.
  EXPECT_TRUE(call_now("website_translation_create", create_args(true, {0, 0, 100, 100})).ok);
  EXPECT_TRUE(webview_creating(true));
  EXPECT_TRUE(f.platform.log_lines("create").empty());  // nothing is built inside the command

  // Three requests were answered with success, yet two windows are built. Translate's width of 98
  // is the first request's 100 less 2; the dropped one would have given 198.
  f.platform.drain();
  EXPECT_EQ(f.platform.log_lines("create").size(), 2u);
  EXPECT_DOUBLE_EQ(f.platform.window("translate")->size.width, 98);
  EXPECT_FALSE(webview_creating(false));
  EXPECT_FALSE(webview_creating(true));

  // A request for a view that is there changes nothing, whatever it asks, and clears the flag.
  auto* view = f.platform.window("translate");
  view->visible = false;
  const auto before = view->position;
  f.platform.clear_log();
  // With the view in place even this address is answered with success, while the next test sees
  // such texts refused when there is no view.
  EXPECT_TRUE(call_now("website_translation_create", create_args(false, {300, 300, 500, 500}, "not an address")).ok);
  EXPECT_TRUE(webview_creating(false));
  f.platform.drain();
  EXPECT_FALSE(webview_creating(false));
  EXPECT_TRUE(lines_about("translate").empty());
  EXPECT_FALSE(view->visible);
  EXPECT_DOUBLE_EQ(view->position.x, before.x);
  EXPECT_EQ(view->url, kThirdParty);
}

TEST_F(WebsiteViews, OnlyAnAbsoluteWebAddressMakesAView) {
  // Relative paths, the empty text, schemes other than http and https, a space in the host, and a
  // backslash before an @, where address parsers differ on which part is the host.
  for (const char* url : {"/website", "news.example/story", "", "javascript:alert(1)", "file:///etc/passwd",
                          "didu://localhost/setting", "zarevo-plus://app/login", "data:text/html,hi",
                          "https://bad host/", "https://news.example\\@evil.example/", "about:blank"}) {
    SCOPED_TRACE(url);
    const auto reply = call("website_translation_create", create_args(true, {0, 0, 100, 100}, url));
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.value, "website_translation_create: the view's url must be an absolute http or https address");
    // A refusal must not leave the flag set, or later requests for this view would be dropped as
    // if one were under way.
    EXPECT_FALSE(webview_creating(true));
    EXPECT_FALSE(f.platform.has_window("original"));
  }
  for (const char* url : {"http://127.0.0.1:8080/a", "HTTPS://News.Example/"}) {
    SCOPED_TRACE(url);
    website_translation_destroy(f.app);
    EXPECT_TRUE(call("website_translation_create", create_args(true, {0, 0, 100, 100}, url)).ok);
    EXPECT_TRUE(f.platform.has_window("original"));
  }
}

TEST_F(WebsiteViews, ADestroyWhileAViewIsBeingCreatedWins) {
  // The other windows fare differently in a destroy: popup is removed, setting is hidden, and
  // main, welcome and the realtime-translator ones stay visible.
  f.add("popup", true);
  f.add("setting", true);
  for (const char* label :
       {"welcome", "realtime-translator", "realtime-translator-language", "realtime-translator-settings"}) {
    f.add(label, true);
  }
  ASSERT_TRUE(call("website_translation_create", create_args(true, {0, 0, 100, 100})).ok);
  ASSERT_TRUE(call_now("website_translation_create", create_args(false, {0, 0, 100, 100})).ok);
  EXPECT_EQ(call_now("website_translation_destroy", Json::object()).value, Json(nullptr));
  // The command clears the flag itself, before any posted work runs; otherwise the next request
  // would be dropped.
  EXPECT_FALSE(webview_creating(false));
  // A request after the destroy is a new creation; the one overtaken builds nothing.
  ASSERT_TRUE(call_now("website_translation_create", create_args(false, {10, 10, 200, 200})).ok);
  EXPECT_TRUE(webview_creating(false));
  // The overtaken creation was posted and never ran, and the new request has set the flag again,
  // so the flag alone could not tell the old one that it was called off.
  f.platform.drain();

  EXPECT_FALSE(f.platform.has_window("original"));
  EXPECT_FALSE(f.platform.has_window("popup"));
  ASSERT_TRUE(f.platform.has_window("translate"));
  EXPECT_EQ(f.platform.log_lines("create translate").size(), 1u);
  // 200 less 2: this is the later request's window, not the 98 wide one of the request overtaken.
  EXPECT_DOUBLE_EQ(f.platform.window("translate")->size.width, 198);
  EXPECT_FALSE(webview_creating(false));
  EXPECT_FALSE(f.platform.window("setting")->visible);
  for (const char* label :
       {"main", "welcome", "realtime-translator", "realtime-translator-language", "realtime-translator-settings"}) {
    EXPECT_TRUE(f.platform.window(label)->visible) << label;
  }
}

TEST_F(WebsiteViews, DestroyClearsBothFlagsEvenWithoutViews) {
  // Both creations are only posted when the destroy comes, so it finds no window to remove and
  // still has to call them off.
  ASSERT_TRUE(call_now("website_translation_create", create_args(true, {0, 0, 100, 100})).ok);
  ASSERT_TRUE(call_now("website_translation_create", create_args(false, {0, 0, 100, 100})).ok);
  ASSERT_TRUE(call_now("website_translation_destroy", Json::object()).ok);
  EXPECT_FALSE(webview_creating(true));
  EXPECT_FALSE(webview_creating(false));
  f.platform.drain();
  EXPECT_TRUE(f.platform.log_lines("create").empty());
}

TEST_F(WebsiteViews, ResizeChangesNothingAtTheOriginAndOnlyWhatItsNumbersAllow) {
  struct Case {
    const char* name;
    Json position;
    bool sized;
    bool moved;
  };
  // A position with x and y both 0 is ignored as a whole, and -0.0 compares equal to 0. A width of
  // 4 leaves nothing after the 4 that a resize takes off, and the height is 0 too, so no size is
  // set. In the last case main's logical corner (50, 30) would put the view at (50 - 20 + 9, 30 -
  // 60 + 52) = (39, 22), yet it is not moved: what counts is not whether the final place is
  // negative.
  const Case cases[] = {
      {"x and y both 0", {0, 0, 500, 500}, false, false},
      {"negative zeros", {-0.0, -0.0, 500, 500}, false, false},
      {"x 0, y 10", {0, 10, 500, 500}, true, true},
      {"width 4 and height 0: the size stays", {10, 10, 4, 0}, false, true},
      {"far off to the top left: the place stays", {-20, -60, 300, 300}, true, false},
  };
  ASSERT_TRUE(call("website_translation_create", create_args(false, {1, 1, 100, 100})).ok);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    f.platform.clear_log();
    EXPECT_EQ(call("website_translation_resize", {{"isOriginal", false}, {"position", c.position}}).value,
              Json(nullptr));
    EXPECT_EQ(f.platform.log_lines("size translate").size(), c.sized ? 1u : 0u);
    EXPECT_EQ(f.platform.log_lines("position translate").size(), c.moved ? 1u : 0u);
  }
  // The other view, which does not exist, and a main that is gone: answered, nothing else.
  f.platform.clear_log();
  EXPECT_EQ(call("website_translation_resize", {{"isOriginal", true}, {"position", {10, 10, 10, 10}}}).value,
            Json(nullptr));
  EXPECT_TRUE(f.platform.log_lines("size").empty());
  // The reply is null even without main, so the captured report is what tells this case from a
  // successful resize.
  CapturedReports reports;
  f.platform.destroy_window("main");
  EXPECT_EQ(call("website_translation_resize", {{"isOriginal", false}, {"position", {10, 10, 10, 10}}}).value,
            Json(nullptr));
  EXPECT_TRUE(f.platform.log_lines("position").empty());
  EXPECT_EQ(reports.messages(), std::vector<std::string>{"[website_translation_resize] main window not found"});
}

TEST_F(WebsiteViews, TranslateAndReloadRunTheirScriptsInTranslateOnly) {
  // The languages come as a list here and as an object with source and target in the second
  // reload; both forms are accepted.
  const Json translate_args = {
      {"languages", {"en", "ko"}}, {"api", "https://api.example/t"}, {"tooltip", {"<b>${text}</b>", 300}}};
  EXPECT_EQ(call("website_translation_translate", translate_args).value, Json(nullptr));
  EXPECT_EQ(call("website_translation_reload", {{"languages", {"en", "ja"}}}).value, Json(nullptr));
  EXPECT_TRUE(f.platform.log_lines("eval").empty());

  ASSERT_TRUE(call("website_translation_create", create_args(false, {0, 0, 100, 100})).ok);
  ASSERT_TRUE(call("website_translation_create", create_args(true, {0, 0, 100, 100})).ok);
  f.platform.clear_log();
  EXPECT_EQ(call("website_translation_translate", translate_args).value, Json(nullptr));
  EXPECT_EQ(call("website_translation_reload", {{"languages", {{"source", "en"}, {"target", "ja"}}}}).value,
            Json(nullptr));
  EXPECT_EQ(f.platform.log_lines("eval"), (std::vector<std::string>{"eval translate", "eval translate"}));
  const auto& scripts = f.platform.window("translate")->scripts;
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0], translate_view_script({"en", "ko"}, "https://api.example/t", {"<b>${text}</b>", 300}));
  EXPECT_EQ(scripts[1], reload_view_script({"en", "ja"}));

  // A delay of 1.5 is refused. The arguments are turned down before anything is evaluated, so the
  // script count stays at 2.
  const auto refused =
      call("website_translation_translate",
           {{"languages", {"en", "ko"}}, {"api", "a"}, {"tooltip", {{"template", "t"}, {"delay", 1.5}}}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(f.platform.window("translate")->scripts.size(), 2u);
}

TEST_F(WebsiteViews, FinishedLoadsAreReportedByTranslateAndWatchedInOriginal) {
  ASSERT_TRUE(call("website_translation_create", create_args(false, {0, 0, 100, 100})).ok);
  ASSERT_TRUE(call("website_translation_create", create_args(true, {0, 0, 100, 100})).ok);
  ASSERT_TRUE(call("plugin:event|listen", {{"event", "onWebsiteTranslationReady"}, {"handler", 1}}).ok);
  f.platform.clear_log();

  // A start reports nothing; every finish does, the same address twice included.
  on_view_page_load(f.app, {"translate", kThirdParty, shell::LoadPhase::Started});
  on_view_page_load(f.app, {"original", kThirdParty, shell::LoadPhase::Started});
  EXPECT_TRUE(f.platform.log_lines("eval").empty());
  // A backslash and quotes need escaping in JSON. Comparing both the parsed payload and the raw
  // text shows that the address is escaped exactly once.
  const std::string odd = "https://news.example/a\\b?q=\"x\"#f";
  on_view_page_load(f.app, {"translate", odd, shell::LoadPhase::Finished});
  on_view_page_load(f.app, {"translate", odd, shell::LoadPhase::Finished});
  const auto delivered = f.platform.dispatched("main");
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(Json::parse(delivered[0])["payload"], odd);
  EXPECT_NE(delivered[0].find(R"("payload":"https://news.example/a\\b?q=\"x\"#f")"), std::string::npos) << delivered[0];

  // This load comes through the platform and not by a direct call. A single script in the list
  // also shows that the earlier start evaluated nothing.
  f.platform.finish_load("original");
  EXPECT_EQ(f.platform.window("original")->scripts, std::vector<std::string>{address_watch_script()});
  EXPECT_EQ(f.platform.dispatched("main").size(), 2u);  // loads of original never say ready
}

TEST(WebsiteViewsFatal, AMissingMainOrABadScaleEndsTheProcess) {
  // The threadsafe style runs the test program anew for each child instead of only forking, which
  // matters when threads may already be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    bool main;
    double scale;
    const char* message;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Main's position is divided by the scale, so zero, an infinity or a NaN would give no usable
  // place. denorm_min is above zero but still refused, as it is not a normal number: 100 divided
  // by it overflows to infinity.
  const Case cases[] = {
      {"no main", false, 1, "main window not found"},
      {"zero", true, 0, "not a positive normal number"},
      {"negative", true, -1, "not a positive normal number"},
      {"subnormal", true, std::numeric_limits<double>::denorm_min(), "not a positive normal number"},
      {"infinite", true, inf, "not a positive normal number"},
      {"not a number", true, std::nan(""), "not a positive normal number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The block runs in a child process, which must exit with code 1 and write the message to
    // stderr. The app is built inside it, so a flag set by the creation does not reach the other
    // tests.
    EXPECT_EXIT(
        {
          FakeApp f;
          if (c.main) f.add("main", true).scale = c.scale;
          shell::Invocation call("website_translation_create", Json::object(), {}, [](const shell::Reply&) {});
          website_translation_create(f.app, call, {kThirdParty, false, "", {0, 0, 10, 10}});
          f.platform.drain();
        },
        ::testing::ExitedWithCode(1), c.message);
  }
}

}  // namespace
}  // namespace zarevo
