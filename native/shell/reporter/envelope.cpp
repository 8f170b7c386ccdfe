// The envelope: a header line, an item header line and the event line. Only what the
// reporter was told and what the kernel says about itself goes in; never the environment,
// the host name or anything from a request.

#include <pthread.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include <glib.h>

#include "shell/json.h"
#include "shell/reporter.h"

namespace shell::report {
namespace {

// strftime knows no fractions, so the milliseconds are the remainder of the whole count and are
// appended by hand: 1500 ms after the epoch gives "1970-01-01T00:00:01.500Z".
std::string rfc3339(std::chrono::system_clock::time_point at) {
  const auto since = at.time_since_epoch();
  const std::time_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(millis));
  return text;
}

// The kernel is asked once, on first use, and the text kept for the life of the process; if uname
// fails it stays empty.
const std::string& kernel_release() {
  static const std::string release = [] {
    utsname names{};
    return uname(&names) == 0 ? std::string(names.release) : std::string();
  }();
  return release;
}

std::string hex_address(std::uintptr_t address) {
  // Two for "0x", two digits for each byte and one for the NUL: 19 characters with 64-bit
  // addresses.
  char text[2 + 2 * sizeof address + 1];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(address));
  return text;
}

// A thread_id of 0 means "not known" and is left out of the result.
Json exception_json(const Exception& exception, long thread_id) {
  Json mechanism{{"type", exception.mechanism}, {"handled", false}};
  if (exception.signal) {
    // The signal's name is taken from the exception's type, so the type must hold it whenever
    // signal is set.
    mechanism["meta"]["signal"] = {{"number", *exception.signal}, {"name", exception.type}};
  }
  Json value{{"type", exception.type}, {"value", exception.value}, {"mechanism", std::move(mechanism)}};
  if (!exception.frames.empty()) {
    // Oldest call first, the failing frame last.
    Json frames = Json::array();
    for (auto it = exception.frames.rbegin(); it != exception.frames.rend(); ++it) {
      frames.push_back({{"instruction_addr", hex_address(*it)}});
    }
    value["stacktrace"]["frames"] = std::move(frames);
  }
  if (thread_id != 0) value["thread_id"] = thread_id;
  return {{"values", Json::array({std::move(value)})}};
}

// Must run on the crashed thread itself, since pthread_self names whichever thread calls. A thread
// without a name gets no "name" entry.
Json current_thread_json(long thread_id) {
  Json thread{{"id", thread_id}, {"crashed", true}, {"current", true}};
  char name[32] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) == 0 && name[0] != '\0') thread["name"] = name;
  return {{"values", Json::array({std::move(thread)})}};
}

}  // namespace

std::string new_event_id() {
  gchar* uuid = g_uuid_string_random();
  std::string id;
  // Drops the four hyphens of the 36-character UUID, leaving 32 hex digits.
  for (const gchar* c = uuid; *c; ++c) {
    if (*c != '-') id += *c;
  }
  g_free(uuid);
  return id;
}

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Debug:
      return "debug";
    case Level::Info:
      return "info";
    case Level::Warning:
      return "warning";
    case Level::Error:
      return "error";
    case Level::Fatal:
      return "fatal";
  }
  // Reached only by a value outside the enum. The switch has no default, so compilers can warn
  // about a level that is added and not handled.
  return "error";
}

// "[net] timed out" gives "net"; "[]", "[net" and text that does not begin with a bracket give
// nothing. The result is a view into text.
std::string_view message_tag(std::string_view text) {
  if (text.size() < 2 || text.front() != '[') return {};
  const auto end = text.find(']');
  if (end == std::string_view::npos || end == 1) return {};
  return text.substr(1, end - 1);
}

std::string build_envelope(const Options& options, const Event& event) {
  // Settled once, because the header and the event body must carry the same id.
  const std::string event_id = event.event_id.empty() ? new_event_id() : event.event_id;

  Json tags(options.tags);
  if (tags.is_null()) tags = Json::object();
  // A tag found in the message replaces a configured one of the name "tag".
  if (const auto tag = message_tag(event.message); !tag.empty()) tags["tag"] = std::string(tag);

  Json body{
      {"event_id", event_id},
      {"timestamp", rfc3339(event.timestamp)},
      {"platform", "native"},
      {"level", level_name(event.level)},
      {"logger", options.logger},
      {"message", {{"formatted", event.message}}},
      {"release", event.release.empty() ? options.release : event.release},
      {"environment", options.environment},
      {"tags", std::move(tags)},
      {"contexts",
       {{"os", {{"name", "Linux"}, {"version", kernel_release()}}},
        {"app", {{"app_name", options.app_name}, {"app_version", options.app_version}}}}},
  };
  // gettid gives the calling thread, so an event marked crashed_thread has to be built on that
  // thread.
  const long thread_id = event.crashed_thread ? static_cast<long>(gettid()) : 0;
  if (event.exception) body["exception"] = exception_json(*event.exception, thread_id);
  if (event.crashed_thread) body["threads"] = current_thread_json(thread_id);

  Json header{{"event_id", event_id}, {"sent_at", rfc3339(std::chrono::system_clock::now())}};
  if (!options.dsn.empty()) header["dsn"] = options.dsn;

  // Bytes that are not UTF-8 (a file name, say) become U+FFFD rather than losing the report.
  constexpr auto replace = Json::error_handler_t::replace;
  // Dumped before the item header because that states its length in bytes, and replacement changes
  // the length: one bad byte becomes the three bytes of U+FFFD. The newline added after the item
  // is not counted. An indent of -1 keeps the JSON on one line, as the envelope's line format
  // needs.
  const std::string item = body.dump(-1, ' ', false, replace);
  const Json item_header{{"type", "event"}, {"length", item.size()}};

  std::string envelope = header.dump(-1, ' ', false, replace);
  envelope += '\n';
  envelope += item_header.dump();
  envelope += '\n';
  envelope += item;
  envelope += '\n';
  return envelope;
}

}  // namespace shell::report
