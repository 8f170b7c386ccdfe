#pragma once

// Blocking jobs on threads of their own, each handing its result back to the event loop.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "shell/platform/event_loop.h"

namespace shell::http {

class Workers {
public:
  // Runs on the event-loop thread once the job is done.
  using Finish = std::function<void()>;
  // Runs on the job's thread; it should return soon after `cancelled` turns true.
  using Job = std::function<Finish(const std::atomic<bool>& cancelled)>;
  using Id = std::uint64_t;

  explicit Workers(std::size_t limit);
  // Cancels every job still running and waits for them; their finishes never run.
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // Starts `job` unless `limit` jobs are running already. Call on the event-loop thread.
  std::optional<Id> start(EventLoop& loop, Job job);
  // The job's finish still runs, when it comes.
  void cancel(Id id);

private:
  struct State;
  std::size_t limit_;
  std::shared_ptr<State> state_;
};

}  // namespace shell::http
