#pragma once

// The thread on which a capture takes its still pictures and encodes the selected area, so
// that the event loop never waits for the screen or the PNG encoder.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace zarevo {

class CaptureWorker {
public:
  CaptureWorker();
  // Runs the jobs already queued, then joins the thread.
  ~CaptureWorker();
  CaptureWorker(const CaptureWorker&) = delete;
  CaptureWorker& operator=(const CaptureWorker&) = delete;

  // Queues `job`; jobs run one at a time in the order queued. Safe from any thread.
  void run(std::function<void()> job);

private:
  void loop();

  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;  // last: started once the queue exists
};

}  // namespace zarevo
