/*
 * Runs blocking jobs on threads of their own so that the event loop stays free. A job returns a
 * function, which its thread posts to the loop; the posted step finds the entry by id in the
 * shared state, joins the thread and then calls that function. It holds the state weakly, so one
 * that arrives after the owner has gone does nothing.
 */
#include "workers.h"

#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace shell::http {

struct Workers::State {
  struct Running {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> cancelled;
  };
  std::mutex mutex;
  std::map<Id, Running> running;
  Id next = 1;
};

Workers::Workers(std::size_t limit) : limit_(limit), state_(std::make_shared<State>()) {}

Workers::~Workers() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(state_->mutex);
    for (auto& [id, job] : state_->running) {
      job.cancelled->store(true);
      threads.push_back(std::move(job.thread));
    }
    state_->running.clear();
  }
  for (auto& thread : threads) {
    if (thread.joinable()) thread.join();
  }
}

std::optional<Workers::Id> Workers::start(EventLoop& loop, Job job) {
  std::lock_guard lock(state_->mutex);
  // An entry counts until its posted step has run, not just until the job returns: with a limit of
  // 2, two finished jobs still waiting on the loop make a third start fail.
  if (state_->running.size() >= limit_) return std::nullopt;
  const Id id = state_->next++;
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  std::weak_ptr<State> weak = state_;
  std::thread thread([&loop, weak, id, cancelled, job = std::move(job)] {
    Finish finish;
    try {
      finish = job(*cancelled);
    } catch (...) {
      // An exception leaving the thread's function would end the process.
      finish = {};
    }
    loop.post([weak, id, finish = std::move(finish)] {
      const auto state = weak.lock();
      if (!state) return;  // the owner is gone, and with it whoever waited
      std::thread done;
      {
        std::lock_guard hold(state->mutex);
        const auto it = state->running.find(id);
        if (it == state->running.end()) return;
        done = std::move(it->second.thread);
        state->running.erase(it);
      }
      // The thread has posted this and is ending.
      if (done.joinable()) done.join();
      if (finish) finish();
    });
  });
  state_->running.emplace(id, State::Running{std::move(thread), std::move(cancelled)});
  return id;
}

void Workers::cancel(Id id) {
  std::lock_guard lock(state_->mutex);
  const auto it = state_->running.find(id);
  if (it != state_->running.end()) it->second.cancelled->store(true);
}

}  // namespace shell::http
