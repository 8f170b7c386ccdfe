// The website-language list on the recording platform: what the list window receives and in
// what order, and the road of a choice back to the site with the list's close code.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/locale.h"
#include "app_fixture.h"
#include "commands/commands.h"
#include "lifecycle/events.h"
#include "website_translation/language_list.h"
#include "website_translation/website_translation.h"
#include "windows/language.h"

namespace zarevo {
namespace {

using shell::Json;
using testing::FakeApp;
using testing::ScopedEnv;

// The address main's calls are sent from: main shows the hosted site, while the list window's
// calls carry no address.
constexpr const char* kSitePage = "https://didu.zarevo.test/website";

class WebsiteLanguageList : public ::testing::Test {
protected:
  // The order counts: commands and event handlers are installed before the windows are used, the
  // list's page listens before anything is sent to it, and the log is cleared last so that tests
  // see only their own steps.
  WebsiteLanguageList() {
    for (const char* key :
         {"website_translation_language_open", "website_translation_language_select", "plugin:event|listen"}) {
      // One entry for the list window's calls, which come without an address, and one for main's,
      // which come from an https page.
      f.access.allowed[key] = {{{true, ""}, {"*"}, {}, std::nullopt}, {{false, "https://**"}, {"*"}, {}, std::nullopt}};
    }
    fill_website_translation(table, f.app);
    f.app.set_command_handler(command_handler(table));
    EventServices services;
    services.i18n = load_i18n;
    install_event_handlers(f.app, services);
    auto& main = f.add("main", true);
    main.url = kSitePage;
    // The two sizes fix the centred position that the open test expects.
    main.size = {1000, 800};
    f.add("website-language").size = {240, 316};
    listen("website-language", "onWebsiteLanguageData");
    // What main hears, in order: the choice and the click codes.
    for (const char* event : {"onWebsiteLanguageSelect", "onLogClick"}) {
      // Both events go into one list, so a test can check their order and not only their arrival.
      // The raw payload text is preferred where there is one, because it shows the keys in the
      // order they were sent; "*" stands for an event without a target.
      f.app.listen(event, [this](const shell::Event& e) {
        heard.push_back(e.name + " " + e.target.value_or("*") + " " +
                        (e.payload_text.empty() ? e.payload.dump() : e.payload_text));
      });
    }
    f.platform.clear_log();
  }

  void listen(const std::string& label, const std::string& event) {
    ASSERT_TRUE(call(label, "plugin:event|listen", {{"event", event}, {"handler", 1}}).ok);
  }
  shell::Reply call(const std::string& from, const std::string& command, Json args) {
    const auto reply = f.platform.send(from, Json{{"cmd", command}, {"payload", std::move(args)}}.dump(),
                                       from == "main" ? std::optional<std::string>(kSitePage) : std::nullopt);
    EXPECT_TRUE(reply) << command;
    return reply.value_or(shell::Reply::error("<no answer>"));
  }
  // Keeps only what was done to the list window, in order. Log lines end with the window's label,
  // and the leading space makes the whole label match.
  std::vector<std::string> steps() {
    std::vector<std::string> out;
    for (const auto& line : f.platform.log()) {
      if (line.ends_with(" website-language")) out.push_back(line);
    }
    return out;
  }
  // Only the payloads, parsed, for tests where the exact text of the script does not matter.
  std::vector<Json> deliveries() {
    std::vector<Json> out;
    for (const auto& d : f.platform.dispatched("website-language")) out.push_back(Json::parse(d)["payload"]);
    return out;
  }

  FakeApp f;
  CommandTable table;
  std::vector<std::string> heard;
};

// The title and the data come before the window is placed and shown, so the user never sees the
// list of an earlier opening.
TEST_F(WebsiteLanguageList, OpenTitlesSendsTheListAsTextThenShowsTheListCentredOverMain) {
  const std::string items = R"([{"id":"ko","label":"한국어"},{"id":"en","label":"<b>English</b>"}])";
  const auto reply = call("main", "website_translation_language_open",
                          {{"items", items}, {"selected", "en"}, {"title", "Select source language"}});
  EXPECT_EQ(reply.value, Json(nullptr));
  EXPECT_EQ(steps(),
            (std::vector<std::string>{"title website-language", "eval website-language", "position website-language",
                                      "show website-language", "focus website-language"}));
  const auto* list = f.platform.window("website-language");
  EXPECT_EQ(list->title, "Select source language");
  // Centred over main: (1000 - 240) / 2 = 380 across and (800 - 316) / 2 = 242 down.
  EXPECT_DOUBLE_EQ(list->position.x, 380);
  EXPECT_DOUBLE_EQ(list->position.y, 242);
  const auto sent = f.platform.dispatched("website-language");
  ASSERT_EQ(sent.size(), 1u);
  // The list stays the site's text, inside a string, and comes first.
  EXPECT_NE(sent[0].find(R"("payload":{"items":"[{\"id\":\"ko\",\"label\":\"한국어\"},{\"id\":\"en\",)"
                         R"(\"label\":\"<b>English</b>\"}]","selected":"en"})"),
            std::string::npos)
      << sent[0];

  // Open again while shown: new title and list, the focus, and no move.
  f.platform.clear_log();
  EXPECT_TRUE(call("main", "website_translation_language_open", {{"items", "[]"}, {"selected", ""}, {"title", ""}}).ok);
  // No position and no show this time: a list the user has moved stays where it is.
  EXPECT_EQ(steps(),
            (std::vector<std::string>{"title website-language", "eval website-language", "focus website-language"}));
  EXPECT_EQ(deliveries().back(), (Json{{"items", "[]"}, {"selected", ""}}));
}

// Quotes, backslashes and control characters below 0x20 are escaped, with the short forms for tab
// and newline. The slash, 0x7f and the UTF-8 bytes of é pass through as they are.
TEST_F(WebsiteLanguageList, ThePayloadEscapesOnlyWhatJsonMust) {
  const std::string items = std::string("a\"b\\c/d\x01\x1f\x7f\t\n\xc3\xa9");
  const std::string text = website_language_data(items, "x").dump(-1, ' ', false);
  EXPECT_EQ(text, "{\"items\":\"a\\\"b\\\\c/d\\u0001\\u001f\x7f\\t\\n\xc3\xa9\",\"selected\":\"x\"}");
}

// A missing list window is not an error for the site: the answer is the same null as after a real
// opening, and the platform is not asked to do anything.
TEST_F(WebsiteLanguageList, WithoutTheListWindowNothingIsTitledSentOrShown) {
  f.platform.destroy_window("website-language");
  f.platform.clear_log();
  EXPECT_EQ(
      call("main", "website_translation_language_open", {{"items", "[]"}, {"selected", "ko"}, {"title", "T"}}).value,
      Json(nullptr));
  EXPECT_TRUE(f.platform.log().empty());
}

// The cases are a missing title, items as an array instead of a text, and a number as selected.
// The arguments are read as a whole before anything is done, so a bad one cannot leave a new title
// over an old list.
TEST_F(WebsiteLanguageList, UnreadableArgumentsChangeNothing) {
  const Json cases[] = {
      {{"items", "[]"}, {"selected", "ko"}},
      {{"items", Json::array()}, {"selected", "ko"}, {"title", "T"}},
      {{"items", "[]"}, {"selected", 1}, {"title", "T"}},
  };
  for (const auto& args : cases) {
    EXPECT_FALSE(call("main", "website_translation_language_open", args).ok) << args.dump();
  }
  EXPECT_FALSE(call("website-language", "website_translation_language_select", {{"selected", 3}}).ok);
  EXPECT_TRUE(steps().empty());
  EXPECT_TRUE(heard.empty());
}

// The click code depends on the title the list was opened with, not on the choice. Only the exact
// source title gives lag.sordropdown; one more space at its end already gives the target code. An
// empty choice is passed on like any other.
TEST_F(WebsiteLanguageList, AChoiceReachesMainBeforeTheCloseCodeThenTheListHidesAndMainComesForward) {
  // The titles in the table are English, so the language is fixed; under another one the source
  // title would not match.
  const ScopedEnv env{{"LANGUAGE", "en"}};
  struct Case {
    const char* title;
    const char* selected;
    const char* code;
  };
  const Case cases[] = {
      {"Select source language", "ko", "lag.sordropdown"},
      {"Select target language", "en", "lag.tgtdropdown"},
      {"Select source language ", "", "lag.tgtdropdown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    heard.clear();
    // Main is hidden and without focus before each case, so that its coming forward must be due to
    // the choice.
    f.platform.window("main")->visible = false;
    f.platform.window("main")->focused = false;
    ASSERT_TRUE(
        call("main", "website_translation_language_open", {{"items", "[]"}, {"selected", "ko"}, {"title", c.title}})
            .ok);
    ASSERT_TRUE(f.platform.window("website-language")->visible);

    EXPECT_EQ(call("website-language", "website_translation_language_select", {{"selected", c.selected}}).value,
              Json(nullptr));
    // The site has to learn the choice before the close code, so the order is part of the check.
    EXPECT_EQ(heard,
              (std::vector<std::string>{"onWebsiteLanguageSelect main " + Json(c.selected).dump(),
                                        std::string("onLogClick main {\"zqj\":\"web\",\"area\":\"") + c.code + "\"}"}));
    EXPECT_FALSE(f.platform.window("website-language")->visible);
    // Hidden but not destroyed: the next opening, here the next case, uses the same window again.
    EXPECT_TRUE(f.platform.has_window("website-language"));
    EXPECT_TRUE(f.platform.window("main")->visible);
    EXPECT_TRUE(f.platform.window("main")->focused);
  }
}

}  // namespace
}  // namespace zarevo
