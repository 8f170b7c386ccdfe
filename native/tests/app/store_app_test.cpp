// The application's two store operations: only JSON strings read as text, values come back
// exactly as stored, the skip flag is a boolean saved with every other member kept, and no
// failure ever reaches the caller.

#include <glib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/store.h"
#include "shell/app.h"
#include "shell/fake_platform.h"
#include "shell/testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using shell::Json;
using shell::store::Stores;
using zarevo::kStoreName;
using zarevo::read_store_string;
using zarevo::set_skip_autostart_alert;

// Writes store files into a temporary folder, opens them through a store set and compares what
// native code reads, or what a save leaves on disk, with exact texts. The fixture holds only
// paths: each test builds its own store set, after the file it should find is in place. The last
// test leaves the fixture and sends page messages through a fake platform to a store set it shares
// with native code, so a value set by the page must be readable without a save in between.
class StoreAppTest : public ::testing::Test {
protected:
  // The folder comes first because a file stream does not create one. The stream is a temporary
  // that closes at the end of its statement, so the text is on disk before a store set is built.
  void write_store(const std::string& text) {
    fs::create_directories(folder);
    std::ofstream(file) << text;
  }

  // The order of these members matters: folder is built from temp and file from folder.
  shell::testing::TempFolder temp;
  fs::path folder = temp.path / "com.zarevo-plus";
  fs::path file = folder / kStoreName;
};

// An empty expected text covers a missing key, a value of another type and an unreadable file
// alike, since the reader returns plain text for them all.
struct ReadCase {
  const char* stored;
  const char* key;
  const char* expected;
};

TEST_F(StoreAppTest, OnlyJsonStringsReadAsTextAndExactlyAsStored) {
  const std::vector<ReadCase> cases = {
      {R"({"theme": "dark"})", "theme", "dark"},
      {R"({"theme": "system"})", "theme", "system"},
      {R"({"theme": ""})", "theme", ""},
      {R"({"theme": 1})", "theme", ""},
      {R"({"theme": true})", "theme", ""},
      {R"({"theme": null})", "theme", ""},
      {R"({"theme": ["dark"]})", "theme", ""},
      {R"({"theme": {"value": "dark"}})", "theme", ""},
      {R"({"theme": "dark"})", "quitType", ""},
      {R"({"globalShortCut": "Disabled"})", "globalShortCut", "Disabled"},
      {R"({"quitType": " background"})", "quitType", " background"},
      {R"({"skipAutostartAlert": true})", "skipAutostartAlert", ""},
      {R"({"skipAutostartAlert": "true"})", "skipAutostartAlert", "true"},
      {R"({"theme": "다크"})", "theme", "다크"},
      {"not json", "theme", ""},
  };
  for (const auto& c : cases) {
    write_store(c.stored);
    // A new store set per row, since one that lives on keeps values in memory and could answer
    // from the row before. The empty report function keeps the "not json" row quiet.
    Stores stores(folder, [](const std::string&) {});
    EXPECT_EQ(read_store_string(stores, c.key), c.expected) << c.stored << " " << c.key;
    fs::remove_all(folder);
  }
}

TEST_F(StoreAppTest, WithoutAFileEveryKeyIsEmptyUntilTheSkipFlagCreatesIt) {
  Stores stores(folder);
  for (const char* key : {"theme", "quitType", "globalShortCut", "skipAutostartAlert"}) {
    EXPECT_EQ(read_store_string(stores, key), "") << key;
  }
  // Four reads have gone through the store by now, so reading alone must leave nothing on disk.
  EXPECT_FALSE(fs::exists(folder));

  set_skip_autostart_alert(stores);
  EXPECT_EQ(shell::testing::read_text(file), "{\n  \"skipAutostartAlert\": true\n}");
}

TEST_F(StoreAppTest, TheSkipFlagIsABooleanSavedWithEveryOtherMemberKept) {
  // The flag starts as the text "no", so the call has to replace a value of another type, not just
  // add a missing key.
  write_store(R"({"theme":"dark","quitType":"background","globalShortCut":"disabled",)"
              R"("realtimeTranslatorTransparentLevel":80,"skipAutostartAlert":"no"})");
  Stores stores(folder);
  set_skip_autostart_alert(stores);
  // Members are saved in alphabetical order whatever their order before: theme was first in the
  // input and is last here.
  EXPECT_EQ(shell::testing::read_text(file),
            "{\n"
            "  \"globalShortCut\": \"disabled\",\n"
            "  \"quitType\": \"background\",\n"
            "  \"realtimeTranslatorTransparentLevel\": 80,\n"
            "  \"skipAutostartAlert\": true,\n"
            "  \"theme\": \"dark\"\n"
            "}");
  // A later process reads it back as the boolean, which the text reader does not give.
  Stores later(folder);
  EXPECT_EQ(later.open(kStoreName).store->get("skipAutostartAlert"), Json(true));
  EXPECT_EQ(read_store_string(later, "skipAutostartAlert"), "");
  EXPECT_EQ(read_store_string(later, "theme"), "dark");
}

TEST_F(StoreAppTest, NoFailureReachesTheCaller) {
  // A file where the folder should be: the store opens empty, the save fails.
  fs::create_directories(temp.path);
  std::ofstream(folder) << "in the way";
  Stores blocked(folder, [](const std::string&) {});
  set_skip_autostart_alert(blocked);
  // The failed save must leave the file that blocks the folder as it was.
  EXPECT_EQ(shell::testing::read_text(folder), "in the way");
  EXPECT_EQ(read_store_string(blocked, "theme"), "");

  // A report function that throws, met on a file that must be reported.
  fs::path other = temp.path / "other";
  fs::create_directories(other);
  // A lone brace is incomplete JSON, so opening this store calls the report function, and its
  // exception must stop inside the read and the flag call.
  std::ofstream(other / kStoreName) << "{";
  Stores throwing(other, [](const std::string&) { throw std::runtime_error("reporter down"); });
  EXPECT_EQ(read_store_string(throwing, "theme"), "");
  set_skip_autostart_alert(throwing);
  EXPECT_EQ(read_store_string(throwing, "theme"), "");
}

// Through the application core: a page of window "setting" sets and saves, native code reads.
TEST(StoreAppSharingTest, APageSetIsWhatNativeCodeReadsNext) {
  shell::testing::TempFolder temp;
  // The plugin and the test hold the same object. A second store set on the same folder would see
  // a page's value only after a save.
  auto stores = std::make_shared<Stores>(temp.path / "com.zarevo-plus");
  shell::AccessTable table;
  for (const char* c : {"load", "get", "set", "save"}) {
    // The keys must match the command text that page() builds below, prefix included.
    table.allowed[std::string("plugin:store|") + c] = {{{true, ""}, {"setting"}, {}, std::nullopt}};
  }
  shell::AppConfig config;
  config.local = {"app", "localhost"};
  shell::WindowConfig setting;
  setting.label = "setting";
  setting.url = "/setting";
  setting.visible = true;
  config.windows = {setting};
  shell::FakePlatform platform;
  shell::App app(config, platform, table);
  app.add_plugin(shell::store::plugin(stores));
  app.run();

  // Sends a store command as the setting window would. A missing or failed reply becomes the text
  // "refused", which equals none of the expected answers and so fails the comparison.
  const auto page = [&](const char* command, Json args) {
    const Json message = {{"cmd", std::string("plugin:store|") + command}, {"payload", std::move(args)}};
    const auto reply = platform.send("setting", message.dump(), "app://localhost/setting");
    return reply && reply->ok ? reply->value : Json("refused");
  };
  EXPECT_EQ(page("set", {{"path", kStoreName}, {"key", "quitType"}, {"value", "terminate"}}), nullptr);
  EXPECT_EQ(read_store_string(*stores, "quitType"), "terminate");
  EXPECT_EQ(page("set", {{"path", kStoreName}, {"key", "globalShortCut"}, {"value", "Disabled"}}), nullptr);
  EXPECT_EQ(read_store_string(*stores, "globalShortCut"), "Disabled");

  set_skip_autostart_alert(*stores);
  // The other direction: the page sees the flag set by native code, and as a boolean.
  EXPECT_EQ(page("get", {{"path", kStoreName}, {"key", "skipAutostartAlert"}}), Json::array({true, true}));
}

}  // namespace
