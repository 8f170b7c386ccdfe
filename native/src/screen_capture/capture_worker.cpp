/*
 * One thread drains a mutex-guarded queue; the flag and the jobs change only under that mutex, and
 * a notify follows each change.
 */
#include "screen_capture/capture_worker.h"

#include <pthread.h>

#include <utility>

namespace zarevo {

CaptureWorker::CaptureWorker() : thread_([this] { loop(); }) {}

CaptureWorker::~CaptureWorker() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_one();
  thread_.join();
}

void CaptureWorker::run(std::function<void()> job) {
  {
    const std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  queued_.notify_one();
}

void CaptureWorker::loop() {
  pthread_setname_np(pthread_self(), "screen-capture");
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Tests the queue, not stopping_, so jobs still queued at shutdown run before the thread
      // ends.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs unlocked, so a job may itself call run().
    job();
  }
}

}  // namespace zarevo
