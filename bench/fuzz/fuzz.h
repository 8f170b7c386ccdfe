#pragma once

// What every reader's fuzz target checks beyond "no crash, no undefined behaviour": a fault is
// one of the readers' message forms, valid UTF-8 (pages receive it as a JSON string), the same
// on a second read, and framed unchanged when the value comes as a command argument.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "shell/args.h"

namespace fuzz {

[[noreturn]] inline void fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "fuzz check failed: %s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline void check(bool ok, const char* what, std::string_view detail = {}) {
  if (!ok) fail(what, detail);
}

inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input as a JSON value, or nothing when it is not JSON text.
inline std::optional<shell::Json> json_of(std::string_view text) {
  shell::Json value;
  if (shell::parse_text(text, value)) return std::nullopt;
  return value;
}

inline void check_message(const std::string& message) {
  static constexpr std::string_view forms[] = {
      "invalid type: ",
      "invalid value: ",
      "invalid length ",
      "missing field `",
      "duplicate field `",
      "unknown variant `",
      "invalid JSON text at byte ",
  };
  bool known = false;
  for (std::string_view form : forms) known = known || message.starts_with(form);
  check(known, "unknown message form", message);
  // Sent to pages as a JSON string: the strict writer throws on bytes that are not UTF-8 (a
  // NUL is UTF-8 and is escaped there).
  try {
    static_cast<void>(shell::Json(message).dump());
  } catch (const shell::Json::exception& e) {
    fail("message does not serialise", e.what());
  }
}

// Reads `value` with `read` twice and through the argument frame under `key`; returns the value
// read, or nothing after a fault.
template <class T>
std::optional<T> read_checked(shell::Reader<T> read, const shell::Json& value, std::string_view key) {
  T first{};
  const shell::Fault fault = read(value, first);
  T second{};
  const shell::Fault again = read(value, second);
  check(fault == again, "second read differs", fault.value_or("no fault"));

  struct Args {
    T member{};
  } args;
  const auto table = std::tuple{shell::arg(key, &Args::member, read)};
  const shell::Payload payload{shell::Json{{std::string(key), value}}};
  const shell::Fault framed = shell::read_args(payload, "fuzz_command", table, args);
  if (fault) {
    check_message(*fault);
    check(framed == shell::invalid_args(key, "fuzz_command", *fault), "framed text differs",
          framed.value_or("no fault"));
    return std::nullopt;
  }
  check(!framed, "frame refused what the reader took", framed.value_or(""));
  check(first == second && args.member == first, "a second read gives another value");
  return first;
}

}  // namespace fuzz
