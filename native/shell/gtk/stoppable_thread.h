#pragma once

// A thread that waits on descriptors of its own and can be stopped from outside. Knows
// nothing of X or GTK, so that its stop can be tested without a display.

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace shell {

class StoppableThread {
public:
  // Runs on the thread: waits on what it watches and on `wake_fd`, and returns soon after
  // `wake_fd` turns readable.
  using Body = std::function<void(int wake_fd)>;

  // Starts `body` on a thread named `name`; none, with `error` set, when no wake-up
  // descriptor can be had.
  static std::unique_ptr<StoppableThread> start(const char* name, Body body, std::string& error);
  // Stops the thread.
  ~StoppableThread();
  StoppableThread(const StoppableThread&) = delete;
  StoppableThread& operator=(const StoppableThread&) = delete;

  // Wakes the thread and waits for it to end: once this returns, the body runs no more. Call
  // from any thread but this one's; calls after the first do nothing.
  void stop();

private:
  explicit StoppableThread(int wake_fd);
  int wake_fd_;
  std::thread thread_;
};

}  // namespace shell
