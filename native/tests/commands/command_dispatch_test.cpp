// The dispatcher: name lookup, argument reading in table order, handler slots and answers.
// The table is checked against the documented one kept below, by calling every command.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "commands/command_table.h"

namespace {

using shell::Json;
using zarevo::Answer;
using zarevo::CommandTable;

// The answer a call got while the table handled it; the invocation's own answer when it is
// dropped unanswered is left out.
struct Outcome {
  bool handled = false;
  std::optional<shell::Reply> reply;
};

Outcome call(const CommandTable& table, std::string command, shell::Payload payload) {
  Outcome out;
  bool open = true;
  shell::Invocation invocation(std::move(command), std::move(payload), shell::Caller{}, [&](shell::Reply reply) {
    if (open) out.reply = std::move(reply);
  });
  out.handled = table.invoke_handler(invocation);
  open = false;
  return out;
}

Outcome call(const CommandTable& table, std::string command, const char* json) {
  return call(table, std::move(command), shell::Payload{Json::parse(json)});
}

std::string rejection(const Outcome& out) {
  if (!out.reply || out.reply->ok || !out.reply->value.is_string()) return "<no rejection>";
  return out.reply->value.get<std::string>();
}

enum class Kind { String, Bool, Number, OptionalString, Pos, Languages, Tooltip, Area, CapturePayload, Page };

struct DocumentedArg {
  const char* key;
  Kind kind;
};

struct DocumentedCommand {
  const char* name;
  std::vector<DocumentedArg> args;
  Answer answer;
};

void PrintTo(const DocumentedCommand& command, std::ostream* out) {
  *out << command.name;
}

// clang-format off
const std::vector<DocumentedCommand> documented = {
  {"website_translation_create", {{"url", Kind::String}, {"isOriginal", Kind::Bool}, {"script", Kind::String}, {"position", Kind::Pos}}, Answer::Null},
  {"website_translation_destroy", {}, Answer::Null},
  {"website_translation_resize", {{"isOriginal", Kind::Bool}, {"position", Kind::Pos}}, Answer::Null},
  {"website_translation_translate", {{"languages", Kind::Languages}, {"api", Kind::String}, {"tooltip", Kind::Tooltip}}, Answer::Null},
  {"website_translation_reload", {{"languages", Kind::Languages}}, Answer::Null},
  {"website_translation_language_open", {{"items", Kind::String}, {"selected", Kind::String}, {"title", Kind::String}}, Answer::Null},
  {"website_translation_language_select", {{"selected", Kind::String}}, Answer::Null},
  {"terminate", {}, Answer::Null},
  {"main_create", {{"ua", Kind::String}}, Answer::Null},
  {"mini_mode_off", {{"url", Kind::String}, {"text", Kind::String}}, Answer::Null},
  {"show_main", {}, Answer::Null},
  {"gnb_account_open", {{"name", Kind::String}, {"email", Kind::String}, {"theme", Kind::String}, {"isNew", Kind::Bool}}, Answer::Null},
  {"browser_open", {{"url", Kind::String}}, Answer::Null},
  {"update_history_open", {}, Answer::Null},
  {"security_accessibility_open", {}, Answer::Null},
  {"open_system_settings", {{"page", Kind::Page}}, Answer::Null},
  {"listen_update_event", {}, Answer::Null},
  {"update_theme", {{"theme", Kind::String}}, Answer::Null},
  {"get_update_server", {}, Answer::String},
  {"save_file", {{"filename", Kind::String}, {"data", Kind::String}}, Answer::Null},
  {"window_open", {{"url", Kind::String}, {"title", Kind::String}, {"width", Kind::Number}, {"height", Kind::Number}, {"script", Kind::String}}, Answer::Null},
  {"get_app_i18n_code", {}, Answer::String},
  {"check_valid_installed", {}, Answer::Bool},
  {"error_open", {{"title", Kind::String}, {"body", Kind::String}, {"buttonLabel", Kind::String}}, Answer::Null},
  {"security_screen_recording_open", {}, Answer::Null},
  {"text_translation_ready", {}, Answer::Null},
  {"send_log_click", {{"area", Kind::String}}, Answer::Null},
  {"license_open", {{"os", Kind::String}}, Answer::Null},
  {"screen_capture_start", {}, Answer::Null},
  {"screen_capture_retry", {}, Answer::Null},
  {"screen_capture_option_send", {{"payload", Kind::CapturePayload}}, Answer::Null},
  {"screen_capture_area_selected", {{"webview", Kind::String}, {"area", Kind::Area}, {"monitor", Kind::String}}, Answer::Null},
  {"screen_capture_complete", {{"languages", Kind::Languages}, {"base64", Kind::String}}, Answer::Null},
  {"check_microphone_permission", {}, Answer::Bool},
  {"security_microphone_open", {}, Answer::Null},
  {"reset_microphone_permission", {}, Answer::Null},
  {"show_realtime_translator", {{"status", Kind::String}, {"supportedLanguageSet", Kind::String}, {"selectedSourceLanguage", Kind::String}, {"selectedTargetLanguage", Kind::String}, {"glossaryOn", Kind::Bool}}, Answer::Null},
  {"hide_realtime_translator", {{"isTranslating", Kind::Bool}}, Answer::Null},
  {"realtime_translator_language_open", {{"items", Kind::String}, {"selected", Kind::String}, {"title", Kind::String}}, Answer::Null},
  {"realtime_translator_language_select", {{"selected", Kind::String}}, Answer::Null},
  {"realtime_translator_language_close", {}, Answer::Null},
  {"realtime_translator_settings_open", {}, Answer::Null},
  {"realtime_translator_settings_close", {}, Answer::Null},
  {"realtime_translator_settings_select", {{"viewType", Kind::String}, {"textSize", Kind::String}}, Answer::Null},
  {"realtime_translator_history", {}, Answer::Null},
  {"realtime_translator_refresh", {}, Answer::Null},
  {"change_autostart", {{"open", Kind::Bool}}, Answer::Null},
  {"setting_open", {{"section", Kind::OptionalString}}, Answer::Null},
  {"autostart_alert_close", {}, Answer::Null},
  {"background", {}, Answer::Null},
  {"info_close", {}, Answer::Null},
  {"is_logged_in", {}, Answer::Bool},
  {"capture_close", {}, Answer::Null},
  {"check_autostart", {}, Answer::Bool},
};
// clang-format on

Json valid(Kind kind) {
  switch (kind) {
    case Kind::String:
    case Kind::OptionalString:
      return "text";
    case Kind::Bool:
      return true;
    case Kind::Number:
      return 1.5;
    case Kind::Pos:
      return Json::parse("[1, 2, 3, 4]");
    case Kind::Languages:
      return Json::parse(R"(["en", "ko"])");
    case Kind::Tooltip:
      return Json::parse(R"(["<b/>", 10])");
    case Kind::Area:
      return Json::parse("[0, 0, 10, 10]");
    case Kind::CapturePayload:
      return Json::parse(R"({"base64": "", "webview": "capture-0", "languages": ["en", "ko"],
                             "supported_language_set": {}, "supported_languages": []})");
    case Kind::Page:
      return "StartupApps";
  }
  return nullptr;
}

// A value no reader of that kind accepts.
Json invalid(Kind kind) {
  return kind == Kind::Bool ? Json("yes") : Json(true);
}

TEST(CommandTableData, NamesAreExactlyTheDocumentedOnes) {
  std::set<std::string> expected;
  for (const auto& c : documented) expected.insert(c.name);
  const std::set<std::string> actual(zarevo::command_names.begin(), zarevo::command_names.end());
  EXPECT_EQ(zarevo::command_count, 54u);
  EXPECT_EQ(expected.size(), 54u);
  EXPECT_EQ(actual, expected);
}

class EveryCommand : public ::testing::TestWithParam<DocumentedCommand> {
protected:
  CommandTable table;  // every slot empty

  Json args_where(std::size_t first_bad) const {
    Json body = Json::object();
    const auto& args = GetParam().args;
    for (std::size_t i = 0; i < args.size(); ++i) {
      body[args[i].key] = i < first_bad ? valid(args[i].kind) : invalid(args[i].kind);
    }
    return body;
  }
};

TEST_P(EveryCommand, AnswersWithItsDocumentedType) {
  const auto index = zarevo::find_command(GetParam().name);
  ASSERT_LT(index, zarevo::command_count);
  EXPECT_EQ(zarevo::command_answers[index], GetParam().answer);
}

// With every argument readable the call gets as far as the empty slot.
TEST_P(EveryCommand, ReadsValidArgumentsThenFindsTheSlotEmpty) {
  const auto& c = GetParam();
  const Outcome out = call(table, c.name, shell::Payload{args_where(c.args.size())});
  EXPECT_TRUE(out.handled);
  EXPECT_EQ(rejection(out), zarevo::not_available(c.name));
}

TEST_P(EveryCommand, ReadsArgumentsInDocumentedOrder) {
  const auto& c = GetParam();
  for (std::size_t i = 0; i < c.args.size(); ++i) {
    SCOPED_TRACE(c.args[i].key);
    const std::string prefix = "invalid args `" + std::string(c.args[i].key) + "` for command `" + c.name + "`: ";
    EXPECT_EQ(rejection(call(table, c.name, shell::Payload{args_where(i)})).rfind(prefix, 0), 0u);
  }
}

TEST_P(EveryCommand, MissingRequiredArgumentIsNamed) {
  const auto& c = GetParam();
  for (const auto& a : c.args) {
    SCOPED_TRACE(a.key);
    Json body = args_where(c.args.size());
    body.erase(a.key);
    const std::string expected = a.kind == Kind::OptionalString
                                     ? zarevo::not_available(c.name)
                                     : "invalid args `" + std::string(a.key) + "` for command `" + c.name +
                                           "`: command " + c.name + " missing required key " + a.key;
    EXPECT_EQ(rejection(call(table, c.name, shell::Payload{body})), expected);
  }
}

TEST_P(EveryCommand, BytesBodyRejectsCommandsWithArgumentsOnly) {
  const auto& c = GetParam();
  const Outcome out = call(table, c.name, shell::Payload{shell::Bytes{0x7b, 0x7d, 0xff}});
  const std::string expected = c.args.empty() ? zarevo::not_available(c.name)
                                              : "invalid args `" + std::string(c.args[0].key) + "` for command `" +
                                                    c.name + "`: command " + c.name + " expected a value for key " +
                                                    c.args[0].key + " but the IPC call used a bytes payload";
  EXPECT_EQ(rejection(out), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, EveryCommand, ::testing::ValuesIn(documented),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(CommandLookup, OnlyTheExactNameIsFound) {
  const CommandTable table;
  const std::string near_misses[] = {
      "Is_logged_in",
      "is_logged_iN",
      "is_logged_",
      "is_logged_in ",
      " is_logged_in",
      "is_logged_in\n",
      "IS_LOGGED_IN",
      "is-logged-in",
      "",
      std::string("is_logged_in\0", 13),
      "check_autostartx",
      "plugin:app|is_logged_in",
  };
  for (const auto& name : near_misses) {
    SCOPED_TRACE(name);
    const Outcome out = call(table, name, "{}");
    EXPECT_FALSE(out.handled);
    EXPECT_FALSE(out.reply.has_value()) << "the shell answers unknown names, not the table";
  }
  EXPECT_TRUE(call(table, "is_logged_in", "{}").handled);
}

struct Recorded {
  int calls = 0;
  zarevo::WebsiteTranslationCreate create;
  std::optional<std::string> section = "unset";
  std::optional<zarevo::SystemSettingsPage> page;
};

class FilledTable : public ::testing::Test {
protected:
  FilledTable() {
    table.fill<"website_translation_create">([this](shell::Invocation& inv, const auto& args) {
      ++seen.calls;
      seen.create = args;
      inv.resolve(nullptr);
    });
    table.fill<"setting_open">([this](shell::Invocation& inv, const zarevo::SettingOpen& args) {
      ++seen.calls;
      seen.section = args.section;
      inv.resolve(nullptr);
    });
    table.fill<"open_system_settings">([this](shell::Invocation& inv, const zarevo::OpenSystemSettings& args) {
      ++seen.calls;
      seen.page = args.page;
      inv.resolve(nullptr);
    });
    table.fill<"is_logged_in">([this](shell::Invocation& inv, const zarevo::NoArgs&) {
      ++seen.calls;
      inv.resolve(logged_in);
    });
    table.fill<"get_app_i18n_code">([](shell::Invocation& inv, const zarevo::NoArgs&) { inv.resolve("zh-TW"); });
  }

  static Json answer(const Outcome& out) {
    if (!out.reply || !out.reply->ok) return "<not resolved>";
    return out.reply->value;
  }

  CommandTable table;
  Recorded seen;
  bool logged_in = true;
};

TEST_F(FilledTable, HandlerReceivesTheReadArguments) {
  const Outcome out = call(table, "website_translation_create",
                           R"json({"url": "https://example.org/a", "isOriginal": false, "script": "run()",
                               "position": {"x": 1, "y": 2, "width": 300.5, "height": 400}, "other": 1})json");
  EXPECT_EQ(answer(out), Json(nullptr));
  ASSERT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.create.url, "https://example.org/a");
  EXPECT_FALSE(seen.create.is_original);
  EXPECT_EQ(seen.create.script, "run()");
  EXPECT_EQ(seen.create.position, (zarevo::Pos{1, 2, 300.5, 400}));
}

TEST_F(FilledTable, HandlerDoesNotRunWhenAnArgumentFails) {
  const Outcome out = call(table, "website_translation_create", R"({"url": "u", "isOriginal": true})");
  EXPECT_EQ(rejection(out),
            "invalid args `script` for command `website_translation_create`: command "
            "website_translation_create missing required key script");
  EXPECT_EQ(seen.calls, 0);
}

TEST_F(FilledTable, OptionalSectionMissingNullOrGiven) {
  EXPECT_EQ(answer(call(table, "setting_open", "{}")), Json(nullptr));
  EXPECT_EQ(seen.section, std::nullopt);
  seen.section = "unset";
  EXPECT_EQ(answer(call(table, "setting_open", R"({"section": null})")), Json(nullptr));
  EXPECT_EQ(seen.section, std::nullopt);
  EXPECT_EQ(answer(call(table, "setting_open", R"({"section": "general"})")), Json(nullptr));
  EXPECT_EQ(seen.section, "general");
  EXPECT_EQ(rejection(call(table, "setting_open", R"({"section": 3})")),
            "invalid args `section` for command `setting_open`: invalid type: integer `3`, expected a string");
  EXPECT_EQ(seen.calls, 3);
}

TEST_F(FilledTable, SettingsPageInObjectForm) {
  EXPECT_EQ(answer(call(table, "open_system_settings", R"({"page": {"StartupApps": null}})")), Json(nullptr));
  EXPECT_EQ(seen.page, zarevo::SystemSettingsPage::StartupApps);
  EXPECT_EQ(answer(call(table, "open_system_settings", R"({"page": "Accessibility"})")), Json(nullptr));
  EXPECT_EQ(seen.page, zarevo::SystemSettingsPage::Accessibility);
}

TEST_F(FilledTable, CommandWithoutArgumentsIgnoresItsBody) {
  EXPECT_EQ(answer(call(table, "is_logged_in", shell::Payload{shell::Bytes{0x00, 0xff}})), Json(true));
  logged_in = false;
  EXPECT_EQ(answer(call(table, "is_logged_in", R"({"anything": [1, 2], "isLogin": true})")), Json(false));
  EXPECT_EQ(answer(call(table, "is_logged_in", "[null]")), Json(false));
  EXPECT_EQ(answer(call(table, "get_app_i18n_code", "null")), Json("zh-TW"));
  EXPECT_EQ(seen.calls, 3);
}

TEST_F(FilledTable, UnfilledListsTheEmptySlots) {
  const auto empty = table.unfilled();
  EXPECT_EQ(empty.size(), zarevo::command_count - 5);
  for (const auto* filled :
       {"website_translation_create", "setting_open", "open_system_settings", "is_logged_in", "get_app_i18n_code"}) {
    EXPECT_EQ(std::count(empty.begin(), empty.end(), filled), 0) << filled;
  }
  EXPECT_EQ(std::count(empty.begin(), empty.end(), "terminate"), 1);
  EXPECT_EQ(rejection(call(table, "terminate", "{}")), "Command terminate is not available in this build");
}

}  // namespace
