// Semantic versions, their order, and the update endpoint's placeholders.

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <compare>

#include "shell/plugins/updater.h"

namespace shell::updater {
namespace {

// Empty text is no number. The lambda takes unsigned char because isdigit is undefined for
// negative char values.
bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool identifier_chars(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c) || c == '-'; });
}

// A numeric part: digits without a leading zero, that fit.
std::optional<std::uint64_t> number(std::string_view text) {
  // "0" passes, "01" does not.
  if (!all_digits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, as the product would wrap. For a last digit of 5 the limit is
    // 1844674407370955161, which just reaches UINT64_MAX; for a 6 it is one less.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Empty parts are kept: "1..2" gives "1", "" and "2", and empty text gives one empty part, so
// callers can refuse them. The views point into the caller's text.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
  const bool a_number = all_digits(a);
  const bool b_number = all_digits(b);
  if (a_number && b_number) {
    // Numeric identifiers compare as numbers, however long.
    if (a.size() != b.size()) return a.size() <=> b.size();
    // With equal lengths and no leading zeros, text order is number order; the length test above
    // already put 9 before 10.
    return a.compare(b) <=> 0;
  }
  // A number ranks below a word, so 1.0.0-1 comes before 1.0.0-alpha.
  if (a_number != b_number) return a_number ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search goes on behind the inserted text, so a value that contains the placeholder itself
  // is not expanded again and the loop ends.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Escapes all but unreserved characters, so "1.0.0+5" becomes "1.0.0%2B5". The copy supplies the
// terminating NUL that GLib needs, and GLib's result must go back through g_free.
std::string escaped(std::string_view value) {
  const std::string copy(value);
  gchar* text = g_uri_escape_string(copy.c_str(), nullptr, FALSE);
  std::string out(text);
  g_free(text);
  return out;
}

}  // namespace

std::optional<Version> Version::parse(std::string_view text) {
  if (text.starts_with('v')) text.remove_prefix(1);
  // Build metadata comes off first because it may contain hyphens: in "1.0.0+a-b" the dash starts
  // no pre-release. It is checked for form, then dropped, so it has no part in the order.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    for (const auto part : split(text.substr(plus + 1), '.')) {
      if (!identifier_chars(part)) return std::nullopt;
    }
    text = text.substr(0, plus);
  }
  Version version;
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    for (const auto part : split(text.substr(dash + 1), '.')) {
      if (!identifier_chars(part) || (all_digits(part) && !number(part))) return std::nullopt;
      version.pre.emplace_back(part);
    }
    text = text.substr(0, dash);
  }
  const auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  const auto major = number(core[0]);
  const auto minor = number(core[1]);
  const auto patch = number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

// Nothing if either side does not parse. Otherwise the three numbers decide, then the pre-release
// parts from left to right.
std::optional<std::strong_ordering> compare_versions(std::string_view a, std::string_view b) {
  const auto x = Version::parse(a);
  const auto y = Version::parse(b);
  if (!x || !y) return std::nullopt;
  if (const auto c = std::tie(x->major, x->minor, x->patch) <=> std::tie(y->major, y->minor, y->patch); std::is_neq(c))
    return c;
  // A release ranks above its own pre-releases: 1.0.0-beta is less than 1.0.0.
  if (x->pre.empty() != y->pre.empty())
    return x->pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  const std::size_t shared = std::min(x->pre.size(), y->pre.size());
  for (std::size_t i = 0; i < shared; ++i) {
    if (const auto c = compare_identifiers(x->pre[i], y->pre[i]); std::is_neq(c)) return c;
  }
  // All shared parts are equal, so the longer list wins: 1.0.0-alpha is less than 1.0.0-alpha.1.
  return x->pre.size() <=> y->pre.size();
}

std::string fill_endpoint(std::string_view endpoint, std::string_view target, std::string_view arch,
                          std::string_view current_version) {
  std::string url(endpoint);
  replace_all(url, "{{target}}", escaped(target));
  replace_all(url, "{{arch}}", escaped(arch));
  replace_all(url, "{{current_version}}", escaped(current_version));
  return url;
}

// Fixed when the program is built, not read from the running machine: a 32-bit x86 build on a
// 64-bit system still says "i686".
std::string_view build_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "i686";
#elif defined(__arm__)
  return "armv7";
#elif defined(__riscv) && __riscv_xlen == 64
  return "riscv64";
#else
  return "unknown";
#endif
}

}  // namespace shell::updater
