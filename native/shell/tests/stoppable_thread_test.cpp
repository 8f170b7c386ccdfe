// The stop of a watcher thread: once stop() (or the destructor) returns, the body has ended,
// so what it touches may go. Run under ASan, a body still running would be a use after free.

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "stoppable_thread.h"

namespace shell {
namespace {

using namespace std::chrono_literals;

// Stands for the key handler and what it reaches: counts events until the thread is woken.
struct Target {
  std::atomic<int> events{0};
};

// A body that keeps delivering events, as a busy display would, until it is woken.
StoppableThread::Body busy_body(Target* target) {
  return [target](int wake_fd) {
    for (;;) {
      pollfd fd{wake_fd, POLLIN, 0};
      if (poll(&fd, 1, 1) > 0) return;
      target->events.fetch_add(1);
    }
  };
}

void wait_for_events(const Target& target, int count) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (target.events.load() < count && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  ASSERT_GE(target.events.load(), count);
}

TEST(StoppableThread, NoEventIsDeliveredOnceStopReturns) {
  auto target = std::make_unique<Target>();
  std::string error;
  auto thread = StoppableThread::start("test-watcher", busy_body(target.get()), error);
  ASSERT_TRUE(thread) << error;
  wait_for_events(*target, 3);

  thread->stop();
  const int seen = target->events.load();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(target->events.load(), seen);
  target.reset();  // what the body reached is gone; the body must not run again
  thread->stop();  // a second stop does nothing
}

TEST(StoppableThread, DestroyingItStopsAndJoinsTheThread) {
  auto target = std::make_unique<Target>();
  std::string error;
  auto thread = StoppableThread::start("test-watcher", busy_body(target.get()), error);
  ASSERT_TRUE(thread) << error;
  wait_for_events(*target, 3);
  thread.reset();
  const int seen = target->events.load();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(target->events.load(), seen);
  target.reset();
}

TEST(StoppableThread, StopsABodyThatWaitsOnNothingButTheWake) {
  std::atomic<bool> ended{false};
  std::string error;
  auto thread = StoppableThread::start(
      "test-watcher",
      [&ended](int wake_fd) {
        pollfd fd{wake_fd, POLLIN, 0};
        while (poll(&fd, 1, -1) <= 0) {
        }
        ended = true;
      },
      error);
  ASSERT_TRUE(thread) << error;
  thread->stop();
  EXPECT_TRUE(ended.load());
}

}  // namespace
}  // namespace shell
