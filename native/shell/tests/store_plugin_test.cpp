// The store plugin's page commands through the application core: argument shapes, names a
// page must not use, and the one store that pages and native code share.

#include <glib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/app.h"
#include "shell/fake_platform.h"
#include "shell/plugins/store.h"
#include "shell/testing/temp_folder.h"

namespace shell::store {
namespace {

namespace fs = std::filesystem;

// Sends store commands the way a page in the window "setting" would: as a JSON message handed to
// the fake platform, answered by the application with the plugin's reply. The plugin and the tests
// share one Stores object, so a test can change a value from the native side and ask for it from
// the page, or the other way round. The plugin is added before the application runs, and each test
// begins with that already done.
constexpr const char* kName = "settings.bin";
// Agrees with the local scheme and host and the window path in store_config().
constexpr const char* kPage = "app://localhost/setting";
const std::vector<std::string> kCommands = {"load", "get", "set", "save"};

// The embedded pages of window "setting" may use the four store commands.
AccessTable store_table() {
  AccessTable t;
  // The key is the full command name that page() sends, for example "plugin:store|load".
  for (const auto& c : kCommands) t.allowed["plugin:store|" + c] = {{{true, ""}, {"setting"}, {}, std::nullopt}};
  return t;
}

AppConfig store_config() {
  AppConfig c;
  c.product_name = "Test";
  c.identifier = "test.app";
  c.local = {"app", "localhost"};
  WindowConfig setting;
  // The same label appears in the access table and in page(); changing it in one place only would
  // have the commands come from a window that the table does not list.
  setting.label = "setting";
  setting.url = "/setting";
  setting.visible = true;
  c.windows = {setting};
  return c;
}

class StorePluginTest : public ::testing::Test {
protected:
  // Runs after all the members below are built, so app and stores are ready to use here.
  StorePluginTest() {
    app.add_plugin(plugin(stores));
    app.run();
  }

  // A command without an answer fails the test and yields an error reply, so callers can read the
  // result without checking for an empty optional.
  Reply page(const std::string& command, Json args) {
    const Json message = {{"cmd", "plugin:store|" + command}, {"payload", std::move(args)}};
    auto reply = platform.send("setting", message.dump(), kPage);
    EXPECT_TRUE(reply) << command << " was not answered";
    return reply.value_or(Reply::error("no answer"));
  }

  std::shared_ptr<Store> native() { return stores->open(kName).store; }

  shell::testing::TempFolder temp;
  fs::path folder = temp.path / "com.test";
  std::vector<std::string> reports;
  // Declared after reports, which its callback fills, and so destroyed before it.
  std::shared_ptr<Stores> stores =
      std::make_shared<Stores>(folder, [this](std::string text) { reports.push_back(std::move(text)); });
  FakePlatform platform;
  AccessTable table = store_table();
  // Comes last because it is built from the platform and the table above.
  App app{store_config(), platform, table};
};

TEST_F(StorePluginTest, WhatOneSideSetsIsWhatTheOtherReadsNext) {
  ASSERT_TRUE(page("load", {{"path", kName}}).ok);
  ASSERT_TRUE(page("set", {{"path", kName}, {"key", "theme"}, {"value", "dark"}}).ok);
  // Before any save: both sides hold the same store, not two copies of a file.
  EXPECT_FALSE(fs::exists(folder / kName));
  EXPECT_EQ(native()->get("theme"), Json("dark"));

  native()->set("skipIntro", true);
  const Reply got = page("get", {{"path", kName}, {"key", "skipIntro"}});
  EXPECT_TRUE(got.ok);
  // A get answers with a pair, whether the key exists and then its value. Here the first true
  // means found and the second is the stored value.
  EXPECT_EQ(got.value, Json::array({true, true}));

  const Reply saved = page("save", {{"path", kName}});
  EXPECT_TRUE(saved.ok) << saved.value;
  std::ifstream in(folder / kName);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_EQ(Json::parse(text.str()), (Json{{"theme", "dark"}, {"skipIntro", true}}));
}

TEST_F(StorePluginTest, GetTellsAnAbsentKeyFromAStoredNull) {
  // Both answers carry null as the value, so only the first element tells them apart: false for a
  // missing key, true for a stored null.
  EXPECT_EQ(page("get", {{"path", kName}, {"key", "theme"}}).value, Json::array({false, nullptr}));
  ASSERT_TRUE(page("set", {{"path", kName}, {"key", "theme"}, {"value", nullptr}}).ok);
  EXPECT_EQ(page("get", {{"path", kName}, {"key", "theme"}}).value, Json::array({true, nullptr}));
  const Json list = {1, {{"a", "b"}}};
  ASSERT_TRUE(page("set", {{"path", kName}, {"key", "list"}, {"value", list}}).ok);
  EXPECT_EQ(page("get", {{"path", kName}, {"key", "list"}}).value, Json::array({true, list}));
}

TEST_F(StorePluginTest, NamesThatAreNotPlainFileNamesAreRefusedByEveryCommand) {
  // An absolute path in a folder the test can write to, so a command that accepted it could really
  // leave a file behind.
  const fs::path outside = temp.path / "outside.bin";
  const std::vector<std::string> names = {
      "../x", "a/b", "", ".", "..", "x\\y", outside.string(), std::string("x\0y", 3)};
  for (const auto& name : names) {
    for (const auto& command : kCommands) {
      // The same arguments go to all four commands and cover what each needs, so the name is the
      // only thing left to refuse.
      const Json args = {{"path", name}, {"key", "theme"}, {"value", "dark"}};
      const Reply reply = page(command, args);
      EXPECT_FALSE(reply.ok) << command << " " << name;
      // Falls back to the JSON text because get<std::string>() throws on a value that is not a
      // string.
      const std::string text = reply.value.is_string() ? reply.value.get<std::string>() : reply.value.dump();
      EXPECT_TRUE(text.starts_with("invalid args `path` for command `" + command + "`: store name "))
          << command << ": " << text;
      EXPECT_NE(text.find("is not a plain file name"), std::string::npos) << text;
    }
  }
  // Nothing was written anywhere, inside the folder or beside it.
  EXPECT_FALSE(fs::exists(folder));
  // The store folder would sit directly in here, so a "../x" that got through would have appeared
  // as a file x at this level.
  EXPECT_TRUE(fs::is_empty(temp.path));
}

TEST_F(StorePluginTest, ArgumentsOfTheWrongShapeAreRefusedAndChangeNothing) {
  // The expected texts are matched in full. The last case passes the name inside an array, which
  // counts as a missing path because arguments are looked up by key.
  const std::vector<std::tuple<std::string, Json, std::string>> cases = {
      {"load", Json::object(), "invalid args `path` for command `load`: command load missing required key path"},
      {"load", {{"path", 5}}, "invalid args `path` for command `load`: invalid type: integer `5`, expected a string"},
      {"get", {{"path", kName}}, "invalid args `key` for command `get`: command get missing required key key"},
      {"get",
       {{"path", kName}, {"key", true}},
       "invalid args `key` for command `get`: invalid type: boolean `true`, expected a string"},
      {"set",
       {{"path", kName}, {"key", "theme"}},
       "invalid args `value` for command `set`: command set missing required key value"},
      {"set",
       {{"path", kName}, {"value", "dark"}},
       "invalid args `key` for command `set`: command set missing required key key"},
      {"save", Json::array({kName}), "invalid args `path` for command `save`: command save missing required key path"},
  };
  for (const auto& [command, args, text] : cases) {
    const Reply reply = page(command, args);
    EXPECT_FALSE(reply.ok) << command << " " << args;
    EXPECT_EQ(reply.value, text) << command << " " << args;
  }
  // Sent directly because page() can only build a message with a JSON payload, and this one
  // carries bytes in its place.
  const auto bytes = platform.send("setting", R"({"cmd":"plugin:store|set","bytes":"AAE="})", kPage);
  ASSERT_TRUE(bytes);
  EXPECT_FALSE(bytes->ok);
  // The refused set commands left no member behind, not even the one that had a valid key and
  // lacked only its value.
  EXPECT_EQ(native()->contents(), Json::object());
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(StorePluginTest, ASaveThatFailsReachesThePageWithItsReason) {
  std::ofstream(folder) << "a file where the folder should be";
  // Setting works although the folder cannot be used, since the value is held in memory; only the
  // save reports the problem.
  ASSERT_TRUE(page("set", {{"path", kName}, {"key", "closeAction"}, {"value", "terminate"}}).ok);
  const Reply reply = page("save", {{"path", kName}});
  EXPECT_FALSE(reply.ok);
  ASSERT_TRUE(reply.value.is_string());
  EXPECT_TRUE(reply.value.get<std::string>().starts_with("store settings.bin was not saved: " + folder.string() +
                                                         " is not a folder"))
      << reply.value;
  // The failed save did not drop the value, so the page can still read what it set.
  EXPECT_EQ(page("get", {{"path", kName}, {"key", "closeAction"}}).value, Json::array({true, "terminate"}));
}

TEST_F(StorePluginTest, AnUnusableFileIsReportedThroughTheHookOnce) {
  fs::create_directories(folder);
  std::ofstream(folder / kName) << "{\"theme\":";
  EXPECT_TRUE(page("load", {{"path", kName}}).ok);
  // The second load also succeeds, and the count below shows that it does not report the file
  // again.
  EXPECT_TRUE(page("load", {{"path", kName}}).ok);
  EXPECT_EQ(page("get", {{"path", kName}, {"key", "theme"}}).value, Json::array({false, nullptr}));
  EXPECT_EQ(reports.size(), 1u);
}

}  // namespace
}  // namespace shell::store
