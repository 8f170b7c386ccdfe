// A hostile page in the website views, against the application's real access table and the
// views' event rules: no command passes, none of the application's own events can be heard
// or sent from there, and only what the views' scripts use goes through.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/process_state.h"
#include "app/utils.h"
#include "app_fixture.h"
#include "commands/commands.h"
#include "website_translation/scroll_following.h"
#include "website_translation/website_translation.h"

namespace zarevo {
const shell::AccessTable& access_table();

namespace {

using shell::Json;

constexpr const char* kHostile = "https://hostile.example/page";

// Events of the application's own pages and of the site, which the views have no business with.
const char* const kForeignEvents[] = {"onLoginChanged",
                                      "onLoggedIn",
                                      "onNavigateUrl",
                                      "onNavigationChanged",
                                      "deep-link://new-url",
                                      "onAccountData",
                                      "onReceiveCaptureOptions",
                                      "onRequestCaptureOption",
                                      "onScreenCaptured",
                                      "onErrorData",
                                      "onSettingOpenSection",
                                      "onThemeChanged",
                                      "onLogClick",
                                      "onTextTranslationRequest",
                                      "onWebsiteLanguageData",
                                      "onWebsiteLanguageSelect",
                                      "onWebsiteTranslationReady",
                                      "onUpdating",
                                      "onAudioTranscriptCommand",
                                      "scroll"};

// Each test gets a fresh app with five windows open. A test plays a page by sending a command with
// a window label and a page address, then reads the reply, `ran` for plugin commands that
// executed, and the platform's log for what was built or delivered.
class HostileViewPage : public ::testing::Test {
protected:
  HostileViewPage() {
    // A stand-in for every plugin the table grants anything of, which notes any command it runs.
    std::map<std::string, shell::Plugin> plugins;
    // A key splits at its bar: in "plugin:window|is_visible" the bar is at 13, so substr(7, 6)
    // gives the plugin "window" and the rest from 14 on the command "is_visible". Keys of one
    // plugin gather in one map entry, so that it is added once with all its commands.
    for (const auto& [key, grants] : access_table().allowed) {
      if (!key.starts_with("plugin:") || key.starts_with("plugin:event|")) continue;
      const auto bar = key.find('|');
      auto& plugin = plugins[key.substr(7, bar - 7)];
      plugin.name = key.substr(7, bar - 7);
      // The handler outlives this loop, so it keeps its own copy of the key. It must resolve,
      // since send expects an answer to everything.
      plugin.commands.push_back(
          {key.substr(bar + 1), [this, key = key](shell::Invocation& call, const shell::CommandContext&) {
             ran.push_back(key);
             call.resolve();
           }});
    }
    for (auto& [name, plugin] : plugins) app.add_plugin(plugin);
    fill_core_commands(table);
    fill_website_translation(table, app);
    app.set_command_handler(command_handler(table));
    for (const char* label : {"welcome", "main", "setting", "original", "translate"}) {
      shell::WindowConfig w;
      w.label = label;
      w.url = std::string("/") + label;
      w.visible = true;
      app.create_window(w);
    }
    site = web_server_url() + "/website";
    app.listen("scroll", [this](const shell::Event& e) { on_scroll(app, e); });
  }

  // Access depends on the window's label and the page's address, so both go along with the
  // message. When no answer comes the test fails, but callers still get an error reply whose `ok`
  // and `value` they can read.
  shell::Reply send(const std::string& label, const std::string& command, Json args, const std::string& url) {
    const auto reply = platform.send(label, Json{{"cmd", command}, {"payload", std::move(args)}}.dump(), url);
    EXPECT_TRUE(reply) << command;
    return reply.value_or(shell::Reply::error("<no answer>"));
  }
  shell::Reply from_view(const std::string& label, const std::string& command, Json args = Json::object()) {
    return send(label, command, std::move(args), kHostile);
  }

  shell::FakePlatform platform;
  shell::App app{testing::fake_config(), platform, access_table()};
  CommandTable table;
  std::string site;
  std::vector<std::string> ran;
};

TEST_F(HostileViewPage, NoCommandOfTheApplicationOrOfAPluginPasses) {
  std::set<std::string> keys;
  for (const auto name : command_names) keys.emplace(name);
  for (const auto& [key, grants] : access_table().allowed) keys.insert(key);
  // With an empty list the loops below would succeed without checking anything.
  ASSERT_GT(keys.size(), 100u);
  for (const char* label : {"translate", "original"}) {
    for (const auto& key : keys) {
      if (key.starts_with("plugin:event|")) continue;
      const auto reply = from_view(label, key);
      EXPECT_FALSE(reply.ok) << label << " " << key;
      // The whole text is compared to show that the access check refused. The payload is an empty
      // object, so a command that got past the check might fail too, but over its arguments and in
      // other words.
      EXPECT_EQ(reply.value, "Command " + key + " not allowed by ACL") << label;
    }
  }
  EXPECT_TRUE(ran.empty());
  // The five are the fixture's own windows, so none of the refused commands built another.
  EXPECT_EQ(platform.log_lines("create").size(), 5u);
  // Granted to the site in main, so the stand-ins above do serve.
  EXPECT_TRUE(send("main", "plugin:window|is_visible", Json::object(), site).ok);
  EXPECT_EQ(ran, std::vector<std::string>{"plugin:window|is_visible"});
}

TEST_F(HostileViewPage, TheApplicationsEventsCanNeitherBeHeardNorSentFromTheViews) {
  std::vector<std::string> native_heard;
  for (const char* name : kForeignEvents) {
    if (std::string(name) == "scroll") continue;
    app.listen(name, [&](const shell::Event& e) { native_heard.push_back(e.name); });
  }
  // The application's own pages and the site listen to all of them.
  for (const char* name : kForeignEvents) {
    // With listeners in both windows, an event that got through would show in dispatched().
    // Without them the empty lists below would hold in any case.
    ASSERT_TRUE(send("setting", "plugin:event|listen", {{"event", name}, {"handler", 1}}, "didu://localhost/").ok);
    ASSERT_TRUE(send("main", "plugin:event|listen", {{"event", name}, {"handler", 1}}, site).ok);
  }
  for (const char* label : {"translate", "original"}) {
    for (const char* name : kForeignEvents) {
      SCOPED_TRACE(std::string(label) + " " + name);
      // The one pair of this list that is permitted, as translate reports its scrolls. Original is
      // still refused the same name.
      if (std::string(label) == "translate" && std::string(name) == "scroll") continue;
      const auto listened = from_view(label, "plugin:event|listen", {{"event", name}, {"handler", 9}});
      EXPECT_FALSE(listened.ok);
      EXPECT_EQ(listened.value, std::string("event ") + name + " cannot be listened to in window " + label);
      // The payload claims a login; the check of logged_in below would catch native code acting on
      // it.
      EXPECT_FALSE(from_view(label, "plugin:event|emit", {{"event", name}, {"payload", {{"isLogin", true}}}}).ok);
      EXPECT_FALSE(
          from_view(label, "plugin:event|emit_to", {{"event", name}, {"target", "main"}, {"payload", "/login"}}).ok);
    }
  }
  EXPECT_TRUE(native_heard.empty());
  EXPECT_TRUE(platform.dispatched("setting").empty());
  EXPECT_TRUE(platform.dispatched("main").empty());
  EXPECT_FALSE(process_state().logged_in.get());

  // What native code and main send to everybody reaches the pages that listen, never the views.
  app.emit("onLoggedIn", Json{{"isLogin", true}});
  app.emit("onThemeChanged", "dark");
  // Two events, one delivery each to setting, which listens to both names. The views' listen calls
  // were refused, so nothing is registered for them.
  EXPECT_EQ(platform.dispatched("setting").size(), 2u);
  EXPECT_TRUE(platform.dispatched("translate").empty());
  EXPECT_TRUE(platform.dispatched("original").empty());
}

TEST_F(HostileViewPage, WhatTheViewsScriptsUseGoesThroughAndOnlyFromWhereItShould) {
  // The translator's answers: from the site in main, heard in translate only.
  ASSERT_TRUE(
      from_view("translate", "plugin:event|listen", {{"event", "onWebsiteTranslationResponse"}, {"handler", 4}}).ok);
  EXPECT_FALSE(
      from_view("original", "plugin:event|listen", {{"event", "onWebsiteTranslationResponse"}, {"handler", 4}}).ok);
  ASSERT_TRUE(
      send("main", "plugin:event|emit", {{"event", "onWebsiteTranslationResponse"}, {"payload", {{"id", 1}}}}, site)
          .ok);
  // The command is accepted from setting as well, but acceptance is not delivery: only the payload
  // with id 1, sent by the site, arrives in translate.
  ASSERT_TRUE(send("setting", "plugin:event|emit",
                   {{"event", "onWebsiteTranslationResponse"}, {"payload", {{"id", 2}}}}, "didu://localhost/")
                  .ok);
  EXPECT_FALSE(
      from_view("translate", "plugin:event|emit", {{"event", "onWebsiteTranslationResponse"}, {"payload", 3}}).ok);
  const auto heard = platform.dispatched("translate");
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(Json::parse(heard[0])["payload"], (Json{{"id", 1}}));

  // The reports of both views' scripts, and the relay's scrolls from translate alone.
  ASSERT_TRUE(send("main", "plugin:event|listen", {{"event", "onWebsiteTitle"}, {"handler", 5}}, site).ok);
  // Main listens to the title alone, so original's title is the first of the two deliveries
  // counted at the end. The address change is accepted but has no listener there.
  for (const char* name : {"onWebsiteTranslationUrlChanged", "onWebsiteTitle"}) {
    EXPECT_TRUE(from_view("original", "plugin:event|emit_to",
                          {{"event", name}, {"target", "main"}, {"payload", {{"title", "t"}}}})
                    .ok)
        << name;
  }
  // The two numbers are what the scroll relay reads: 0 across and 7 down. The title sent here is
  // the second delivery to main.
  for (const char* name :
       {"scroll", "onWebsiteTitle", "onWebsiteTranslationLoad", "onWebsiteTranslationUrlChanged",
        "onWebsiteTranslationRequest", "onWebsiteTranslationProgress", "onWebsiteTranslationTranslated"}) {
    EXPECT_TRUE(from_view("translate", "plugin:event|emit", {{"event", name}, {"payload", Json::array({0, 7})}}).ok)
        << name;
  }
  for (const char* name : {"scroll", "onWebsiteTranslationLoad", "onWebsiteTranslationRequest"}) {
    EXPECT_FALSE(from_view("original", "plugin:event|emit", {{"event", name}, {"payload", Json::array({0, 7})}}).ok)
        << name;
  }
  EXPECT_EQ(platform.dispatched("main").size(), 2u);
  // Translate's [0, 7] became a script in original. The refused scrolls carried the same numbers,
  // so the refusals above, not this text, show that original cannot send them.
  EXPECT_EQ(platform.window("original")->scripts.back(), "\n            window.scrollBy('0', '7')\n        ");
}

}  // namespace
}  // namespace zarevo
