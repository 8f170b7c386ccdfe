// The envelope's line format and what an event may and may not carry.

#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <regex>

#include "reporter_envelope_lines.h"
#include "shell/reporter.h"

// Builds envelopes in memory with build_envelope() and reads them back as JSON, so nothing is
// sent. Most cases start from the same options and a short message event, then change the one
// field under test. They cover the three-line format, the fields copied from options and event,
// the extra blocks of a fatal event, and text that must not leak in from the process's
// surroundings. message_tag(), which picks the bracketed tag from a message, is checked on its own
// at the end.
extern char** environ;

namespace shell::report {
namespace {

using testing::envelope_lines;
using testing::event_of;

// The dsn is not set here, so the test of the envelope header can check both the absent and the
// present key.
Options test_options() {
  Options options;
  options.release = "sample-test@9.8.7";
  options.environment = "real";
  options.app_name = "Test App";
  options.app_version = "9.8.7";
  options.logger = "test-logger";
  options.tags = {{"channel", "beta"}};
  return options;
}

Event message_event(std::string text, Level level = Level::Error) {
  Event event;
  event.level = level;
  event.message = std::move(text);
  return event;
}

TEST(ReportEnvelope, ThreeLinesAndTheItemLengthCountsBytes) {
  struct Case {
    const char* name;
    std::string message;
    std::string formatted;  // as the event carries it
  };
  // A raw line feed in the message would break the line format, so it has to travel escaped inside
  // the JSON. In the last case \xff and \xfe are invalid UTF-8, and each becomes one replacement
  // character, EF BF BD: two bytes in, six bytes out.
  const std::vector<Case> cases = {
      {"plain", "[save_file] Failed to write to file: /tmp/x", "[save_file] Failed to write to file: /tmp/x"},
      {"line breaks and quotes", "first\nsecond \"quoted\"\r\n", "first\nsecond \"quoted\"\r\n"},
      {"multi-byte", "번역 실패 — ü", "번역 실패 — ü"},
      {"not UTF-8", std::string("name \xff\xfe end"), "name \xEF\xBF\xBD\xEF\xBF\xBD end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string envelope = build_envelope(test_options(), message_event(c.message));
    ASSERT_FALSE(envelope.empty());
    EXPECT_EQ(envelope.back(), '\n');
    const auto lines = envelope_lines(envelope);
    // Fatal to the test, because lines[0] to lines[2] are indexed below.
    ASSERT_EQ(lines.size(), 3u);

    const Json header = Json::parse(lines[0]);
    const Json item = Json::parse(lines[1]);
    const Json event = Json::parse(lines[2]);
    // The length leaves out the line feed that ends the event line. It counts bytes, not
    // characters: the multi-byte message alone is 9 characters but 20 bytes in UTF-8.
    EXPECT_EQ(item, (Json{{"type", "event"}, {"length", lines[2].size()}}));
    EXPECT_EQ(event["message"]["formatted"], c.formatted);
    EXPECT_TRUE(std::regex_match(header["event_id"].get<std::string>(), std::regex("[0-9a-f]{32}")));
    EXPECT_EQ(event["event_id"], header["event_id"]);
  }
}

TEST(ReportEnvelope, CarriesWhatTheReporterWasGiven) {
  utsname names{};
  // The expected kernel release is read at run time, since it differs between machines.
  ASSERT_EQ(uname(&names), 0);
  const Json event = event_of(build_envelope(test_options(), message_event("[auto_start] denied", Level::Debug)));
  ASSERT_TRUE(event.is_object());
  EXPECT_EQ(event["platform"], "native");
  EXPECT_EQ(event["level"], "debug");
  EXPECT_EQ(event["logger"], "test-logger");
  EXPECT_EQ(event["release"], "sample-test@9.8.7");
  EXPECT_EQ(event["environment"], "real");
  // The tag from the options and the one taken from the message's "[auto_start]" prefix end up in
  // the same object.
  EXPECT_EQ(event["tags"], (Json{{"channel", "beta"}, {"tag", "auto_start"}}));
  EXPECT_EQ(event["contexts"]["os"], (Json{{"name", "Linux"}, {"version", names.release}}));
  EXPECT_EQ(event["contexts"]["app"], (Json{{"app_name", "Test App"}, {"app_version", "9.8.7"}}));
  EXPECT_TRUE(
      std::regex_match(event["timestamp"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));
  // An event without an exception or a crashed thread omits both keys instead of carrying empty
  // ones.
  EXPECT_FALSE(event.contains("exception"));
  EXPECT_FALSE(event.contains("threads"));
}

TEST(ReportEnvelope, LevelNames) {
  const std::vector<std::pair<Level, const char*>> cases = {{Level::Debug, "debug"},
                                                            {Level::Info, "info"},
                                                            {Level::Warning, "warning"},
                                                            {Level::Error, "error"},
                                                            {Level::Fatal, "fatal"}};
  for (const auto& [level, name] : cases) {
    EXPECT_EQ(event_of(build_envelope(test_options(), message_event("x", level)))["level"], name);
  }
}

TEST(ReportEnvelope, ReporterAddressOnlyWhenConfigured) {
  Options options = test_options();
  Json header = Json::parse(envelope_lines(build_envelope(options, message_event("x")))[0]);
  EXPECT_FALSE(header.contains("dsn"));
  EXPECT_TRUE(header.contains("sent_at"));

  options.dsn = "https://0123456789abcdef0123456789abcdef@o0.ingest.invalid/0";
  header = Json::parse(envelope_lines(build_envelope(options, message_event("x")))[0]);
  EXPECT_EQ(header["dsn"], options.dsn);
}

TEST(ReportEnvelope, ReleaseOfTheEventWinsOverTheOptions) {
  Event event = message_event("x");
  event.release = "sample-test@1.0.0";
  EXPECT_EQ(event_of(build_envelope(test_options(), event))["release"], "sample-test@1.0.0");
}

TEST(ReportEnvelope, FatalEventDescribesTheExceptionAndTheFailingThread) {
  Event event = message_event("Fatal signal SIGSEGV (11)", Level::Fatal);
  event.crashed_thread = true;
  // The signal number, 11, is what the mechanism's meta block below reports. The addresses are
  // listed from the failing call outwards.
  event.exception = Exception{"SIGSEGV", "Fatal signal 11", "signalhandler", 11, {0x1000, 0x2000, 0x3000}};
  const Json body = event_of(build_envelope(test_options(), event));
  ASSERT_TRUE(body.is_object());
  const Json& exception = body["exception"]["values"].at(0);
  EXPECT_EQ(exception["type"], "SIGSEGV");
  EXPECT_EQ(exception["value"], "Fatal signal 11");
  EXPECT_EQ(exception["mechanism"]["type"], "signalhandler");
  EXPECT_EQ(exception["mechanism"]["handled"], false);
  EXPECT_EQ(exception["mechanism"]["meta"]["signal"], (Json{{"number", 11}, {"name", "SIGSEGV"}}));
  // Innermost first in, oldest call first out.
  EXPECT_EQ(
      exception["stacktrace"]["frames"],
      (Json{{{"instruction_addr", "0x3000"}}, {{"instruction_addr", "0x2000"}}, {{"instruction_addr", "0x1000"}}}));
  const Json& thread = body["threads"]["values"].at(0);
  // The envelope is built on the test's own thread, so the id expected is the kernel thread id of
  // the caller.
  EXPECT_EQ(thread["id"], gettid());
  EXPECT_EQ(thread["crashed"], true);
  EXPECT_EQ(exception["thread_id"], thread["id"]);
}

TEST(ReportEnvelope, NeverCarriesTheEnvironmentTheHostOrCookies) {
  const std::string secret = "s3cr3t-token-7f1c9a2e44b0d8";
  // Both variables are set before the envelopes are built and before environ is scanned, so their
  // values are also among those searched for. It also means the list cannot be empty.
  ASSERT_EQ(setenv("SHELL_TEST_API_TOKEN", secret.c_str(), 1), 0);
  ASSERT_EQ(setenv("HTTP_COOKIE", "session=abc123def456ghi789", 1), 0);

  Event fatal = message_event("Uncaught exception std::runtime_error: boom", Level::Fatal);
  fatal.crashed_thread = true;
  // No signal number here: this is the form an uncaught exception takes, so both kinds of event,
  // plain and fatal, are searched.
  fatal.exception = Exception{"std::runtime_error", "boom", "terminate", std::nullopt, {0x1234}};
  const std::vector<std::string> envelopes = {build_envelope(test_options(), message_event("[save_file] x")),
                                              build_envelope(test_options(), fatal)};

  // Every value of the environment long enough not to turn up by chance.
  std::vector<std::string> values;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view line(*entry);
    const auto eq = line.find('=');
    // The value's length is the line's length less the name and the equals sign.
    // "LANG=en_US.UTF-8" gives 16 - 4 - 1 = 11 and is skipped; 12 or more is kept. Shorter values,
    // such as "1", could match ordinary envelope text.
    if (eq != std::string_view::npos && line.size() - eq - 1 >= 12) values.emplace_back(line.substr(eq + 1));
  }
  ASSERT_FALSE(values.empty());
  char host[256] = {};
  // One byte is held back from a zeroed buffer, so the name stays terminated even if it is cut
  // short.
  gethostname(host, sizeof host - 1);

  for (const auto& envelope : envelopes) {
    EXPECT_EQ(envelope.find(secret), std::string::npos);
    for (const auto& value : values) EXPECT_EQ(envelope.find(value), std::string::npos) << value;
    // A short host name could occur in the envelope by chance, so it is not searched for.
    if (std::strlen(host) >= 6) {
      EXPECT_EQ(envelope.find(host), std::string::npos);
    }
    std::string lower = envelope;
    // Lowered so that any spelling of "Cookie" is found. The lambda takes unsigned char because
    // tolower() is undefined for negative values, which bytes above 127 become where char is
    // signed.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(lower.find("cookie"), std::string::npos);
    EXPECT_EQ(lower.find("session="), std::string::npos);
  }
  // The environment belongs to the whole test process, so later tests would otherwise see these
  // two variables.
  unsetenv("SHELL_TEST_API_TOKEN");
  unsetenv("HTTP_COOKIE");
}

TEST(ReportEnvelope, MessageTag) {
  // A tag counts only at the start of the message and with a closing bracket; it may contain
  // spaces. Without a tag, or with empty brackets, the result is an empty string.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[save_file] Failed to write to file: x", "save_file"},
      {"[deep_link error] bad url", "deep_link error"},
      {"[listen global event] gone", "listen global event"},
      {"open_browser error => https://x", ""},
      {"[] empty", ""},
      {"[unclosed tag", ""},
      {"", ""},
  };
  for (const auto& [text, tag] : cases) EXPECT_EQ(message_tag(text), tag) << text;
}

}  // namespace
}  // namespace shell::report
