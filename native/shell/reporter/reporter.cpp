// The reporter: capturing threads queue envelopes and return; one sender thread posts them.
// A report can take the transport's whole time-out (30 s), and the event loop must not wait.

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <mutex>

#include "fatal.h"

namespace shell::report {

namespace detail {
std::atomic<Reporter*>& owner() {
  static std::atomic<Reporter*> reporter{nullptr};
  return reporter;
}
}  // namespace detail

namespace {

// Guards the owner for capture_message(); the terminate handler reads it without a lock.
std::mutex& owner_mutex() {
  static std::mutex mutex;
  return mutex;
}

void print_note(bool debug, std::string_view line) noexcept {
  if (debug) std::fprintf(stderr, "[reporter] %.*s\n", static_cast<int>(line.size()), line.data());
}

// More than the signal handler ever writes; anything longer is not one of its files.
constexpr std::streamsize kSpoolFileLimit = 4096;

}  // namespace

struct Reporter::Queue {
  struct Item {
    std::string envelope;
    std::filesystem::path remove_after;  // a spool file, once its report has gone
  };

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Item> items;
  bool in_flight = false;
  bool accepting = true;
  bool closed = false;
  std::size_t capacity = 1;
  bool debug = false;
  std::shared_ptr<Transport> transport;

  bool idle() const { return items.empty() && !in_flight; }

  bool wait_idle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, timeout, [&] { return idle(); });
  }

  // Runs on the sender thread; holds the queue alive itself, so that it can outlive a
  // reporter whose destructor gave up waiting for a hung request.
  static void run(std::shared_ptr<Queue> queue) {
    std::unique_lock lock(queue->mutex);
    for (;;) {
      queue->changed.wait(lock, [&] { return queue->closed || !queue->items.empty(); });
      if (queue->closed) break;
      Item item = std::move(queue->items.front());
      queue->items.pop_front();
      queue->in_flight = true;
      lock.unlock();
      try {
        queue->transport->send_envelope(item.envelope);
      } catch (...) {
        print_note(queue->debug, "sending a report failed");
      }
      if (!item.remove_after.empty()) {
        std::error_code ec;
        std::filesystem::remove(item.remove_after, ec);
      }
      lock.lock();
      queue->in_flight = false;
      queue->changed.notify_all();
    }
    if (!queue->items.empty()) {
      print_note(queue->debug, "pending reports dropped at exit");
    }
  }
};

Reporter::Reporter(Options options) : options_(std::move(options)) {
  if (options_.transport) transport_ = options_.transport(options_);
  queue_ = std::make_shared<Queue>();
  queue_->capacity = std::max<std::size_t>(options_.queue_capacity, 1);
  queue_->debug = options_.debug;
  queue_->transport = transport_;
  // Whatever may throw comes before the thread and the handlers exist.
  if (!options_.spool_dir.empty()) queue_spooled_crashes();
  if (transport_) sender_ = std::thread(Queue::run, queue_);

  if (options_.capture_fatal) {
    std::lock_guard lock(owner_mutex());
    if (detail::owner().load() == nullptr) {
      detail::owner() = this;
      installed_ = true;
    }
  }
  if (options_.capture_fatal && !installed_) note("another reporter owns the fatal handlers");
  if (installed_) {
    detail::install_terminate_handler();
    if (!options_.spool_dir.empty() && !detail::install_signal_spool(options_.spool_dir, options_.release)) {
      note("crash folder unusable, fatal signals are not reported");
    }
  }
}

Reporter::~Reporter() {
  shutdown(options_.shutdown_timeout);
  if (installed_) {
    detail::uninstall_signal_spool();
    detail::uninstall_terminate_handler();
    std::lock_guard lock(owner_mutex());
    detail::owner() = nullptr;
  }
  if (transport_) transport_->shutdown(std::chrono::milliseconds(0));
  bool busy = false;
  {
    std::lock_guard lock(queue_->mutex);
    queue_->closed = true;
    busy = queue_->in_flight;
  }
  queue_->changed.notify_all();
  if (!sender_.joinable()) return;
  // A request still hanging ends by the transport's time-out; nobody needs to wait for it.
  if (busy) {
    sender_.detach();
  } else {
    sender_.join();
  }
}

std::string Reporter::capture_message(std::string_view text, Level level) {
  Event event;
  event.level = level;
  event.message = std::string(text);
  return capture_event(std::move(event));
}

std::string Reporter::capture_event(Event event) {
  if (!transport_) return {};
  if (event.event_id.empty()) event.event_id = new_event_id();
  std::string envelope;
  try {
    envelope = build_envelope(options_, event);
  } catch (const std::exception&) {
    return {};  // a report that cannot be serialised is dropped
  }
  if (!enqueue(std::move(envelope), {})) return {};
  return event.event_id;
}

std::string Reporter::capture_fatal(Event event) {
  if (!transport_) return {};
  if (event.event_id.empty()) event.event_id = new_event_id();
  transport_->send_envelope(build_envelope(options_, event));
  return event.event_id;
}

bool Reporter::flush(std::chrono::milliseconds timeout) {
  return queue_->wait_idle(timeout);
}

bool Reporter::shutdown(std::chrono::milliseconds timeout) {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->accepting = false;
  }
  return flush(timeout);
}

bool Reporter::enqueue(std::string envelope, std::filesystem::path remove_after) {
  bool dropped = false;
  {
    std::lock_guard lock(queue_->mutex);
    if (!queue_->accepting) return false;
    if (queue_->items.size() >= queue_->capacity) {
      queue_->items.pop_front();
      dropped = true;
    }
    queue_->items.push_back({std::move(envelope), std::move(remove_after)});
  }
  queue_->changed.notify_all();
  if (dropped) note("report queue full, dropped the oldest pending report");
  return true;
}

void Reporter::queue_spooled_crashes() {
  if (!transport_) return;
  for (const auto& file : detail::spool_files(options_.spool_dir, queue_->capacity)) {
    std::ifstream in(file, std::ios::binary);
    std::string text(kSpoolFileLimit, '\0');
    in.read(text.data(), kSpoolFileLimit);
    text.resize(static_cast<std::size_t>(in.gcount()));
    const auto crash = detail::parse_spool(text);
    if (!crash) {
      note("unreadable crash file removed: " + file.string());
      std::error_code ec;
      std::filesystem::remove(file, ec);
      continue;
    }
    Event event = detail::crash_event(*crash);
    event.event_id = new_event_id();
    try {
      enqueue(build_envelope(options_, event), file);
    } catch (const std::exception&) {
    }
  }
}

void Reporter::note(std::string_view line) const noexcept {
  print_note(options_.debug, line);
}

void capture_message(std::string_view text, Level level) {
  std::lock_guard lock(owner_mutex());
  if (Reporter* reporter = detail::owner().load()) reporter->capture_message(text, level);
}

bool flush(std::chrono::milliseconds timeout) {
  // The queue outlives its reporter, and nobody's capture waits while this one does.
  std::shared_ptr<Reporter::Queue> queue;
  {
    std::lock_guard lock(owner_mutex());
    if (Reporter* reporter = detail::owner().load()) queue = reporter->queue_;
  }
  return queue ? queue->wait_idle(timeout) : true;
}

}  // namespace shell::report
