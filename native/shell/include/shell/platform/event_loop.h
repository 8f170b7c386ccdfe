#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "shell/platform/events.h"

namespace shell {

using TimerId = std::uint64_t;

// The event loop every other facet's calls and answers run on.
class EventLoop {
public:
  virtual ~EventLoop() = default;

  virtual void set_events(PlatformEvents* events) = 0;
  // Runs the event loop until quit(); returns the exit code.
  virtual int run() = 0;
  virtual void quit(int code) = 0;
  // Runs `task` on the event-loop thread; safe from any thread.
  virtual void post(std::function<void()> task) = 0;

  // Runs `tick` on the event-loop thread again and again, each time `interval` after the end
  // of the one before, until remove_timer(). Both on the event-loop thread. Once remove_timer
  // returns, `tick` runs no more, also when it is called from inside `tick`; an id that names
  // no timer is ignored.
  virtual TimerId add_timer(std::chrono::milliseconds interval, std::function<void()> tick) = 0;
  virtual void remove_timer(TimerId id) = 0;
};

}  // namespace shell
