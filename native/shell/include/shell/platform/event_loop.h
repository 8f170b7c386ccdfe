#pragma once

#include <functional>

#include "shell/platform/events.h"

namespace shell {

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
};

}  // namespace shell
