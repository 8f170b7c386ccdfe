// The dispatcher: name lookup, argument reading in table order, handler slots and answers,
// for every command of the table.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "commands/command_table.h"

namespace {

using shell::Json;
using zarevo::Answer;
using zarevo::CommandTable;

// The answer a call got while the table handled it; the invocation's own answer when it is
// dropped unanswered is left out.
struct Outcome {
  // Separate from the reply: a known command with an empty slot counts as handled and still gets a
  // rejection.
  bool handled = false;
  std::optional<shell::Reply> reply;
};

// Runs one command through the table and returns what happened. The reply callback writes into
// locals of this function, so an answer is recorded only if it comes before the handler call
// returns.
Outcome call(const CommandTable& table, std::string command, shell::Payload payload) {
  Outcome out;
  bool open = true;
  shell::Invocation invocation(std::move(command), std::move(payload), shell::Caller{}, [&](shell::Reply reply) {
    if (open) out.reply = std::move(reply);
  });
  out.handled = table.invoke_handler(invocation);
  // The invocation is destroyed after this, on return, and may then answer by itself; with the
  // flag down that answer is ignored and reply stays empty.
  open = false;
  return out;
}

// The text must be valid JSON, since parse throws otherwise, but it need not be an object: "null"
// and "[null]" are used as bodies too.
Outcome call(const CommandTable& table, std::string command, const char* json) {
  return call(table, std::move(command), shell::Payload{Json::parse(json)});
}

// A missing reply, a success and a rejection that is not text all become a marker that matches no
// expected message, so callers can compare without checking first.
std::string rejection(const Outcome& out) {
  if (!out.reply || out.reply->ok || !out.reply->value.is_string()) return "<no rejection>";
  return out.reply->value.get<std::string>();
}

// One argument of a command as the table reads it, with a value its reader accepts and one it
// refuses.
struct ArgCase {
  std::string key;
  Json valid;
  Json invalid;
  // When set, leaving the key out is no error and the call goes on to the handler slot.
  bool optional = false;
};

// The arguments keep the order of the table row, which the tests on reading order and on a bytes
// body depend on.
struct CommandCase {
  std::string name;
  std::vector<ArgCase> args;
};

// GoogleTest finds this by its name and argument type and prints the command name for a failing
// case, not the raw bytes of the struct.
void PrintTo(const CommandCase& command, std::ostream* out) {
  *out << command.name;
}

// A value the reader of each argument type accepts; a new type needs a line here.
template <class T>
Json valid();
// The general template is declared without a body, so an argument type with no specialisation
// fails to link and cannot go untested.
template <>
Json valid<std::string>() {
  return "text";
}
template <>
Json valid<bool>() {
  return true;
}
template <>
Json valid<double>() {
  return 1.5;
}
template <>
Json valid<zarevo::Pos>() {
  // The array form of a position; the website translation test below passes the same type as an
  // object with x, y, width and height.
  return Json::parse("[1, 2, 3, 4]");
}
template <>
Json valid<zarevo::Languages>() {
  return Json::parse(R"(["en", "ko"])");
}
template <>
Json valid<zarevo::TooltipOptions>() {
  return Json::parse(R"(["<b/>", 10])");
}
template <>
Json valid<zarevo::Area>() {
  return Json::parse("[0, 0, 10, 10]");
}
template <>
Json valid<zarevo::CaptureOptionPayload>() {
  return Json::parse(R"({"base64": "", "webview": "capture-0", "languages": ["en", "ko"],
                         "supported_language_set": {}, "supported_languages": []})");
}
template <>
Json valid<zarevo::SystemSettingsPage>() {
  // The plain text form; the object form has its own test further down.
  return "StartupApps";
}

// A value no reader of that type accepts.
template <class T>
Json invalid() {
  // true is neither text, number, array nor object, so it suits all types but bool, which gets a
  // text.
  return std::is_same_v<T, bool> ? Json("yes") : Json(true);
}

// The overload picks required or optional from the kind of table entry, and T, deduced from it,
// picks the matching sample values at compile time.
template <class A, class T>
ArgCase arg_case(const shell::Arg<A, T>& arg) {
  return {std::string(arg.key), valid<T>(), invalid<T>(), false};
}
template <class A, class T>
ArgCase arg_case(const shell::OptionalArg<A, T>& arg) {
  return {std::string(arg.key), valid<T>(), invalid<T>(), true};
}

// Every command of the table, its arguments as the table lists them.
std::vector<CommandCase> table_cases() {
  std::vector<CommandCase> cases;
  // Rows differ in type, so a loop cannot walk them. The outer apply unpacks the rows, the inner
  // one the arguments of a row, and the comma fold appends the cases in table order.
  std::apply(
      [&](const auto&... row) {
        (cases.push_back(
             CommandCase{std::string(row.name),
                         std::apply([](const auto&... a) { return std::vector<ArgCase>{arg_case(a)...}; }, row.args)}),
         ...);
      },
      zarevo::command_rows);
  return cases;
}

// The commands that answer a value; every other one answers null.
const std::map<std::string, Answer> kAnswering = {
    {"get_update_server", Answer::String},         {"get_app_i18n_code", Answer::String},
    {"check_valid_installed", Answer::Bool},       {"is_logged_in", Answer::Bool},
    {"check_microphone_permission", Answer::Bool}, {"check_autostart", Answer::Bool},
};

// The names and their order are those of native/permissions/commands.json, which the build
// checks; here each name finds its own row.
TEST(CommandTableData, EveryNameFindsItsOwnRow) {
  // This also rules out duplicates: two rows of one name would get the same index from the lookup,
  // and one of them would not match.
  for (std::size_t i = 0; i < zarevo::command_count; ++i) {
    EXPECT_EQ(zarevo::find_command(zarevo::command_names[i]), i) << zarevo::command_names[i];
  }
}

TEST(CommandTableData, OnlyTheQueriesAnswerAValue) {
  for (std::size_t i = 0; i < zarevo::command_count; ++i) {
    const std::string name(zarevo::command_names[i]);
    const auto answering = kAnswering.find(name);
    // A command missing from the map is expected to answer null, so a new command with a value
    // needs an entry there.
    EXPECT_EQ(zarevo::command_answers[i], answering == kAnswering.end() ? Answer::Null : answering->second) << name;
  }
  // The reverse check: a misspelt name in the map would never be met by the loop above. A result
  // below the count means the name was found.
  for (const auto& [name, answer] : kAnswering) EXPECT_LT(zarevo::find_command(name), zarevo::command_count) << name;
}

// Runs its tests once per command. As no slot is filled, the "not available" rejection is the sign
// that all arguments were read without complaint.
class EveryCommand : public ::testing::TestWithParam<CommandCase> {
protected:
  CommandTable table;  // every slot empty

  // Builds a body whose arguments are valid before first_bad and invalid from there on. With three
  // arguments, 1 gives valid, invalid, invalid; passing the number of arguments makes them all
  // valid.
  Json args_where(std::size_t first_bad) const {
    Json body = Json::object();
    const auto& args = GetParam().args;
    for (std::size_t i = 0; i < args.size(); ++i) {
      body[args[i].key] = i < first_bad ? args[i].valid : args[i].invalid;
    }
    return body;
  }
};

// With every argument readable the call gets as far as the empty slot.
TEST_P(EveryCommand, ReadsValidArgumentsThenFindsTheSlotEmpty) {
  const auto& c = GetParam();
  const Outcome out = call(table, c.name, shell::Payload{args_where(c.args.size())});
  EXPECT_TRUE(out.handled);
  EXPECT_EQ(rejection(out), zarevo::not_available(c.name));
}

TEST_P(EveryCommand, ReadsArgumentsInTableOrder) {
  const auto& c = GetParam();
  for (std::size_t i = 0; i < c.args.size(); ++i) {
    SCOPED_TRACE(c.args[i].key);
    const std::string prefix = "invalid args `" + std::string(c.args[i].key) + "` for command `" + c.name + "`: ";
    // Arguments after i are bad as well, so naming key i proves that it was read before them. Only
    // the start of the message is compared, because the reason after it depends on the type.
    EXPECT_EQ(rejection(call(table, c.name, shell::Payload{args_where(i)})).rfind(prefix, 0), 0u);
  }
}

TEST_P(EveryCommand, MissingRequiredArgumentIsNamed) {
  const auto& c = GetParam();
  for (const auto& a : c.args) {
    SCOPED_TRACE(a.key);
    Json body = args_where(c.args.size());
    // The body is otherwise complete, so the rejection can come only from the erased key, or from
    // the empty slot when that key is optional.
    body.erase(a.key);
    const std::string expected = a.optional ? zarevo::not_available(c.name)
                                            : "invalid args `" + std::string(a.key) + "` for command `" + c.name +
                                                  "`: command " + c.name + " missing required key " + a.key;
    EXPECT_EQ(rejection(call(table, c.name, shell::Payload{body})), expected);
  }
}

TEST_P(EveryCommand, BytesBodyRejectsCommandsWithArgumentsOnly) {
  const auto& c = GetParam();
  const Outcome out = call(table, c.name, shell::Payload{shell::Bytes{0x7b, 0x7d, 0xff}});
  // With a bytes body the first argument fails, whether optional or not. A command without
  // arguments does not look at the body and gets as far as its slot.
  const std::string expected = c.args.empty() ? zarevo::not_available(c.name)
                                              : "invalid args `" + std::string(c.args[0].key) + "` for command `" +
                                                    c.name + "`: command " + c.name + " expected a value for key " +
                                                    c.args[0].key + " but the IPC call used a bytes payload";
  EXPECT_EQ(rejection(out), expected);
}

// The command name becomes part of the test name, where GoogleTest accepts letters, digits and
// underscores and wants no duplicates.
INSTANTIATE_TEST_SUITE_P(Table, EveryCommand, ::testing::ValuesIn(table_cases()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(CommandLookup, OnlyTheExactNameIsFound) {
  const CommandTable table;
  // The explicit length of 13 keeps the zero byte behind the 12 characters of the name; without it
  // the text would end there and be the real name.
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
  // The counterpart: the same empty table does handle the exact name, so the misses above come
  // from the names and not from the empty slots.
  EXPECT_TRUE(call(table, "is_logged_in", "{}").handled);
}

struct Recorded {
  int calls = 0;
  zarevo::WebsiteTranslationCreate create;
  // Starts with a text so that a handler that stored nullopt can be told from one that did not
  // run.
  std::optional<std::string> section = "unset";
  std::optional<zarevo::SystemSettingsPage> page;
};

class FilledTable : public ::testing::Test {
protected:
  // Fills five slots by command name. The handlers capture this and write into seen, so a test
  // reads there what arrived; the last one only answers and is not counted.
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
      // Read when the call is made, so a test can change logged_in between calls without filling
      // the slot again.
      inv.resolve(logged_in);
    });
    table.fill<"get_app_i18n_code">([](shell::Invocation& inv, const zarevo::NoArgs&) { inv.resolve("zh-TW"); });
  }

  // Gives a marker text for a missing or failed reply, so that it cannot pass for the null most
  // handlers here resolve with.
  static Json answer(const Outcome& out) {
    if (!out.reply || !out.reply->ok) return "<not resolved>";
    return out.reply->value;
  }

  CommandTable table;
  Recorded seen;
  bool logged_in = true;
};

TEST_F(FilledTable, HandlerReceivesTheReadArguments) {
  // The extra key "other" is ignored, and isOriginal arrives as is_original.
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
  // Both script and position are missing; the rejection names script, the first of the two to be
  // read.
  const Outcome out = call(table, "website_translation_create", R"({"url": "u", "isOriginal": true})");
  EXPECT_EQ(rejection(out),
            "invalid args `script` for command `website_translation_create`: command "
            "website_translation_create missing required key script");
  EXPECT_EQ(seen.calls, 0);
}

TEST_F(FilledTable, OptionalSectionMissingNullOrGiven) {
  EXPECT_EQ(answer(call(table, "setting_open", "{}")), Json(nullptr));
  EXPECT_EQ(seen.section, std::nullopt);
  // Put back because the first call already left nullopt; otherwise the check after the null
  // section would pass even if the handler had not run.
  seen.section = "unset";
  EXPECT_EQ(answer(call(table, "setting_open", R"({"section": null})")), Json(nullptr));
  EXPECT_EQ(seen.section, std::nullopt);
  EXPECT_EQ(answer(call(table, "setting_open", R"({"section": "general"})")), Json(nullptr));
  EXPECT_EQ(seen.section, "general");
  EXPECT_EQ(rejection(call(table, "setting_open", R"({"section": 3})")),
            "invalid args `section` for command `setting_open`: invalid type: integer `3`, expected a string");
  // Four calls were made, but the one with a number as section was rejected before its handler.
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
  // The is_logged_in calls with bytes, an object and an array; the language call does not count
  // itself.
  EXPECT_EQ(seen.calls, 3);
}

TEST_F(FilledTable, UnfilledListsTheEmptySlots) {
  const auto empty = table.unfilled();
  // The 5 is the number of slots the fixture's constructor fills and has to change with it.
  EXPECT_EQ(empty.size(), zarevo::command_count - 5);
  for (const auto* filled :
       {"website_translation_create", "setting_open", "open_system_settings", "is_logged_in", "get_app_i18n_code"}) {
    EXPECT_EQ(std::count(empty.begin(), empty.end(), filled), 0) << filled;
  }
  EXPECT_EQ(std::count(empty.begin(), empty.end(), "terminate"), 1);
  // Spells the message out, whereas the tests over all commands compare with not_available() and
  // would follow a change in its wording.
  EXPECT_EQ(rejection(call(table, "terminate", "{}")), "Command terminate is not available in this build");
}

}  // namespace
