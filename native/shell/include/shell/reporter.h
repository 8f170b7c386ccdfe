#pragma once

// The crash reporter: messages and fatal errors become reports in a line-based envelope,
// handed to a transport. Capturing never waits for the network; a sender thread does.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace shell::report {

enum class Level { Debug, Info, Warning, Error, Fatal };

// "debug", "info", "warning", "error", "fatal".
std::string_view level_name(Level level);

// Carries one serialised envelope to wherever reports are collected. send_envelope may
// block; the reporter calls it from its sender thread, or from a dying thread.
class Transport {
public:
  virtual ~Transport() = default;
  virtual void send_envelope(std::string_view envelope) = 0;
  virtual bool flush(std::chrono::milliseconds timeout) = 0;
  virtual bool shutdown(std::chrono::milliseconds timeout) = 0;

protected:
  Transport() = default;
  Transport(const Transport&) = default;
  Transport& operator=(const Transport&) = default;
};

struct Options;
using TransportFactory = std::function<std::shared_ptr<Transport>(const Options&)>;

struct Options {
  std::string dsn;  // reporter address; left out of envelopes when empty
  std::string release;
  std::string environment;
  std::string app_name;
  std::string app_version;
  std::string logger = "native";
  std::map<std::string, std::string> tags;
  TransportFactory transport;
  // Fatal signals leave a file here, sent at the next start; empty: no signal capture.
  std::filesystem::path spool_dir;
  // Installs the process-wide terminate and fatal-signal handlers.
  bool capture_fatal = false;
  std::size_t queue_capacity = 64;
  // How long the destructor waits for reports still pending.
  std::chrono::milliseconds shutdown_timeout{2000};
  // Diagnostic lines (dropped reports) on standard error.
  bool debug = false;
};

struct Exception {
  std::string type;
  std::string value;
  std::string mechanism;               // "terminate", "signalhandler"
  std::optional<int> signal;           // with its name in `type`
  std::vector<std::uintptr_t> frames;  // return addresses, innermost first
};

struct Event {
  std::string event_id;  // 32 hex digits; empty: a new one
  Level level = Level::Error;
  std::string message;
  std::optional<Exception> exception;
  std::chrono::system_clock::time_point timestamp = std::chrono::system_clock::now();
  std::string release;          // empty: the options' release
  bool crashed_thread = false;  // describe the calling thread as the one that failed
};

// 32 lower-case hex digits, random.
std::string new_event_id();

// Three lines: envelope header, item header with the byte length of the event, the event.
// Never contains the process environment or request data.
std::string build_envelope(const Options& options, const Event& event);

// "[save_file] Failed ..." -> "save_file"; empty when the text starts with no tag.
std::string_view message_tag(std::string_view text);

// One blocking HTTP client (libcurl), shared by every copy of a transport; safe to use
// from several threads at once.
class HttpClient {
public:
  explicit HttpClient(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // The answer's status, or nothing when no answer came within the time-out.
  std::optional<long> post(const std::string& url, std::string_view content_type, std::string_view body) const;
  std::chrono::milliseconds timeout() const { return timeout_; }

private:
  std::chrono::milliseconds timeout_;
};

// POSTs each envelope as plain text to `url` and ignores the answer. Copies share the client.
struct HttpTransport final : Transport {
  HttpTransport(std::string report_url, std::shared_ptr<const HttpClient> http_client);

  std::string url;
  std::shared_ptr<const HttpClient> client;

  void send_envelope(std::string_view envelope) override;
  // Nothing is ever pending here: send_envelope returns when its request has ended.
  bool flush(std::chrono::milliseconds) override { return true; }
  bool shutdown(std::chrono::milliseconds) override { return true; }
};

class Reporter {
public:
  // Starts the sender thread and queues the reports of crashes left in the spool folder.
  explicit Reporter(Options options);
  // Waits up to options.shutdown_timeout for pending reports, then removes the handlers.
  ~Reporter();
  Reporter(const Reporter&) = delete;
  Reporter& operator=(const Reporter&) = delete;

  // Queues a report and returns its event id at once (empty when not taken, after shutdown
  // or without a transport); the sender thread posts it.
  std::string capture_message(std::string_view text, Level level);
  // Queues an event built by the caller.
  std::string capture_event(Event event);
  // Sends on the calling thread, bounded by the transport's own time-out. For a thread
  // that is about to die.
  std::string capture_fatal(Event event);

  // Waits at most `timeout` until every queued report has been sent; false if some remain.
  bool flush(std::chrono::milliseconds timeout);
  // flush, then stop accepting reports.
  bool shutdown(std::chrono::milliseconds timeout);

  // True when this reporter owns the process-wide fatal handlers (one reporter at a time).
  bool installed() const { return installed_; }
  const Options& options() const { return options_; }

private:
  struct Queue;
  friend bool flush(std::chrono::milliseconds timeout);

  void queue_spooled_crashes();
  bool enqueue(std::string envelope, std::filesystem::path remove_after);
  void note(std::string_view line) const noexcept;

  Options options_;
  std::shared_ptr<Transport> transport_;
  std::shared_ptr<Queue> queue_;
  std::thread sender_;
  bool installed_ = false;
};

// Captures on the reporter that owns the fatal handlers; nothing when there is none.
void capture_message(std::string_view text, Level level);
// That reporter's flush; true when there is none. Safe while the reporter goes away.
bool flush(std::chrono::milliseconds timeout);

}  // namespace shell::report
