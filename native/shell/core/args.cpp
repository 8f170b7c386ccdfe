#include "shell/args.h"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace shell {

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// Calls `emit(code point, its bytes)` for each character of `text`. Our JSON values hold
// valid UTF-8 when they come from the parser, but a value built in code may not: each byte
// that starts no valid character comes out as U+FFFD, so the messages stay valid UTF-8.
template <class Emit>
void for_each_char(std::string_view text, Emit emit) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {  // GLib's decoder refuses NUL, which is a valid character here
      emit(gunichar{lead}, text.substr(i, 1));
      ++i;
      continue;
    }
    const gunichar c = g_utf8_get_char_validated(text.data() + i, static_cast<gssize>(text.size() - i));
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      emit(gunichar{0xFFFD}, replacement_character);
      ++i;
      continue;
    }
    const auto length = static_cast<std::size_t>(g_unichar_to_utf8(c, nullptr));
    emit(c, text.substr(i, length));
    i += length;
  }
}

std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_char(text, [&](gunichar, std::string_view bytes) { out += bytes; });
  return out;
}

// Grapheme_Extend is the nonspacing and enclosing marks plus Other_Grapheme_Extend; GLib has
// the categories but not the property, so the short list of the latter is kept here.
constexpr std::pair<gunichar, gunichar> other_grapheme_extend[] = {
    {0x09BE, 0x09BE},   {0x09D7, 0x09D7},   {0x0B3E, 0x0B3E},   {0x0B57, 0x0B57},   {0x0BBE, 0x0BBE},
    {0x0BD7, 0x0BD7},   {0x0CC2, 0x0CC2},   {0x0CD5, 0x0CD6},   {0x0D3E, 0x0D3E},   {0x0D57, 0x0D57},
    {0x0DCF, 0x0DCF},   {0x0DDF, 0x0DDF},   {0x1B35, 0x1B35},   {0x200C, 0x200C},   {0x302E, 0x302F},
    {0xFF9E, 0xFF9F},   {0x1133E, 0x1133E}, {0x11357, 0x11357}, {0x114B0, 0x114B0}, {0x114BD, 0x114BD},
    {0x115AF, 0x115AF}, {0x11930, 0x11930}, {0x1D165, 0x1D165}, {0x1D16E, 0x1D172}, {0xE0020, 0xE007F},
};

bool is_grapheme_extend(gunichar c) {
  const GUnicodeType type = g_unichar_type(c);
  if (type == G_UNICODE_NON_SPACING_MARK || type == G_UNICODE_ENCLOSING_MARK) return true;
  return std::any_of(std::begin(other_grapheme_extend), std::end(other_grapheme_extend),
                     [c](const auto& range) { return c >= range.first && c <= range.second; });
}

// Characters written with a short escape of their own.
constexpr std::pair<gunichar, std::string_view> short_escapes[] = {
    {'"', "\\\""}, {'\\', "\\\\"}, {0, "\\0"}, {'\t', "\\t"}, {'\n', "\\n"}, {'\r', "\\r"},
};

void append_escaped(std::string& out, gunichar c, std::string_view bytes) {
  for (const auto& [character, escape] : short_escapes) {
    if (c == character) {
      out += escape;
      return;
    }
  }
  if (g_unichar_isprint(c) && !is_grapheme_extend(c)) {
    out += bytes;
    return;
  }
  char hex[8];
  const auto end = std::to_chars(std::begin(hex), std::end(hex), c, 16).ptr;
  out += "\\u{";
  out.append(hex, end);
  out += '}';
}

std::string ticked(std::string_view text) {
  std::string out = "`";
  out += text;
  out += '`';
  return out;
}

}  // namespace

std::string quote(std::string_view text) {
  std::string out = "\"";
  for_each_char(text, [&](gunichar c, std::string_view bytes) { append_escaped(out, c, bytes); });
  out += '"';
  return out;
}

std::string float_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // The shortest round trip in scientific form, "-d.ddde-XX", taken apart into its digits and
  // the exponent of the first one.
  char text[64];
  const auto end = std::to_chars(std::begin(text), std::end(text), value, std::chars_format::scientific).ptr;
  std::string_view sci(text, static_cast<std::size_t>(end - text));
  std::string out;
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  const std::size_t e = sci.find('e');
  std::string digits(1, sci[0]);
  if (e > 1) digits += sci.substr(2, e - 2);
  std::string_view exponent_text = sci.substr(e + 1);
  const bool negative_exponent = exponent_text.front() == '-';
  exponent_text.remove_prefix(1);  // the sign; from_chars takes no plus
  int exponent = 0;
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  if (negative_exponent) exponent = -exponent;

  if (exponent < -5 || exponent > 15) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += negative_exponent ? "e-" : "e+";
    out += std::to_string(negative_exponent ? -exponent : exponent);
    return out;
  }
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
    return out;
  }
  const auto whole = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= whole) {
    out += digits;
    out.append(whole - digits.size(), '0');
    out += ".0";
  } else {
    out.append(digits, 0, whole);
    out += '.';
    out.append(digits, whole);
  }
  return out;
}

std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean:
      return "boolean " + ticked(value.get<bool>() ? "true" : "false");
    case Json::value_t::number_integer:
      return "integer " + ticked(std::to_string(value.get<std::int64_t>()));
    case Json::value_t::number_unsigned:
      return "integer " + ticked(std::to_string(value.get<std::uint64_t>()));
    case Json::value_t::number_float:
      return "floating point " + ticked(float_text(value.get<double>()));
    case Json::value_t::string:
      return "string " + quote(value.get_ref<const std::string&>());
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    case Json::value_t::binary:
      return "byte array";
    case Json::value_t::null:
    case Json::value_t::discarded:
      break;
  }
  return "null";
}

std::string invalid_type(const Json& found, std::string_view expected) {
  return "invalid type: " + describe(found) + ", expected " + std::string(expected);
}

std::string invalid_value(const Json& found, std::string_view expected) {
  return "invalid value: " + describe(found) + ", expected " + std::string(expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view field) {
  return "missing field " + ticked(field);
}

std::string duplicate_field(std::string_view field) {
  return "duplicate field " + ticked(field);
}

std::string unknown_variant(std::string_view variant, std::span<const std::string_view> expected) {
  std::string out = "unknown variant " + ticked(valid_utf8(variant)) + ", ";
  if (expected.empty()) return out + "there are no variants";
  if (expected.size() == 1) return out + "expected " + ticked(expected[0]);
  if (expected.size() == 2) {
    return out + "expected " + ticked(expected[0]) + " or " + ticked(expected[1]);
  }
  out += "expected one of ";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (i > 0) out += ", ";
    out += ticked(expected[i]);
  }
  return out;
}

std::string record_expected(std::string_view record) {
  return "struct " + std::string(record);
}

std::string record_sequence(std::string_view record, std::size_t fields) {
  return record_expected(record) + " with " + std::to_string(fields) + (fields == 1 ? " element" : " elements");
}

namespace {

// Builds the value of a JSON text from the parser's events, as the library's own builder does,
// except that the members of an outermost object can be kept apart, in text order and with
// repeated keys, for readers that must see the text as it stands.
class TextBuilder {
public:
  TextBuilder(detail::TextValue& out, bool keep_members) : out_(out), keep_members_(keep_members) {}

  bool null() { return put(nullptr); }
  bool boolean(bool v) { return put(v); }
  bool number_integer(Json::number_integer_t v) { return put(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return put(v); }
  bool number_float(Json::number_float_t v, const Json::string_t&) { return put(v); }
  bool string(Json::string_t& v) { return put(std::move(v)); }
  bool binary(Json::binary_t& v) { return put(Json::binary(std::move(v))); }

  bool start_object(std::size_t) {
    if (keep_members_ && open_.empty() && !in_members_) {
      out_.object = true;
      in_members_ = true;
      return true;
    }
    return open(Json::object());
  }
  bool key(Json::string_t& k) {
    if (open_.empty()) {
      out_.members.push_back({std::move(k), Json()});
      slot_ = &out_.members.back().json;
    } else {
      slot_ = &(*open_.back())[k];
    }
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
    error_at_ = position;
    return false;
  }

  std::size_t error_at() const { return error_at_; }

private:
  // Where the next value goes: the next element of an open array, the member a key named, or
  // the outermost value.
  Json* place() {
    if (!open_.empty() && open_.back()->is_array()) {
      open_.back()->push_back(nullptr);
      return &open_.back()->back();
    }
    if (!open_.empty() || in_members_) return slot_;
    return &out_.root;
  }
  bool put(Json&& v) {
    *place() = std::move(v);
    return true;
  }
  bool open(Json&& container) {
    Json* at = place();
    *at = std::move(container);
    open_.push_back(at);
    return true;
  }
  bool close() {
    if (open_.empty()) {
      in_members_ = false;
    } else {
      open_.pop_back();
    }
    return true;
  }

  detail::TextValue& out_;
  const bool keep_members_;
  bool in_members_ = false;
  // The containers being filled, outermost first. Only the innermost grows, so the pointers to
  // those around it stay valid.
  std::vector<Json*> open_;
  Json* slot_ = nullptr;
  std::size_t error_at_ = 0;
};

Fault parse(std::string_view text, detail::TextValue& out, bool keep_members) {
  out = {};
  TextBuilder builder(out, keep_members);
  if (Json::sax_parse(text, &builder)) return {};
  out = {};
  return "invalid JSON text at byte " + std::to_string(builder.error_at());
}

}  // namespace

Fault parse_text(std::string_view text, Json& out) {
  detail::TextValue parsed;
  auto fault = parse(text, parsed, false);
  out = std::move(parsed.root);
  return fault;
}

namespace detail {

Fault parse_members(std::string_view text, TextValue& out) {
  return parse(text, out, true);
}

}  // namespace detail

Fault read_string(const Json& value, std::string& out) {
  if (!value.is_string()) return invalid_type(value, "a string");
  out = value.get_ref<const std::string&>();
  return {};
}

Fault read_bool(const Json& value, bool& out) {
  if (!value.is_boolean()) return invalid_type(value, "a boolean");
  out = value.get<bool>();
  return {};
}

Fault read_f64(const Json& value, double& out) {
  if (!value.is_number()) return invalid_type(value, "f64");
  out = value.get<double>();
  return {};
}

Fault read_f32(const Json& value, float& out) {
  if (!value.is_number()) return invalid_type(value, "f32");
  const double wide = value.get<double>();
  // Converting a double beyond float's range is undefined; round it to infinity as IEEE does
  // (from half an ulp above the largest float on).
  constexpr double overflow = 0x1.ffffffp127;
  if (std::isfinite(wide) && std::fabs(wide) >= overflow) {
    constexpr float infinity = std::numeric_limits<float>::infinity();
    out = wide > 0 ? infinity : -infinity;
  } else {
    out = static_cast<float>(wide);
  }
  return {};
}

namespace {

// Reads an integer of type T: a number held as a float is of the wrong type, an integer
// outside T's range of the wrong value.
template <class T>
Fault read_integer(const Json& value, T& out, std::string_view expected) {
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
      return invalid_value(value, expected);
    }
    out = static_cast<T>(v);
    return {};
  }
  if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        v > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
      return invalid_value(value, expected);
    }
    out = static_cast<T>(v);
    return {};
  }
  return invalid_type(value, expected);
}

}  // namespace

Fault read_i32(const Json& value, std::int32_t& out) {
  return read_integer(value, out, "i32");
}

Fault read_u32(const Json& value, std::uint32_t& out) {
  return read_integer(value, out, "u32");
}

namespace detail {

Fault expect_array(const Json& value, std::string_view expected) {
  if (value.is_array()) return {};
  return invalid_type(value, expected);
}

Fault expect_object(const Json& value, std::string_view expected) {
  if (value.is_object()) return {};
  return invalid_type(value, expected);
}

}  // namespace detail

Fault read_unit_variant(const Json& value, std::span<const std::string_view> variants, std::size_t& index) {
  auto find = [&](const std::string& name) -> Fault {
    const auto it = std::find(variants.begin(), variants.end(), name);
    if (it == variants.end()) return unknown_variant(name, variants);
    index = static_cast<std::size_t>(it - variants.begin());
    return {};
  };
  if (value.is_string()) return find(value.get_ref<const std::string&>());
  if (value.is_object()) {
    if (value.size() != 1) return invalid_value(value, "map with a single key");
    const auto member = value.begin();
    if (auto fault = find(member.key())) return fault;
    if (!member.value().is_null()) return invalid_type(member.value(), "null");
    return {};
  }
  return invalid_type(value, "string or map");
}

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  return "invalid args " + ticked(key) + " for command " + ticked(command) + ": " + std::string(reason);
}

namespace detail {

std::string missing_key(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

Fault find_arg(const Payload& payload, std::string_view command, std::string_view key, const Json*& value) {
  value = nullptr;
  const Json* body = std::get_if<Json>(&payload);
  if (body == nullptr) {
    return invalid_args(key, command,
                        "command " + std::string(command) + " expected a value for key " + std::string(key) +
                            " but the IPC call used a bytes payload");
  }
  // A body that is not an object holds no argument at all.
  if (!body->is_object()) return {};
  const auto it = body->find(key);
  if (it != body->end()) value = &*it;
  return {};
}

}  // namespace detail

}  // namespace shell
