#include "app/workers.h"

#include <pthread.h>

#include <system_error>
#include <utility>

namespace zarevo {

Workers::Workers(shell::Platform& loop) : loop_(loop) {}

Workers::~Workers() {
  wait();
  // Tasks still queued on the loop run after this object is gone: they see the flag and do
  // nothing, whatever they captured.
  alive_->store(false);
}

void Workers::run(const std::string& name, std::function<void()> job) {
  reap_finished();
  auto done = std::make_shared<std::atomic<bool>>(false);
  // Shared with the thread, so that it is still here when no thread can be had.
  auto shared_job = std::make_shared<std::function<void()>>(std::move(job));
  try {
    std::thread thread([name, shared_job, done] {
      pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
      (*shared_job)();
      done->store(true);
    });
    const std::lock_guard lock(jobs_mutex_);
    jobs_.push_back({std::move(thread), std::move(done)});
  } catch (const std::system_error&) {
    (*shared_job)();
  }
}

void Workers::post(std::function<void()> task) {
  loop_.post([alive = alive_, task = std::move(task)] {
    if (alive->load()) task();
  });
}

void Workers::wait() {
  std::list<Job> jobs;
  {
    const std::lock_guard lock(jobs_mutex_);
    jobs.swap(jobs_);
  }
  for (auto& job : jobs) job.thread.join();
}

void Workers::reap_finished() {
  std::list<Job> finished;
  {
    const std::lock_guard lock(jobs_mutex_);
    for (auto it = jobs_.begin(); it != jobs_.end();) {
      auto next = std::next(it);
      if (it->done->load()) finished.splice(finished.end(), jobs_, it);
      it = next;
    }
  }
  for (auto& job : finished) job.thread.join();
}

}  // namespace zarevo
