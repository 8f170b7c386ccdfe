// The record reader: object and array forms, and the order in which faults are found.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/args.h"

namespace {

using shell::Json;

// Checks how records are read from parsed JSON, in object and in array form, and which fault is
// reported when a value has several. Tables built with shell::record tie field names to members
// and readers, and the Outer and Shelf tables reuse the Sample table for their nested records.
// Members of a parsed object are visited in sorted key order, and missing fields are reported only
// after the members present have been read. In the case tables an empty fault means success, and
// the value is then checked too.
struct Sample {
  std::string name;
  std::int32_t count = 0;
  std::vector<std::string> tags;
  // Lets the tests compare whole records, and also vectors of them in the Shelf test.
  bool operator==(const Sample&) const = default;
};

// The order of fields gives the positions in the array form and decides which missing field is
// named first: {} lacks all three and reports `name`. Being constexpr, the table can also be a
// template argument, as shelf_record needs.
constexpr auto sample_record =
    shell::record("Sample", shell::field("name", &Sample::name, shell::read_string),
                  shell::field("count", &Sample::count, shell::read_i32),
                  shell::field("tags", &Sample::tags, shell::read_sequence<std::string, shell::read_string>));

// Gives the table the shape of a reader function, so that outer_record can use it for a nested
// field.
shell::Fault read_sample(const Json& value, Sample& out) {
  return shell::read_record(sample_record, value, out);
}

struct Case {
  const char* name;
  // A std::string and not a pointer, because some cases are joined at run time with the output of
  // deep_array.
  std::string json;
  std::optional<std::string> fault;  // none: reads as `good`
};

const Sample good{"a", 1, {"x"}};

// Nested deeply enough to overflow the stack of any reader that walked it recursively.
std::string deep_array(int depth) {
  // The brackets balance, so the result is valid JSON: a depth of 2 gives [[]].
  return std::string(depth, '[') + std::string(depth, ']');
}

// In array form the elements are read before a short length is noticed, so [5] fails on the 5 and
// not on its length of 1. Elements after the last field are only counted: ["a", 1, ["x"], 4]
// reports length 4, with no complaint about the extra value.
TEST(ArgsRecord, ReadsBothFormsAndReportsFaultsInOrder) {
  // Keys sort as count, name, tags. With {"name": 5, "count": "x"} the fault is therefore the one
  // for `count`, although `name` comes first both in the text and in the table.
  const Case cases[] = {
      {"object", R"({"name": "a", "count": 1, "tags": ["x"]})", {}},
      {"array", R"(["a", 1, ["x"]])", {}},
      {"extra members skipped unread, whatever their kind",
       R"({"name": "a", "count": 1, "tags": ["x"], "zz": null, "Count": "bad"})",
       {}},
      {"extra member nested deep", R"({"name": "a", "count": 1, "tags": ["x"], "z": )" + deep_array(100000) + "}", {}},
      {"null", "null", "invalid type: null, expected struct Sample"},
      {"string", R"("a")", "invalid type: string \"a\", expected struct Sample"},
      {"float", "12.5", "invalid type: floating point `12.5`, expected struct Sample"},
      {"bool", "false", "invalid type: boolean `false`, expected struct Sample"},
      {"empty array", "[]", "invalid length 0, expected struct Sample with 3 elements"},
      {"array of one", R"(["a"])", "invalid length 1, expected struct Sample with 3 elements"},
      {"array of two", R"(["a", 1])", "invalid length 2, expected struct Sample with 3 elements"},
      {"bad element before short array", R"([5])", "invalid type: integer `5`, expected a string"},
      {"bad second element", R"(["a", 1.5, []])", "invalid type: floating point `1.5`, expected i32"},
      {"array too long", R"(["a", 1, ["x"], 4])", "invalid length 4, expected fewer elements in array"},
      {"elements past the last field never read", R"(["a", 1, ["x"], )" + deep_array(100000) + ", 7]",
       "invalid length 5, expected fewer elements in array"},
      {"missing first field", R"({"count": 1, "tags": []})", "missing field `name`"},
      {"missing middle field", R"({"name": "a", "tags": []})", "missing field `count`"},
      {"missing fields: first in field order", "{}", "missing field `name`"},
      {"key case matters", R"({"Name": "a", "count": 1, "tags": []})", "missing field `name`"},
      {"bad member before missing field", R"({"tags": 5})", "invalid type: integer `5`, expected a sequence"},
      {"first bad member in key order", R"({"name": 5, "count": "x", "tags": []})",
       "invalid type: string \"x\", expected i32"},
      {"nested element fault passed on", R"({"name": "a", "count": 1, "tags": ["x", null]})",
       "invalid type: null, expected a string"},
      {"out-of-range member", R"({"name": "a", "count": 2147483648, "tags": []})",
       "invalid value: integer `2147483648`, expected i32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sample out;
    const shell::Fault fault = read_sample(Json::parse(c.json), out);
    EXPECT_EQ(fault, c.fault);
    if (!c.fault) {
      EXPECT_EQ(out, good);
    }
  }
}

// A record within a record, used to see what becomes of a fault found at the inner level.
struct Outer {
  Sample inner;
  std::string id;
};

constexpr auto outer_record = shell::record("Outer", shell::field("inner", &Outer::inner, read_sample),
                                            shell::field("id", &Outer::id, shell::read_string));

TEST(ArgsRecord, NestedRecordFaultIsPassedOnUnchanged) {
  Outer out;
  // The inner object lacks both `count` and `tags`, and the first in Sample's field order is
  // named. Nothing in the message points to `inner` or Outer.
  EXPECT_EQ(shell::read_record(outer_record, Json::parse(R"({"id": "o", "inner": {"name": "a"}})"), out),
            std::optional<std::string>("missing field `count`"));
  // Both levels are arrays here. The outer one has its two elements, so the length of 0 belongs to
  // the inner record, as the name Sample in the text shows.
  EXPECT_EQ(shell::read_record(outer_record, Json::parse(R"([[], "o"])"), out),
            std::optional<std::string>("invalid length 0, expected struct Sample with 3 elements"));
  // The two forms may be mixed from level to level: an object whose `inner` member is an array.
  EXPECT_EQ(shell::read_record(outer_record, Json::parse(R"({"id": "o", "inner": ["b", 2, []]})"), out), std::nullopt);
  EXPECT_EQ(out.inner, (Sample{"b", 2, {}}));
  EXPECT_EQ(out.id, "o");
}

// With a single field, the length message has to use the singular, `1 element`.
struct Flag {
  bool on = false;
};

// The field's name is what messages say; the alias is only another key for it.
constexpr auto flag_record = shell::record("Flag", shell::field("is_on", &Flag::on, shell::read_bool, "isOn"));

// Both keys in one object are a duplicate even when their values agree, and the message says
// `is_on` whichever key was used. The alias is matched exactly too: `ison` is skipped as an
// unknown key, which leaves the field missing.
TEST(ArgsRecord, AliasIsASecondKeyOfTheSameField) {
  const Case cases[] = {
      {"name", R"({"is_on": true})", {}},
      {"alias", R"({"isOn": true, "other": 1})", {}},
      {"one-element array", "[true]", {}},
      {"both keys", R"({"isOn": true, "is_on": true})", "duplicate field `is_on`"},
      // "isOn" sorts first, so its bad value is met before the second key.
      {"bad alias value before the duplicate", R"({"isOn": 1, "is_on": true})",
       "invalid type: integer `1`, expected a boolean"},
      {"neither", R"({"ison": true})", "missing field `is_on`"},
      {"empty array", "[]", "invalid length 0, expected struct Flag with 1 element"},
      {"two elements", "[true, false]", "invalid length 2, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Flag out;
    EXPECT_EQ(shell::read_record(flag_record, Json::parse(c.json), out), c.fault);
    if (!c.fault) {
      EXPECT_TRUE(out.on);
    }
  }
}

// Uses one record table in two places, for the elements of a list and for a single field.
struct Shelf {
  std::vector<Sample> samples;
  Sample first;
};

// shell::record_reader makes a reader straight from a table given as a template argument, so no
// wrapper function such as read_sample is needed.
constexpr auto shelf_record = shell::record(
    "Shelf",
    shell::field("samples", &Shelf::samples, shell::read_sequence<Sample, shell::record_reader<sample_record>>),
    shell::field("first", &Shelf::first, shell::record_reader<sample_record>));

TEST(ArgsRecord, ListsOfRecordsAndRecordFieldsFromTheTable) {
  Shelf out;
  // Elements of one list need not share a form: the first is an array, the second an object, and
  // both must equal `good`.
  ASSERT_EQ(
      shell::read_record(shelf_record, Json::parse(R"({"first": ["b", 2, []], "samples": [["a", 1, ["x"]], {"name": "a",
                                   "count": 1, "tags": ["x"]}]})"),
                         out),
      std::nullopt);
  EXPECT_EQ(out.samples, (std::vector<Sample>{good, good}));
  EXPECT_EQ(out.first, (Sample{"b", 2, {}}));
  // "first" sorts before "samples": its fault is the one reported.
  EXPECT_EQ(shell::read_record(shelf_record, Json::parse(R"({"samples": [{"name": "a"}], "first": 5})"), out),
            std::optional<std::string>("invalid type: integer `5`, expected struct Sample"));
  // The key `first` is missing as well, but the list is read before missing fields are looked for.
  // The second element lacks `count`, so the inner fault is the one returned.
  EXPECT_EQ(shell::read_record(shelf_record, Json::parse(R"({"samples": [["a", 1, []], {"name": "a"}]})"), out),
            std::optional<std::string>("missing field `count`"));
}

}  // namespace
