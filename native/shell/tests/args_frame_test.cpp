// Reading a command's arguments from the call's body, and the rejection texts that frame
// the readers' messages.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

#include "shell/args.h"

namespace {

using shell::Json;

// Checks how a command's arguments are taken from a call's body by key, and the exact wording of
// each rejection. The `args` table ties each key to a member of the struct and to a reader, and
// both `read` helpers pass that table to shell::read_args under the command name `open_it`. A
// result of std::nullopt means success; anything else is the full message. The last tests go
// beyond ordinary objects to bytes bodies, an empty table and very deep nesting.
struct Args {
  std::string url;
  bool flag = false;
  // Optional because its table entry is an optional_arg: a missing or null key has to end as
  // std::nullopt here, which an empty string could not express.
  std::optional<std::string> section;
};

// The order of entries is the order of reading, so it decides which fault is reported: {"url": 1,
// "flag": 1} is rejected for `url` and says nothing of `flag`.
constexpr auto args = std::tuple{
    shell::arg("url", &Args::url, shell::read_string),
    shell::arg("flag", &Args::flag, shell::read_bool),
    shell::optional_arg("section", &Args::section, shell::read_string),
};

shell::Fault read(const shell::Payload& payload, Args& out) {
  return shell::read_args(payload, "open_it", args, out);
}

shell::Fault read(const char* json, Args& out) {
  return read(shell::Payload{Json::parse(json)}, out);
}

TEST(ArgsFrame, ReadsEveryArgumentByKey) {
  Args out;
  ASSERT_EQ(read(R"({"flag": true, "url": "https://a", "section": "b", "other": [1]})", out), std::nullopt);
  EXPECT_EQ(out.url, "https://a");
  EXPECT_TRUE(out.flag);
  EXPECT_EQ(out.section, "b");
}

TEST(ArgsFrame, OptionalArgumentMissingOrNullGivesNone) {
  Args out;
  // The old value shows that reading clears the member. A fresh Args already holds std::nullopt,
  // which would hide a reader that skipped the missing key.
  out.section = "stale";
  ASSERT_EQ(read(R"({"url": "u", "flag": false})", out), std::nullopt);
  EXPECT_EQ(out.section, std::nullopt);
  out.section = "stale";
  ASSERT_EQ(read(R"({"url": "u", "flag": false, "section": null})", out), std::nullopt);
  EXPECT_EQ(out.section, std::nullopt);
}

TEST(ArgsFrame, RejectionTexts) {
  const struct {
    const char* name;
    const char* json;
    const char* rejection;
  } cases[] = {
      {"missing key", R"({"flag": true})",
       "invalid args `url` for command `open_it`: command open_it missing required key url"},
      {"null for a required argument", R"({"url": null, "flag": true})",
       "invalid args `url` for command `open_it`: invalid type: null, expected a string"},
      {"keys are exact", R"({"URL": "u", "flag": true})",
       "invalid args `url` for command `open_it`: command open_it missing required key url"},
      {"body that is not an object holds no keys", R"(["u", true])",
       "invalid args `url` for command `open_it`: command open_it missing required key url"},
      {"null body", "null", "invalid args `url` for command `open_it`: command open_it missing required key url"},
      {"first argument in reading order wins", R"({"url": 1, "flag": 1})",
       "invalid args `url` for command `open_it`: invalid type: integer `1`, expected a string"},
      {"later argument", R"({"url": "u", "flag": 1})",
       "invalid args `flag` for command `open_it`: invalid type: integer `1`, expected a boolean"},
      {"later missing after earlier bad", R"({"url": 1})",
       "invalid args `url` for command `open_it`: invalid type: integer `1`, expected a string"},
      {"optional of the wrong kind", R"({"url": "u", "flag": true, "section": 5})",
       "invalid args `section` for command `open_it`: invalid type: integer `5`, expected a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Args out;
    // The whole string is compared, so each case pins both the frame that names argument and
    // command and the reader's own message after the colon.
    EXPECT_EQ(read(c.json, out), std::optional<std::string>(c.rejection));
  }
}

TEST(ArgsFrame, BytesBodyRejectsTheFirstArgument) {
  Args out;
  // The bytes spell {}, yet they are not tried as JSON. The fault is about the kind of payload and
  // names the first key of the table.
  EXPECT_EQ(read(shell::Payload{shell::Bytes{'{', '}'}}, out),
            std::optional<std::string>("invalid args `url` for command `open_it`: command open_it "
                                       "expected a value for key url but the IPC call used a bytes "
                                       "payload"));

  // An optional argument needs a JSON body just as much.
  struct OnlyOptional {
    std::optional<std::string> section;
  } only;
  const auto optional_only = std::tuple{shell::optional_arg("section", &OnlyOptional::section, shell::read_string)};
  // Zero bytes still count as a bytes payload, not as a body without the key, so the optional
  // argument does not fall back to std::nullopt.
  EXPECT_EQ(shell::read_args(shell::Payload{shell::Bytes{}}, "setting", optional_only, only),
            std::optional<std::string>("invalid args `section` for command `setting`: command "
                                       "setting expected a value for key section but the IPC call "
                                       "used a bytes payload"));
}

TEST(ArgsFrame, NoArgumentsIgnoreTheBody) {
  struct None {
  } none;
  const std::tuple<> nothing;
  // With an empty table no key is looked up, so neither a bytes body nor an array can cause a
  // fault.
  EXPECT_EQ(shell::read_args(shell::Payload{shell::Bytes{1, 2, 3}}, "ping", nothing, none), std::nullopt);
  EXPECT_EQ(shell::read_args(shell::Payload{Json::parse("[1, {}]")}, "ping", nothing, none), std::nullopt);
}

TEST(ArgsFrame, DeeplyNestedValuesDoNotBreakReading) {
  // 200000 levels of nesting, enough to threaten the stack of code that recurses once per level.
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  Args out;
  // The message needs only the outermost kind, `sequence`; nothing inside the value shows in it.
  EXPECT_EQ(read(("{\"url\": " + deep + ", \"flag\": true}").c_str(), out),
            std::optional<std::string>(
                "invalid args `url` for command `open_it`: invalid type: sequence, expected a string"));
  // Here the deep value sits under a key that the table does not list, so it must not affect the
  // result.
  EXPECT_EQ(read(("{\"url\": \"u\", \"flag\": true, \"junk\": " + deep + "}").c_str(), out), std::nullopt);
}

}  // namespace
