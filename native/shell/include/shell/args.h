#pragma once

// Readers that turn the JSON arguments of a command call, or a payload's JSON text, into typed
// values, and the texts with which a call is rejected when they cannot. Pages receive these
// texts as they are, so their wording is part of the command interface and is built here,
// never taken from the JSON library's exceptions.
//
// A record is a table of fields (name, member, reader); one walker reads every record from an
// object keyed by field name or from an array of its fields in order. The caller's tables hold
// the names: nothing here knows what a record means.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "shell/invoke.h"
#include "shell/json.h"

namespace shell {

// Set when a value could not be read: the message that says why.
using Fault = std::optional<std::string>;

// Stores what it read in `out`; after a fault `out` holds nothing meaningful.
template <class T>
using Reader = Fault (*)(const Json& value, T& out);

// ---- Message texts

// What was found: "null", "boolean `true`", "integer `5`", "floating point `12.5`",
// "string \"...\"", "sequence" or "map".
std::string describe(const Json& value);
// The shortest digits that read back as the same double: plain with at least one decimal for
// exponents -5 to 15 (2.0, 0.001), else scientific with a signed exponent (1e+16, 2.5e-7).
std::string float_text(double value);
// The text between double quotation marks, escaped for a message.
std::string quote(std::string_view text);

std::string invalid_type(const Json& found, std::string_view expected);
std::string invalid_value(const Json& found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view field);
std::string duplicate_field(std::string_view field);
std::string unknown_variant(std::string_view variant, std::span<const std::string_view> expected);

// "struct X" and "struct X with N elements" ("1 element"): how a record is named in messages.
std::string record_expected(std::string_view record);
std::string record_sequence(std::string_view record, std::size_t fields);

// Parses JSON text; the fault says where it stops being JSON.
Fault parse_text(std::string_view text, Json& out);

// ---- Primitive readers

Fault read_string(const Json& value, std::string& out);  // "a string"
Fault read_bool(const Json& value, bool& out);           // "a boolean"; true or false only
Fault read_f64(const Json& value, double& out);          // "f64"; any number
Fault read_f32(const Json& value, float& out);           // "f32"; any number, rounded
Fault read_i32(const Json& value, std::int32_t& out);    // "i32"; integers only
Fault read_u32(const Json& value, std::uint32_t& out);   // "u32"; integers only

namespace detail {
Fault expect_array(const Json& value, std::string_view expected);
Fault expect_object(const Json& value, std::string_view expected);
}  // namespace detail

// A JSON array whose every element `element` reads ("a sequence").
template <class T, Reader<T> element>
Fault read_sequence(const Json& value, std::vector<T>& out) {
  if (auto fault = detail::expect_array(value, "a sequence")) return fault;
  out.clear();
  out.reserve(value.size());
  for (const Json& item : value) {
    if (auto fault = element(item, out.emplace_back())) return fault;
  }
  return {};
}

// A JSON object whose every member value `element` reads ("a map").
template <class T, Reader<T> element>
Fault read_map(const Json& value, std::map<std::string, T>& out) {
  if (auto fault = detail::expect_object(value, "a map")) return fault;
  out.clear();
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (auto fault = element(it.value(), out[it.key()])) return fault;
  }
  return {};
}

// A JSON string whose content is JSON text, read with `read` once parsed ("a string" when
// the value is not a string).
template <class T, Reader<T> read>
Fault read_json_text(const Json& value, T& out) {
  if (!value.is_string()) return invalid_type(value, "a string");
  Json parsed;
  if (auto fault = parse_text(value.get_ref<const std::string&>(), parsed)) return fault;
  return read(parsed, out);
}

// A variant without data, given as its name in a string or as an object with exactly one
// member, the name, whose value is null. `index` is the position of the name in `variants`.
Fault read_unit_variant(const Json& value, std::span<const std::string_view> variants, std::size_t& index);

// ---- Records

// One field of a record: its name (the key of the object form and the name in messages), the
// member it fills, its reader, and optionally a second key that names it too.
template <class R, class T>
struct Field {
  std::string_view name;
  T R::*member;
  Reader<T> read;
  std::string_view alias;

  constexpr bool named(std::string_view key) const { return key == name || (!alias.empty() && key == alias); }
};

template <class R, class T>
constexpr Field<R, T> field(std::string_view name, T R::*member, Reader<T> read, std::string_view alias = {}) {
  return {name, member, read, alias};
}

// A record read from an object keyed by field name, or from an array of its fields in order.
template <class R, class... F>
struct Record {
  using Type = R;
  std::string_view name;
  std::tuple<F...> fields;
};

template <class R, class... T>
constexpr Record<R, Field<R, T>...> record(std::string_view name, Field<R, T>... fields) {
  return {name, {fields...}};
}

namespace detail {

// One member of an object read from text: text order, a key that stands twice kept twice.
struct TextMember {
  std::string name;
  Json json;
  const std::string& key() const { return name; }
  const Json& value() const { return json; }
};

// A JSON text whose outermost value is an object comes out as its members; any other as `root`.
struct TextValue {
  bool object = false;
  std::vector<TextMember> members;
  Json root;
};

Fault parse_members(std::string_view text, TextValue& out);

template <class R, class... F>
Fault read_record_array(const Record<R, F...>& rec, const Json& value, R& out) {
  constexpr std::size_t count = sizeof...(F);
  Fault fault;
  std::size_t i = 0;
  // Each element is read before the next one is looked for, so a bad element is reported
  // before an array that is too short.
  auto step = [&](const auto& f) {
    if (i == value.size()) {
      fault = invalid_length(i, record_sequence(rec.name, count));
      return false;
    }
    fault = f.read(value[i], out.*(f.member));
    ++i;
    return !fault;
  };
  std::apply([&](const auto&... f) { (step(f) && ...); }, rec.fields);
  if (fault) return fault;
  // Elements past the last field are never examined.
  if (value.size() > count) return invalid_length(value.size(), "fewer elements in array");
  return {};
}

// Visits the members in the order given (a parsed object's key order, or text order) and reads
// each that names a field at once; a field named twice is a fault there, members that name no
// field are skipped unread, and a field never named is missing only once every member read.
template <class R, class... F, class Members>
Fault read_record_members(const Record<R, F...>& rec, const Members& members, R& out) {
  std::array<bool, sizeof...(F)> seen{};
  for (const auto& member : members) {
    const auto& key = member.key();
    Fault fault;
    std::size_t i = 0;
    auto visit = [&](const auto& f) {
      const std::size_t index = i++;
      if (!f.named(key)) return false;
      if (seen[index]) {
        fault = duplicate_field(f.name);
      } else {
        seen[index] = true;
        fault = f.read(member.value(), out.*(f.member));
      }
      return true;
    };
    std::apply([&](const auto&... f) { (visit(f) || ...); }, rec.fields);
    if (fault) return fault;
  }
  Fault missing;
  std::size_t i = 0;
  auto check = [&](const auto& f) {
    if (!seen[i++]) missing = missing_field(f.name);
    return !missing;
  };
  std::apply([&](const auto&... f) { (check(f) && ...); }, rec.fields);
  return missing;
}

}  // namespace detail

template <class R, class... F>
Fault read_record(const Record<R, F...>& rec, const Json& value, R& out) {
  if (value.is_array()) return detail::read_record_array(rec, value, out);
  if (value.is_object()) return detail::read_record_members(rec, value.items(), out);
  return invalid_type(value, record_expected(rec.name));
}

// A record from the JSON text of a payload: the members of its object form are visited in the
// order they stand in the text, so a field that stands twice is "duplicate field". Values
// inside the fields are read as parsed.
template <class R, class... F>
Fault read_record_text(const Record<R, F...>& rec, std::string_view text, R& out) {
  detail::TextValue parsed;
  if (auto fault = detail::parse_members(text, parsed)) return fault;
  if (parsed.object) return detail::read_record_members(rec, parsed.members, out);
  return read_record(rec, parsed.root, out);
}

// The reader of a record table, to use where a Reader is wanted: a field holding a record, the
// elements of a list of records.
template <const auto& rec>
Fault record_reader(const Json& value, typename std::remove_cvref_t<decltype(rec)>::Type& out) {
  return read_record(rec, value, out);
}

// ---- Arguments of a command call

// One argument of a command: its key in the call's JSON object, the member of the command's
// argument struct it fills, and its reader.
template <class A, class T>
struct Arg {
  std::string_view key;
  T A::*member;
  Reader<T> read;
};

// An argument that may be left out or given as null.
template <class A, class T>
struct OptionalArg {
  std::string_view key;
  std::optional<T> A::*member;
  Reader<T> read;
};

template <class A, class T>
constexpr Arg<A, T> arg(std::string_view key, T A::*member, Reader<T> read) {
  return {key, member, read};
}

template <class A, class T>
constexpr OptionalArg<A, T> optional_arg(std::string_view key, std::optional<T> A::*member, Reader<T> read) {
  return {key, member, read};
}

// "invalid args `{key}` for command `{command}`: {reason}"
std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason);

namespace detail {
// The value of `key` in the call's body (nullptr when absent), or the whole rejection text
// when the body is raw bytes.
Fault find_arg(const Payload& payload, std::string_view command, std::string_view key, const Json*& value);
std::string missing_key(std::string_view command, std::string_view key);

template <class A, class T>
Fault read_one(const Arg<A, T>& a, const Payload& payload, std::string_view command, A& out) {
  const Json* value = nullptr;
  if (auto fault = find_arg(payload, command, a.key, value)) return fault;
  if (value == nullptr) return invalid_args(a.key, command, missing_key(command, a.key));
  if (auto fault = a.read(*value, out.*(a.member))) return invalid_args(a.key, command, *fault);
  return {};
}

template <class A, class T>
Fault read_one(const OptionalArg<A, T>& a, const Payload& payload, std::string_view command, A& out) {
  const Json* value = nullptr;
  if (auto fault = find_arg(payload, command, a.key, value)) return fault;
  auto& slot = out.*(a.member);
  if (value == nullptr || value->is_null()) {
    slot.reset();
    return {};
  }
  if (auto fault = a.read(*value, slot.emplace())) {
    slot.reset();
    return invalid_args(a.key, command, *fault);
  }
  return {};
}
}  // namespace detail

// Reads the arguments in the order given; the first one that fails gives the rejection text
// and the rest are not read. With no arguments the body is not looked at at all.
template <class A, class... F>
Fault read_args(const Payload& payload, std::string_view command, const std::tuple<F...>& args, A& out) {
  Fault fault;
  std::apply(
      [&](const auto&... a) {
        static_cast<void>(((fault = detail::read_one(a, payload, command, out), !fault) && ...));
      },
      args);
  return fault;
}

}  // namespace shell
