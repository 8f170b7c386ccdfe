// The dialog plugin through the command channel, on the recording platform: what the
// dialogs show, how the user's answer reaches the page, and names proposed for saving.

#include <gtest/gtest.h>

#include <tuple>

#include "plugin_app.h"
#include "shell/plugins/dialog.h"

namespace shell {
namespace {

// Drives the dialog commands the way a page does and plays the user on a fake platform. A call
// goes through the plugin, which leaves a dialog on the platform; the test inspects what was
// recorded there, then answers it with answer_message, answer_save or answer_open, and only then
// does the reply slot fill. Refused arguments fill the slot at once and open nothing. The last
// test checks the cleaning of proposed file names directly, without an application.
AppConfig config() {
  AppConfig c;
  c.product_name = "Sample App";
  return c;
}

class DialogPluginTest : public ::testing::Test {
protected:
  // The call as the page makes it; its answer slot fills once the dialog is closed.
  std::shared_ptr<std::optional<Reply>> call(const std::string& cmd, Json args) {
    return f.call_later("plugin:dialog|" + cmd, std::move(args));
  }

  // Has to come before platform, which is a reference into it.
  testing::PluginApp f{{dialog::plugin()}, config()};
  FakePlatform& platform = f.platform;
};

TEST_F(DialogPluginTest, MessageWaitsForTheUserAndAnswersWhetherOkWasChosen) {
  const auto alert = call("message", {{"message", "Saved."}});
  ASSERT_EQ(platform.message_dialogs().size(), 1u);
  const MessageDialog& shown = platform.message_dialogs()[0];
  EXPECT_EQ(shown.parent, "start");
  // The call gave no title, so the product name from config stands in; kind and buttons fall back
  // to Info and a lone Ok in the same way.
  EXPECT_EQ(shown.title, "Sample App");
  EXPECT_EQ(shown.text, "Saved.");
  EXPECT_EQ(shown.kind, MessageKind::Info);
  EXPECT_EQ(shown.buttons, MessageButtons::Ok);
  EXPECT_FALSE(alert->has_value()) << "answered before the user closed the dialog";

  ASSERT_TRUE(platform.answer_message(true));
  ASSERT_TRUE(alert->has_value());
  EXPECT_TRUE((*alert)->ok);
  EXPECT_EQ((*alert)->value, true);

  // Every optional argument is set here, so each one is seen to replace its default.
  const auto confirm = call("message", {{"message", "Delete?"},
                                        {"title", "Files"},
                                        {"kind", "warning"},
                                        {"buttons", "OkCancel"},
                                        {"okLabel", "Delete"},
                                        {"cancelLabel", "Keep"}});
  const MessageDialog& asked = platform.message_dialogs().at(1);
  EXPECT_EQ(asked.title, "Files");
  EXPECT_EQ(asked.kind, MessageKind::Warning);
  EXPECT_EQ(asked.buttons, MessageButtons::OkCancel);
  EXPECT_EQ(asked.ok_label, "Delete");
  EXPECT_EQ(asked.cancel_label, "Keep");
  ASSERT_TRUE(platform.answer_message(false));
  ASSERT_TRUE(confirm->has_value());
  // Cancel is an ordinary answer with the value false, not a missing one.
  EXPECT_EQ((*confirm)->value, false);
}

TEST_F(DialogPluginTest, SaveAnswersTheChosenPathOrNull) {
  // The proposed name climbs out of its folder on purpose; the dialog must be given notes.txt
  // alone.
  const auto chosen =
      call("save", {{"fileName", "../../notes.txt"}, {"filters", {{{"name", "Text"}, {"extensions", {"txt", "md"}}}}}});
  ASSERT_EQ(platform.save_dialogs().size(), 1u);
  const FileDialog& shown = platform.save_dialogs()[0];
  EXPECT_EQ(shown.parent, "start");
  EXPECT_EQ(shown.file_name, "notes.txt");
  ASSERT_EQ(shown.filters.size(), 1u);
  EXPECT_EQ(shown.filters[0].name, "Text");
  EXPECT_EQ(shown.filters[0].extensions, (std::vector<std::string>{"txt", "md"}));
  ASSERT_TRUE(platform.answer_save("/home/u/notes.txt"));
  EXPECT_EQ(chosen->value().value, "/home/u/notes.txt");

  const auto cancelled = call("save", Json::object());
  // No path means the user closed the dialog. The call still succeeds, with null as its value, so
  // a page can tell this from a failure.
  ASSERT_TRUE(platform.answer_save(std::nullopt));
  ASSERT_TRUE(cancelled->has_value());
  EXPECT_TRUE((*cancelled)->ok);
  EXPECT_TRUE((*cancelled)->value.is_null());

  // A file name that is not text cannot travel as JSON; the page is told so.
  const auto bytes = call("save", Json::object());
  // A lone E9 byte is legal in a Linux file name but is not UTF-8, and JSON text has to be.
  ASSERT_TRUE(platform.answer_save(std::string("/home/u/caf\xE9.txt")));
  ASSERT_TRUE(bytes->has_value());
  EXPECT_FALSE((*bytes)->ok);
  EXPECT_NE((*bytes)->value.get<std::string>().find("not valid UTF-8"), std::string::npos) << (*bytes)->value;
}

TEST_F(DialogPluginTest, OpenAnswersOnePathAListOrNull) {
  // The shape of the answer follows the arguments and the choice: a plain string without multiple,
  // an array with it, and null when nothing was chosen, even if multiple was set.
  const std::vector<std::tuple<Json, std::vector<std::string>, Json>> cases = {
      {Json::object(), {"/a.png"}, "/a.png"},
      {{{"multiple", true}}, {"/a.png", "/b.png"}, {"/a.png", "/b.png"}},
      {{{"multiple", true}}, {}, nullptr},
      {{{"directory", true}}, {"/photos"}, "/photos"},
  };
  for (const auto& [args, paths, expected] : cases) {
    const auto answer = call("open", args);
    // Stays at one in each round because the previous dialog has been answered by then, while
    // open_dialogs keeps the earlier ones, so the newest is at its back.
    ASSERT_EQ(platform.open_dialog_count(), 1u) << args;
    EXPECT_EQ(platform.open_dialogs().back().multiple, args.value("multiple", false));
    EXPECT_EQ(platform.open_dialogs().back().directory, args.value("directory", false));
    ASSERT_TRUE(platform.answer_open(paths));
    ASSERT_TRUE(answer->has_value()) << args;
    EXPECT_EQ((*answer)->value, expected) << args;
  }
}

TEST_F(DialogPluginTest, BadArgumentsAreRefusedWithoutADialog) {
  // The expected texts are beginnings only. Several stop before the part that explains the wrong
  // type, so that detail may change without breaking the test.
  const std::vector<std::tuple<std::string, Json, std::string>> cases = {
      {"message", Json::object(),
       "invalid args `message` for command `message`: command message missing required key message"},
      {"message", {{"message", 5}}, "invalid args `message` for command `message`"},
      {"message",
       {{"message", "x"}, {"kind", "fatal"}},
       "invalid args `kind` for command `message`: unknown variant `fatal`"},
      {"message", {{"message", "x"}, {"buttons", "YesNo"}}, "invalid args `buttons` for command `message`"},
      {"save", {{"filters", {{{"name", "Any"}, {"extensions", {"*"}}}}}}, "invalid args `filters` for command `save`"},
      {"save", {{"filters", "png"}}, "invalid args `filters` for command `save`"},
      {"open", {{"multiple", "yes"}}, "invalid args `multiple` for command `open`"},
  };
  for (const auto& [cmd, args, text] : cases) {
    const auto answer = call(cmd, args);
    // Nobody has answered a dialog, so a filled slot shows that the refusal came straight from
    // checking the arguments.
    ASSERT_TRUE(answer->has_value()) << cmd << " " << args;
    EXPECT_FALSE((*answer)->ok);
    EXPECT_TRUE((*answer)->value.get<std::string>().starts_with(text)) << (*answer)->value;
  }
  EXPECT_EQ(platform.open_dialog_count(), 0u);
}

TEST(DialogBaseName, KeepsOnlyTheLastPartOfAName) {
  const std::string long_stem(300, 'a');
  // Both slash and backslash separate parts, whatever the system. Names that are only dots or end
  // in a separator become empty, outer blanks and control characters are dropped, and a byte that
  // is not UTF-8 turns into U+FFFD, written here as EF BF BD. The result is at most 255 bytes and
  // the extension survives the cut: 251 letters plus the 4 bytes of .txt make 255.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"report.pdf", "report.pdf"},
      {"../../etc/passwd", "passwd"},
      {"/etc/passwd", "passwd"},
      {"C:\\Users\\me\\scan.png", "scan.png"},
      {"folder/", ""},
      {"..", ""},
      {".", ""},
      {"", ""},
      {"  spaced name.txt \t", "spaced name.txt"},
      {"bell\a\nname.txt", "bellname.txt"},
      {"caf\xE9.txt", "caf\xEF\xBF\xBD.txt"},
      {"\xED\x95\x9C\xEA\xB8\x80.docx", "\xED\x95\x9C\xEA\xB8\x80.docx"},
      {".hidden", ".hidden"},
      {long_stem + ".txt", std::string(251, 'a') + ".txt"},
      {long_stem, std::string(255, 'a')},
  };
  for (const auto& [given, expected] : cases) EXPECT_EQ(dialog::base_name(given), expected) << given;

  // Cut at a character, never inside one: 100 three-byte characters are 300 bytes.
  std::string wide;
  for (int i = 0; i < 100; ++i) wide += "\xED\x95\x9C";
  // 255 bytes hold exactly 85 characters of three bytes.
  EXPECT_EQ(dialog::base_name(wide).size(), 255u);
  // With .txt, 251 bytes are left for the stem. That is 83 whole characters, or 249 bytes, so the
  // name ends up at 253 and not at the full 255.
  EXPECT_EQ(dialog::base_name(wide + ".txt"), wide.substr(0, 249) + ".txt");
}

}  // namespace
}  // namespace shell
