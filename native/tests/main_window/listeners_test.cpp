// Sign-in and navigation reports of the site, on the recording platform.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/process_state.h"
#include "app/utils.h"
#include "app_fixture.h"
#include "commands/commands.h"
#include "main_window/listeners.h"

namespace zarevo {
namespace {

using shell::Json;
using testing::CapturedReports;
using testing::FakeApp;

// Base address of the site. The tests below first check how the reports are parsed, then feed
// events to the two listeners and watch three things: the process-wide state, the calls to the
// menu hooks and the mini window. A report counts only if its source is a window of the site
// showing a page of the site, so each event carries a window label and an address along with its
// payload.
const std::string kBase = web_server_url();

// read_login_event returns a fault text or nothing, and writes the flag through its second
// argument. Giving both spellings at once is refused as a duplicate even when they agree, and the
// string "true" is not taken for a boolean.
TEST(LoginEvent, ReadsEitherKeyOrAOneElementArray) {
  struct Case {
    Json payload;
    std::optional<bool> value;  // none: refused
    const char* fault;
  };
  const Case cases[] = {
      {{{"isLogin", true}}, true, ""},
      {{{"is_login", true}}, true, ""},
      {{{"isLogin", false}, {"other", 1}}, false, ""},
      {Json::array({true}), true, ""},
      {{{"isLogin", true}, {"is_login", true}}, std::nullopt, "duplicate field `is_login`"},
      {Json::object(), std::nullopt, "missing field `is_login`"},
      {{{"isLogin", "yes"}}, std::nullopt, "invalid type"},
      {Json::array({true, false}), std::nullopt, "invalid length 2"},
      {"true", std::nullopt, "invalid type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload.dump());
    // Starts as the opposite of the expected value, so the comparison passes only if the reader
    // really wrote it: with true expected it starts as false.
    bool value = !c.value.value_or(false);
    const auto fault = read_login_event(c.payload, value);
    if (c.value) {
      EXPECT_FALSE(fault) << *fault;
      EXPECT_EQ(value, *c.value);
    } else {
      ASSERT_TRUE(fault);
      // Only part of the message is compared, so the wording around it may change.
      EXPECT_NE(fault->find(c.fault), std::string::npos) << *fault;
    }
  }
}

TEST(NavigationEvent, HistoryItemsAreOffOnTheHomeQueryImageAndDocsPages) {
  struct Case {
    std::string url;
    bool enabled;
  };
  // The rule works on the text after the base: "/" and "/?sl=..." are the home page, while the
  // bare base without a slash does not match and keeps the items on. "/website" shows that a path
  // merely starting with a slash is not the home page.
  const Case cases[] = {
      {kBase + "/", false},
      {kBase + "/?sl=auto&tl=auto&text=hi", false},
      {kBase + "/image", false},
      {kBase + "/images/more", false},  // a prefix test
      {kBase + "/docs/x", false},
      {kBase + "/voice", true},
      {kBase + "/website", true},
      {kBase, true},
      {"https://other.example/", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(history_items_enabled(c.url), c.enabled);
  }
}

class ListenersTest : public ::testing::Test {
protected:
  ListenersTest() {
    // process_state() is shared by the whole process, so a sign-in left by an earlier test must be
    // undone before each one.
    process_state().logged_in.set(false);
    // The hooks only record their flag, which lets a test check both the number of calls and their
    // order without real menus.
    hooks.rebuild = [this](shell::App&, bool in) { rebuilt.push_back(in); };
    hooks.history_items = [this](shell::App&, bool enabled) { history.push_back(enabled); };
  }

  // Without a window or an address the event comes from main on the site's home page, a source the
  // listeners accept.
  shell::Event event(const std::string& name, Json payload, const std::string& window = "main",
                     const std::string& url = "") {
    return {
        name, std::move(payload), shell::EventSource{false, window, url.empty() ? kBase + "/" : url, false}, {}, {}};
  }

  FakeApp f;
  MenuHooks hooks;
  std::vector<bool> rebuilt;
  std::vector<bool> history;
};

TEST_F(ListenersTest, SignInRebuildsTheMenusEveryTimeAndBuildsOneMini) {
  on_login_changed(f.app, event("onLoginChanged", {{"isLogin", true}}), hooks);
  // The second report comes from popup, uses the other key and changes nothing in the state, yet
  // the menus are rebuilt again; only the mini window is guarded against being built twice.
  on_login_changed(f.app, event("onLoginChanged", {{"is_login", true}}, "popup"), hooks);
  EXPECT_TRUE(process_state().logged_in.get());
  EXPECT_EQ(rebuilt, (std::vector<bool>{true, true}));
  EXPECT_EQ(f.platform.log_lines("create mini").size(), 1u);

  on_login_changed(f.app, event("onLoginChanged", {{"isLogin", false}}), hooks);
  EXPECT_FALSE(process_state().logged_in.get());
  EXPECT_EQ(rebuilt.back(), false);
  EXPECT_TRUE(f.platform.window("mini"));  // signing out leaves mini alone
}

TEST_F(ListenersTest, ASignedOutFirstReportBuildsNoMini) {
  on_login_changed(f.app, event("onLoginChanged", {{"isLogin", false}}), hooks);
  EXPECT_FALSE(process_state().logged_in.get());
  // The state was already signed out, and the menus are still rebuilt once, with false.
  EXPECT_EQ(rebuilt, (std::vector<bool>{false}));
  EXPECT_FALSE(f.platform.window("mini"));
  EXPECT_TRUE(f.platform.log_lines("create mini").empty());
}

TEST_F(ListenersTest, ReportsFromAnywhereButTheSitesWindowsChangeNothing) {
  const std::string host_and_port = kBase.substr(kBase.find("://") + 3);
  // In turn: a window that is not the site's, another host in main, a host that merely begins with
  // the site's, an app page in main, and an empty source. The payload is valid each time, so only
  // the source can be the reason to ignore it.
  const std::vector<shell::Event> foreign = {
      event("onLoginChanged", {{"isLogin", true}}, "welcome"),
      event("onLoginChanged", {{"isLogin", true}}, "main", "http://evil.example/"),
      event("onLoginChanged", {{"isLogin", true}}, "main", kBase + ".evil.example/"),
      {"onLoginChanged",
       {{"isLogin", true}},
       shell::EventSource{false, "main", "didu://localhost/welcome", true},
       {},
       {}},
      {"onLoginChanged", {{"isLogin", true}}, shell::EventSource{}, {}, {}},  // native code has no say here either
  };
  for (const auto& e : foreign) {
    SCOPED_TRACE(e.source.window + " " + e.source.url);
    on_login_changed(f.app, e, hooks);
    // The home page address would switch the history items off and call the hook, so an empty
    // history shows that the source was checked here too.
    on_navigation_changed(f.app, shell::Event{"onNavigationChanged", {{"url", kBase + "/"}}, e.source, {}, {}}, hooks);
  }
  EXPECT_FALSE(process_state().logged_in.get());
  EXPECT_TRUE(rebuilt.empty());
  EXPECT_TRUE(history.empty());
  EXPECT_FALSE(f.platform.window("mini"));
}

TEST_F(ListenersTest, NavigationSetsTheHistoryItems) {
  // The address in the payload decides, not the one in the source, which stays the home page here.
  on_navigation_changed(f.app, event("onNavigationChanged", {{"url", kBase + "/image"}}), hooks);
  EXPECT_FALSE(process_state().history_nav_enabled.get());
  // The payload may also be an array of one, and mini counts as a window of the site.
  on_navigation_changed(f.app, event("onNavigationChanged", Json::array({kBase + "/voice"}), "mini"), hooks);
  EXPECT_TRUE(process_state().history_nav_enabled.get());
  EXPECT_EQ(history, (std::vector<bool>{false, true}));

  CapturedReports reports;
  on_navigation_changed(f.app, event("onNavigationChanged", Json::object()), hooks);
  // A payload without an address is reported and calls no hook, so the two entries from above
  // remain.
  EXPECT_EQ(history.size(), 2u);
  ASSERT_EQ(reports.messages().size(), 1u);
  EXPECT_NE(reports.messages()[0].find("missing field `url`"), std::string::npos);
}

}  // namespace
}  // namespace zarevo
