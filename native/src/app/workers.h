#pragma once

// Threads for work that must not hold up the event loop, with an owner: the destructor waits
// for every job, so a job may use what outlives the Workers (the application, the reporter)
// without a lock or a reference count. What a job posts back to the event loop runs only while
// the Workers live; after that it is dropped.

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "shell/platform.h"

namespace zarevo {

class Workers {
public:
  // `loop` receives what the jobs post; it must outlive the Workers.
  explicit Workers(shell::Platform& loop);
  // Waits for every job that was started, then drops what they posted and has not run yet.
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // Runs `job` on a thread of its own, named `name` (at most 15 bytes show). When no thread
  // can be had, the job runs here and now: the user's work matters more than a moment of the
  // loop. Called on the event loop.
  void run(const std::string& name, std::function<void()> job);

  // From a job or the loop: `task` runs on the event loop while these Workers still live.
  void post(std::function<void()> task);

  // Waits for the jobs started so far (for tests; the destructor does it too).
  void wait();

private:
  struct Job {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void reap_finished();

  shell::Platform& loop_;
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
  std::mutex jobs_mutex_;
  std::list<Job> jobs_;
};

}  // namespace zarevo
