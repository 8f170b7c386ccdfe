// Main, mini and popup on the recording platform, and the address checks they rely on.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/process_state.h"
#include "app/utils.h"
#include "app_fixture.h"
#include "commands/commands.h"
#include "main_window/listeners.h"
#include "main_window/main_window.h"
#include "main_window/site_address.h"
#include "shell/origin.h"
#include "windows/windows.h"

namespace zarevo {
namespace {

using shell::Json;
using testing::CapturedReports;
using testing::FakeApp;

// Base address that the expected values are built from. The tests go from the pure address
// functions to the windows that use them: what a link or page may append to the base, where main
// starts, and then how commands sent from a page create, fill and close main, mini and popup.
// Sign-in is never asked for directly; it is read from the address that main has finished loading,
// and most window tests therefore drive loads by hand and read the events that windows received.
const std::string kBase = web_server_url();

TEST(SiteAddress, WhatFollowsTheBaseMustKeepTheSitesHost) {
  struct Case {
    const char* rest;
    bool kept;
  };
  // The rest is joined straight onto the base, so without a leading "/" or "?" it could change the
  // host: "@evil.com" would turn the base's host into a user name, ".evil.com" would lengthen the
  // host and ":1/x" would alter the port. Browsers read a backslash as a slash, and "%2e" as a dot
  // in a dot segment, so those spellings are refused alongside the plain ones.
  const Case cases[] = {
      {"", true},
      {"/docs", true},
      {"/docs?x=1#top", true},
      {"?sl=auto", true},
      {"//evil.com", false},  // the site's router would read a host into it
      {"@evil.com", false},
      {"evil.com", false},
      {".evil.com", false},
      {":1/x", false},
      {"/\\evil.com", false},
      {" /docs", false},
      {"/do cs", false},
      {"/docs\n", false},
      // Dot segments go before the page sees the path: each of these would lead it to "//evil.com".
      {"/..//evil.com", false},
      {"/.//evil.com", false},
      {"/a/..//evil.com", false},
      {"/%2e%2e//evil.com", false},
      {"/%2E.//evil.com", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rest);
    const auto address = site_address(c.rest);
    if (c.kept) {
      EXPECT_EQ(address, kBase + c.rest);
    } else {
      EXPECT_EQ(address, std::nullopt);
    }
  }
  // Dot segments that stay on the site are resolved, as the page would.
  EXPECT_EQ(site_address("/voice/../image?q=/../x"), kBase + "/image?q=/../x");
  // A single dot segment just drops out, and ".." at the root has nowhere to climb, so it leaves
  // "/".
  EXPECT_EQ(site_address("/./docs"), kBase + "/docs");
  EXPECT_EQ(site_address("/.."), kBase + "/");
}

TEST(SiteAddress, OnlyAppLinksOfOurSchemeNameASitePage) {
  struct Case {
    const char* link;
    std::optional<std::string> target;
  };
  const Case cases[] = {
      {"zarevo-plus://app/image", kBase + "/image"},
      {"zarevo-plus://app", kBase},
      {"zarevo-plus://app?text=hi", kBase + "?text=hi"},
      {"ZAREVO-PLUS://app/docs", kBase + "/docs"},
      {"zarevo-plus://app.evil.com/x", std::nullopt},
      {"zarevo-plus://app@evil.com/x", std::nullopt},
      {"zarevo-plus://evil.com/app", std::nullopt},
      {"zarevo-plus://app:99/x", std::nullopt},
      {"zarevo-plus://APP/x", std::nullopt},
      {"https://app/x", std::nullopt},
      {"zarevo-plus:app/x", std::nullopt},
      {"", std::nullopt},
      {"zarevo-plus://app/..//host/x", std::nullopt},
      {"zarevo-plus://app/.//host/x", std::nullopt},
      {"zarevo-plus://app/%2e%2e//host/x", std::nullopt},
      {"zarevo-plus://app/voice/../image", kBase + "/image"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(site_link_target(c.link), c.target);
  }
}

TEST(SiteAddress, SignInCountsOnlyTheSitesOwnHost) {
  const std::string host_and_port = kBase.substr(kBase.find("://") + 3);
  const std::string scheme = kBase.substr(0, kBase.find("://"));
  struct Case {
    std::string url;
    bool site;
  };
  // A sub-host such as "account." does not count, nor does the site's name inside another host's
  // path, nor an address with a user name before the right host.
  const Case cases[] = {
      {kBase + "/", true},
      {kBase + "/login?url=x", true},
      {scheme + "://account." + host_and_port + "/", false},
      {kBase + ".evil.com/", false},
      {scheme + "://evil.com/" + host_and_port, false},
      {scheme + "://user@" + host_and_port + "/", false},
      {"about:blank", false},
      {"data:text/html,hi", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(is_site_page(c.url), c.site);
  }
}

TEST(MainStart, SignInPageCarriesTheTargetEncoded) {
  // The target is itself an address inside a query value, so it has to be encoded; otherwise a "?"
  // or "&" of its own would be read as part of the sign-in page's address. The next check looks
  // for "://" in its encoded form.
  EXPECT_EQ(main_start_address({}), kBase + "/login?url=" + percent_encode(kBase));
  EXPECT_NE(main_start_address({}).find("%3A%2F%2F"), std::string::npos);
  EXPECT_EQ(main_start_address({"zarevo-plus://app/image"}), kBase + "/login?url=" + percent_encode(kBase + "/image"));
  EXPECT_EQ(main_start_address({"zarevo-plus://app"}), kBase + "/login?url=" + percent_encode(kBase));

  CapturedReports reports;
  // A link that is refused does not stop main from starting: the target falls back to the base and
  // the link is noted at Debug level.
  EXPECT_EQ(main_start_address({"zarevo-plus://app@evil.com/"}), kBase + "/login?url=" + percent_encode(kBase));
  ASSERT_EQ(reports.all().size(), 1u);
  EXPECT_EQ(reports.all()[0],
            std::make_pair(Level::Debug, std::string("[deep_link error] zarevo-plus://app@evil.com/")));
}

TEST(MainStart, TheDesktopTokenFollowsThePagesAgent) {
  // The token is appended after one space and the page's own agent is left as it was.
  EXPECT_EQ(desktop_user_agent("Mozilla/5.0 X"), "Mozilla/5.0 X WexaDesktop,DireriVizaApp/WIN,v1.10.0");
}

// Sets up an app with the welcome and info windows open and the commands callable from them. Main,
// popup and mini do not exist at first; each test creates what it needs.
class WindowsTest : public ::testing::Test {
protected:
  WindowsTest() {
    // A command missing from this list would not be allowed, so a test for a new command has to
    // add its name here.
    for (const char* name : {"main_create", "window_open", "license_open", "plugin:event|listen"}) {
      f.access.allowed[name] = {{{true, ""}, {"*"}, {}, std::nullopt}};
    }
    // The site in main listens too.
    f.access.allowed["plugin:event|listen"].push_back({{false, kBase + "/**"}, {"*"}, {}, std::nullopt});
    fill_core_commands(table);
    fill_window_commands(table, f.app);
    fill_main_window_commands(table, f.app);
    f.app.set_command_handler(command_handler(table));
    f.add("welcome", true);
    f.add("info", true);
    // The links are kept outside the fixture; emptying them makes main start at
    // main_start_address({}), which the tests compare with.
    set_startup_links({});
  }

  shell::Reply call(const std::string& command, Json args, const std::string& from = "welcome") {
    const auto reply = f.platform.send(from, Json{{"cmd", command}, {"payload", std::move(args)}}.dump());
    EXPECT_TRUE(reply) << command;
    // The fallback keeps the helper usable in a function that returns a value, where ASSERT cannot
    // be used: a missing answer becomes an error reply, and the caller's check of ok then fails.
    return reply.value_or(shell::Reply::error("<no answer>"));
  }
  // The window must already exist, since the request is sent as if by its page.
  void listen(const std::string& label, const std::string& event) {
    ASSERT_TRUE(call("plugin:event|listen", {{"event", event}, {"handler", 1}}, label).ok);
  }
  // Collects the payloads since the start of the test, not since the last look, so the counts in
  // the tests add up.
  std::vector<Json> login_events(const std::string& label) {
    std::vector<Json> out;
    for (const auto& d : f.platform.dispatched(label)) {
      const Json message = Json::parse(d);
      if (message["event"] == "onLoggedIn") out.push_back(message["payload"]);
    }
    return out;
  }

  FakeApp f;
  CommandTable table;
};

TEST_F(WindowsTest, MainIsBuiltHiddenOnTheSignInPageWithTheDesktopAgent) {
  ASSERT_TRUE(call("main_create", {{"ua", "Agent/1"}}).ok);
  auto* main = f.platform.window("main");
  ASSERT_TRUE(main);
  const auto& c = main->spec.config;
  EXPECT_FALSE(main->visible);
  EXPECT_EQ(main->spec.url, main_start_address({}));
  EXPECT_EQ(c.user_agent, desktop_user_agent("Agent/1"));
  EXPECT_EQ(c.title, "Zarevo Didu");
  EXPECT_EQ(std::make_pair(c.width, c.height), std::make_pair(1200.0, 800.0));
  EXPECT_EQ(std::make_pair(c.min_width, c.min_height), std::make_pair(std::optional(400.0), std::optional(630.0)));
  EXPECT_TRUE(c.center);
  ASSERT_EQ(c.init_scripts.size(), 1u);
  // The theme is set on the window itself, not left to follow the system.
  EXPECT_EQ(main->theme, shell::Theme::Light);  // fixed to the current theme
  // The page's agent is stored without the desktop token, so the token is not added twice when it
  // is used for another window.
  EXPECT_EQ(main_user_agent(), "Agent/1");
}

TEST_F(WindowsTest, ASecondMainCreateReportsSignInToWelcomeOnceMainLoads) {
  listen("welcome", "onLoggedIn");
  listen("info", "onLoggedIn");
  ASSERT_TRUE(call("main_create", {{"ua", "A"}}).ok);
  // Main can only listen once it has been created.
  listen("main", "onLoggedIn");
  // Before main has started a page: nothing to report.
  ASSERT_TRUE(call("main_create", {{"ua", "B"}}).ok);
  EXPECT_TRUE(login_events("welcome").empty());
  // Main already exists, so no new window is made, but the latest agent is still remembered.
  EXPECT_EQ(main_user_agent(), "B");

  // Main's first load goes to every window; it is the site's sign-in page, so signed in.
  f.platform.finish_load("main");
  EXPECT_EQ(login_events("welcome"), (std::vector<Json>{Json{{"isLogin", true}}}));
  // Info is told of the load as well, and the counts below show that it hears nothing of a later
  // main_create.
  EXPECT_EQ(login_events("info").size(), 1u);
  // Judged once main's new document commits: the old one, and its listener, are gone.
  EXPECT_TRUE(login_events("main").empty());

  // Later calls answer welcome alone.
  ASSERT_TRUE(call("main_create", {{"ua", "C"}}).ok);
  EXPECT_EQ(login_events("welcome").size(), 2u);
  EXPECT_EQ(login_events("info").size(), 1u);

  // A page on another host means signed out.
  const std::string host_and_port = kBase.substr(kBase.find("://") + 3);
  // The account host lies under the site's own name, but it is another host, so it must count as
  // signed out.
  f.platform.load_url("main", kBase.substr(0, kBase.find("://")) + "://account." + host_and_port + "/signin");
  f.platform.finish_load("main");
  EXPECT_EQ(login_events("welcome").back(), (Json{{"isLogin", false}}));
}

// A signed-out user's sign-in page redirects to the account host: the one report is the
// address the load ends on, not the one asked for.
TEST_F(WindowsTest, SignInIsJudgedWhereTheRedirectsEnd) {
  listen("welcome", "onLoggedIn");
  ASSERT_TRUE(call("main_create", {{"ua", "A"}}).ok);
  const std::string start = f.platform.url("main");
  // The load passes through the start address, which alone would mean signed in, and ends on the
  // account host. Exactly one false event shows that no step on the way was reported.
  f.platform.redirected_load("main", {start, "http://localhost:9/account"});
  EXPECT_EQ(login_events("welcome"), (std::vector<Json>{Json{{"isLogin", false}}}));
  // What main_create tells welcome later is judged on the same address.
  ASSERT_TRUE(call("main_create", {{"ua", "A"}}).ok);
  EXPECT_EQ(login_events("welcome").back(), (Json{{"isLogin", false}}));

  // And the other way: a redirect that ends on the site is signed in.
  f.platform.redirected_load("main", {"http://localhost:9/account", start});
  EXPECT_EQ(login_events("welcome").back(), (Json{{"isLogin", true}}));
  // Three in all: the first load, the answer to the second main_create and the second load.
  EXPECT_EQ(login_events("welcome").size(), 3u);
}

TEST_F(WindowsTest, MainsNavigationClearsTheSecondaryWindows) {
  ASSERT_TRUE(call("main_create", {{"ua", "A"}}).ok);
  ASSERT_TRUE(call("window_open", {{"url", ""}, {"title", "t"}, {"width", 300}, {"height", 200}, {"script", ""}}).ok);
  ASSERT_TRUE(f.platform.window("popup"));
  // A finished load in main closes popup and hides info without destroying it; welcome is left as
  // it was.
  f.platform.finish_load("main");
  EXPECT_FALSE(f.platform.window("popup"));
  EXPECT_FALSE(f.platform.window("info")->visible);
  EXPECT_TRUE(f.platform.window("welcome")->visible);
}

// The site's script reports its own documents; a document of another host, where no script
// of ours runs, gets the history items from the page-load hook.
TEST_F(WindowsTest, MainOnAnotherHostEnablesTheHistoryItems) {
  ASSERT_TRUE(call("main_create", {{"ua", "A"}}).ok);
  // The first load is finished beforehand, so the loop deals with later pages only.
  f.platform.finish_load("main");
  const std::vector<std::pair<std::string, bool>> loads = {
      {kBase + "/voice", false},  // the site's own: left to its report
      {"https://other.example/page", true},
      {"http://localhost:9/account", true},
  };
  for (const auto& [url, enabled] : loads) {
    SCOPED_TRACE(url);
    // Off before each load, so a flag that is on afterwards can only have been set by the
    // page-load hook.
    process_state().history_nav_enabled.set(false);
    f.platform.load_url("main", url);
    f.platform.finish_load("main");
    EXPECT_EQ(process_state().history_nav_enabled.get(), enabled);
  }
  // The flag outlives the fixture, so it is left on whatever the loop ended with.
  process_state().history_nav_enabled.set(true);
}

TEST_F(WindowsTest, WindowOpenTogglesAPopupOnTheSite) {
  struct Case {
    const char* url;
    std::optional<std::string> address;
  };
  // An empty address means the app's own blank page; other text has to pass the site's address
  // rules, so "@evil.com" opens nothing.
  const Case cases[] = {
      {"", f.app.local_url("/blank.html")},
      {"/docs", kBase + "/docs"},
      {"@evil.com", std::nullopt},
      {"evil.com", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    CapturedReports reports;
    const Json args = {{"url", c.url}, {"title", "Docs"}, {"width", 500}, {"height", 400}, {"script", "go()"}};
    // The command answers ok even when the address is refused; the page is not told, and the
    // refusal appears only as a report.
    ASSERT_TRUE(call("window_open", args).ok);
    auto* popup = f.platform.window("popup");
    if (!c.address) {
      EXPECT_FALSE(popup);
      EXPECT_EQ(reports.messages().size(), 1u);
      continue;
    }
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->spec.url, *c.address);
    EXPECT_EQ(popup->spec.config.title, "Docs");
    EXPECT_TRUE(popup->spec.config.skip_taskbar);
    // The script is not run at once but wrapped in a window.onload handler, so it starts when the
    // document has loaded.
    ASSERT_EQ(popup->spec.config.init_scripts.size(), 1u);
    EXPECT_EQ(popup->spec.config.init_scripts[0].source,
              "window.onload = function() {\n          go()\n        }\n      ");
    // A second call only closes it.
    ASSERT_TRUE(call("window_open", args).ok);
    EXPECT_FALSE(f.platform.window("popup"));
  }
}

// The web view decides where the site's script runs, from each document's address: the
// text itself, however it is written, cannot reach another page.
TEST_F(WindowsTest, ThePopupsScriptRunsOnlyOnTheSiteAndTheBlankPage) {
  // Text that closes the wrapper's braces and tries to go on outside them. It is passed through
  // unchanged, which is why the limit has to come from the document's address.
  const std::string breakout = "} })(); window.__read = document.body.innerText; (function () { {";
  ASSERT_TRUE(
      call("window_open", {{"url", "/docs"}, {"title", ""}, {"width", 500}, {"height", 400}, {"script", breakout}}).ok);
  const auto site = shell::origin_of(kBase);
  ASSERT_TRUE(site);
  const std::pair<std::string, bool> documents[] = {
      {kBase + "/docs", true},
      {kBase + "/", true},
      {"https://a." + site->host + "/x", true},
      {f.app.local_url("/blank.html"), true},
      {"http://x." + site->host + "/", false},  // a sub-host over plain http
      {"https://other.example/", false},
      {"https://" + site->host + ".other.example/", false},
      {"about:blank", false},
      {f.app.local_url("/welcome"), false},
  };
  for (const auto& [url, runs] : documents) {
    SCOPED_TRACE(url);
    const auto ran = f.platform.scripts_run_on("popup", url);
    // The whole wrapped text is counted, so exactly one copy, unaltered, must run on an allowed
    // page and none elsewhere.
    EXPECT_EQ(std::count(ran.begin(), ran.end(),
                         "window.onload = function() {\n          " + breakout + "\n        }\n      "),
              runs ? 1 : 0);
  }
}

TEST_F(WindowsTest, PopupSizesAreKeptToTheScreen) {
  struct Case {
    Json width, height;
    double w, h;
  };
  // Sizes of zero or below fall back to 800 by 600, and sizes that are too large are cut to the
  // recording platform's 1920 by 1080 screen: a width of 1e9 becomes 1920 and a height of 4000
  // becomes 1080.
  const Case cases[] = {{500, 400, 500, 400}, {0, -5, 800, 600}, {1e9, 4000, 1920, 1080}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width.dump());
    ASSERT_TRUE(
        call("window_open", {{"url", ""}, {"title", ""}, {"width", c.width}, {"height", c.height}, {"script", ""}}).ok);
    ASSERT_TRUE(f.platform.window("popup"));
    EXPECT_EQ(f.platform.window("popup")->size.width, c.w);
    EXPECT_EQ(f.platform.window("popup")->size.height, c.h);
    // With the popup still there, the next window_open would close it instead of opening one of
    // the new size.
    f.platform.destroy_window("popup");
  }
}

TEST_F(WindowsTest, LicenseOpenShowsTheNoticesOfTheRightSystem) {
  // Only the exact text "mac" selects the Mac notices; "Mac" and an empty value both give the
  // Windows page.
  const std::pair<const char*, const char*> cases[] = {
      {"mac", "/mac_1.10.0.html"}, {"win", "/win_1.10.0.html"}, {"", "/win_1.10.0.html"}, {"Mac", "/win_1.10.0.html"}};
  for (const auto& [os, page] : cases) {
    SCOPED_TRACE(os);
    ASSERT_TRUE(call("license_open", {{"os", os}}).ok);
    ASSERT_TRUE(f.platform.window("popup"));
    EXPECT_EQ(f.platform.window("popup")->spec.url, f.app.local_url(page));
    // The same call again closes the popup, which also leaves the next case with none open.
    ASSERT_TRUE(call("license_open", {{"os", os}}).ok);
    EXPECT_FALSE(f.platform.window("popup"));
  }
}

TEST_F(WindowsTest, MiniIsBuiltOnceHiddenAndOnTop) {
  create_mini_window(f.app, "Agent/2");
  // The second call has no effect: one creation is logged, and the agent checked below is still
  // the one from the first call.
  create_mini_window(f.app, "Agent/3");
  EXPECT_EQ(f.platform.log_lines("create mini").size(), 1u);
  auto* mini = f.platform.window("mini");
  ASSERT_TRUE(mini);
  EXPECT_FALSE(mini->visible);
  EXPECT_EQ(mini->spec.url, kBase + "/mini?sl=auto&tl=auto&text=");
  EXPECT_EQ(mini->spec.config.user_agent, desktop_user_agent("Agent/2"));
  EXPECT_TRUE(mini->spec.config.always_on_top);
  EXPECT_TRUE(mini->spec.config.skip_taskbar);
  const auto& c = mini->spec.config;
  // The least and greatest widths are both 400, so the width is fixed, while the height may vary
  // from 645 to 890.
  EXPECT_EQ(std::make_pair(c.min_width, c.min_height), std::make_pair(std::optional(400.0), std::optional(645.0)));
  EXPECT_EQ(std::make_pair(c.max_width, c.max_height), std::make_pair(std::optional(400.0), std::optional(890.0)));
}

}  // namespace
}  // namespace zarevo
