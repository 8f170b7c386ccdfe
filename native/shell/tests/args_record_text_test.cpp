// Records read from JSON text (a payload as it was sent) and values that carry JSON text.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/args.h"

namespace {

using shell::Json;

// Checks the readers that start from JSON text, where the order of members and repeated keys still
// count as they were written. Offset records go through shell::read_record_text, which reports the
// first fault met in the text. The parsing steps are then compared with Json::parse, and the last
// test reads a string whose content is itself JSON. Malformed text comes back as a fault with a
// byte position, in the same way as the other faults.
struct Offset {
  float left = 0;
  float top = 0;
  // Exact comparison of floats holds here because 1.5 and -2 both have exact binary forms.
  bool operator==(const Offset&) const = default;
};

// The table's order applies to the array form, where [1.5, -2] is left and then top. In an object
// the order of the text decides instead.
constexpr auto offset_record = shell::record("Offset", shell::field("left", &Offset::left, shell::read_f32),
                                             shell::field("top", &Offset::top, shell::read_f32));

std::string deep_array(int depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

struct Case {
  const char* name;
  std::string text;
  std::optional<std::string> fault;  // none: reads as {1.5, -2}
};

// A repeated field is noticed at its key, before the second value is read: {"left": 1, "left":
// "a"} is a duplicate, while {"left": "a", "left": 2} already fails on the first value. Keys that
// the table does not list may repeat freely.
TEST(ArgsRecordText, MembersAreVisitedInTextOrder) {
  // Byte positions count from 1. The text cut short is 11 bytes long and fails at 12, just past
  // its end; by the same rule the empty text fails at 1. The stray x after the closing brace is
  // itself byte 26.
  const Case cases[] = {
      {"object", R"({"left": 1.5, "top": -2})", {}},
      {"other order", R"({"top": -2, "left": 1.5})", {}},
      {"array", "[1.5, -2]", {}},
      {"unknown keys skipped, even twice", R"({"z": 1, "left": 1.5, "z": "x", "top": -2})", {}},
      {"deep unknown value", R"({"z": )" + deep_array(100000) + R"(, "left": 1.5, "top": -2})", {}},
      // A parsed object would visit "left" first; the text puts "top" first.
      {"first bad member in text order", R"({"top": "a", "left": true})", "invalid type: string \"a\", expected f32"},
      {"field that stands twice", R"({"left": 1, "top": 2, "left": 3})", "duplicate field `left`"},
      {"bad value met before the repeat", R"({"left": "a", "left": 2})", "invalid type: string \"a\", expected f32"},
      {"repeat met before a bad value", R"({"left": 1, "left": "a"})", "duplicate field `left`"},
      {"missing field after every member", R"({"left": 1})", "missing field `top`"},
      {"key case matters", R"({"Left": 1, "top": 2})", "missing field `left`"},
      {"short array", "[1]", "invalid length 1, expected struct Offset with 2 elements"},
      {"long array", "[1, 2, 3]", "invalid length 3, expected fewer elements in array"},
      {"number", "5", "invalid type: integer `5`, expected struct Offset"},
      {"null", "null", "invalid type: null, expected struct Offset"},
      {"string", R"("up")", "invalid type: string \"up\", expected struct Offset"},
      {"cut short", R"({"left": 1,)", "invalid JSON text at byte 12"},
      {"trailing text", R"({"left": 1.5, "top": -2} x)", "invalid JSON text at byte 26"},
      {"empty", "", "invalid JSON text at byte 1"},
      {"bad UTF-8 in a key", "{\"l\xFF\": 1}", "invalid JSON text at byte 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Offset out;
    EXPECT_EQ(shell::read_record_text(offset_record, c.text, out), c.fault);
    if (!c.fault) {
      EXPECT_EQ(out, (Offset{1.5f, -2.0f}));
    }
  }
}

// Covers nested and empty containers, a bare string and the integers at both ends of the 64-bit
// range, since each must give the same value as Json::parse.
TEST(ArgsRecordText, NestedValuesAreBuiltAsTheParserWould) {
  const std::string texts[] = {
      R"({"a": [1, {"b": [true, null, "x"], "c": {}}, []], "d": -5, "e": 1.25, "f": {"g": {"h": [[]]}}})",
      R"([{"a": 1}, [2, [3]], "s", 18446744073709551615, -9223372036854775808])",
      R"("just a string")",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    Json parsed;
    ASSERT_EQ(shell::parse_text(text, parsed), std::nullopt);
    EXPECT_EQ(parsed, Json::parse(text));
  }
  shell::detail::TextValue value;
  // Only the outermost object is split into members: a, d, e and f make four, while keys such as b
  // and g stay inside their values.
  ASSERT_EQ(shell::detail::parse_members(texts[0], value), std::nullopt);
  ASSERT_TRUE(value.object);
  ASSERT_EQ(value.members.size(), 4u);
  const Json whole = Json::parse(texts[0]);
  for (const auto& member : value.members) {
    SCOPED_TRACE(member.key());
    // Compared by key and not by position, because the parsed object holds its keys sorted and not
    // in text order.
    EXPECT_EQ(member.value(), whole.at(member.key()));
  }
}

struct Sample {
  std::string id;
  std::string label;
  bool operator==(const Sample&) const = default;
};

constexpr auto sample_record = shell::record("Sample", shell::field("id", &Sample::id, shell::read_string),
                                             shell::field("label", &Sample::label, shell::read_string));

constexpr auto read_samples = shell::read_sequence<Sample, shell::record_reader<sample_record>>;
// Adds the outer layer: take a string, parse its content, then hand the result to read_samples.
// Each layer can fail with its own message.
constexpr auto read_samples_text = shell::read_json_text<std::vector<Sample>, read_samples>;

// An array in place of the string fails before any text is parsed, "en, ko" fails in the parser at
// byte 1, and valid JSON of the wrong shape fails in the list or record reader.
TEST(ArgsRecordText, StringCarryingJsonText) {
  using List = std::vector<Sample>;
  const struct {
    const char* name;
    // The reader's input as it is, not text for the test to parse: a literal here becomes a JSON
    // string that carries the text.
    Json value;
    // List{} expects an empty list, whereas {} leaves the optional empty and belongs to a case
    // that must fail.
    std::optional<List> list;
    const char* fault;
  } cases[] = {
      {"list of records", R"([{"id": "en", "label": "English"}, ["ko", "Korean"]])",
       List{{"en", "English"}, {"ko", "Korean"}}, nullptr},
      {"empty list", "[]", List{}, nullptr},
      {"not a string", Json::array(), {}, "invalid type: sequence, expected a string"},
      {"not JSON", "en, ko", {}, "invalid JSON text at byte 1"},
      {"empty text", "", {}, "invalid JSON text at byte 1"},
      {"not a list", R"({"id": "en"})", {}, "invalid type: map, expected a sequence"},
      {"element fault", R"([{"id": "en", "label": 1}])", {}, "invalid type: integer `1`, expected a string"},
      {"element missing a field", R"([{"label": "English"}])", {}, "missing field `id`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    List out;
    const shell::Fault fault = read_samples_text(c.value, out);
    if (c.fault != nullptr) {
      EXPECT_EQ(fault, std::optional<std::string>(c.fault));
    } else {
      ASSERT_EQ(fault, std::nullopt);
      EXPECT_EQ(out, *c.list);
    }
  }
}

}  // namespace
