// Reading back what the fatal-signal handler left: "key=value" lines, one file per crash.

#include <algorithm>
#include <charconv>

#include "fatal.h"

namespace shell::report::detail {
namespace {

// Turns the crash files of an earlier run into events: spool_files() picks the files,
// parse_spool() checks and reads the text of one, and crash_event() words the result as a fatal
// event. The caller loads each file between the first two steps and gives the event its id after
// the last. Nothing here deletes a file; that stays with the caller.
template <typename Number>
std::optional<Number> number(std::string_view text, int base = 10) {
  // from_chars takes no "0x" even in base 16, so the prefix that add_hex() wrote comes off first.
  if (base == 16 && text.starts_with("0x")) text.remove_prefix(2);
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // from_chars stops at the first character it cannot use, so the end check turns away "11x"; the
  // error check turns away an empty or overflowing value.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::vector<std::filesystem::path> spool_files(const std::filesystem::path& dir, std::size_t limit) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".crash" && it->is_regular_file(ec)) files.push_back(it->path());
  }
  // Names start with the time of the crash.
  std::sort(files.begin(), files.end());
  // Keeps the oldest; the files cut off stay in the folder for a later start.
  if (files.size() > limit) files.resize(limit);
  return files;
}

std::optional<SpooledCrash> parse_spool(std::string_view text) {
  SpooledCrash crash;
  bool has_signal = false;
  bool has_time = false;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Splitting at the first '=' lets a release hold one itself: "release=a=b" gives "a=b".
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, eq);
    const std::string_view value = line.substr(eq + 1);
    if (key == "signal") {
      const auto signal = number<int>(value);
      if (!signal) return std::nullopt;
      crash.signal = *signal;
      has_signal = true;
    } else if (key == "time") {
      const auto seconds = number<long long>(value);
      if (!seconds) return std::nullopt;
      crash.time = std::chrono::system_clock::time_point(std::chrono::seconds(*seconds));
      has_time = true;
    } else if (key == "address") {
      // A bad address only leaves the field empty, while a bad signal or time rejects the whole
      // file.
      crash.address = number<std::uintptr_t>(value, 16);
    } else if (key == "release") {
      crash.release = std::string(value);
    }
  }
  if (!has_signal || !has_time) return std::nullopt;
  return crash;
}

Event crash_event(const SpooledCrash& crash) {
  const std::string name(signal_name(crash.signal));
  const std::string number = std::to_string(crash.signal);
  Event event;
  event.level = Level::Fatal;
  event.timestamp = crash.time;
  event.release = crash.release;
  event.message = "Fatal signal " + name + " (" + number + ")";
  Exception exception;
  exception.type = name;
  exception.value = "Fatal signal " + number;
  if (crash.address) {
    char address[2 + 2 * sizeof(std::uintptr_t) + 1];
    const auto [end, error] = std::to_chars(address, address + sizeof address, *crash.address, 16);
    // to_chars writes no terminating null, so the string is built from the two ends.
    exception.value += " at 0x" + std::string(address, end);
  }
  exception.mechanism = "signalhandler";
  exception.signal = crash.signal;
  event.exception = std::move(exception);
  return event;
}

}  // namespace shell::report::detail
