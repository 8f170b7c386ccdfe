#include "stoppable_thread.h"

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace shell {

std::unique_ptr<StoppableThread> StoppableThread::start(const char* name, Body body, std::string& error) {
  const int fd = eventfd(0, EFD_CLOEXEC);
  if (fd < 0) {
    error = "no event descriptor for the thread";
    return nullptr;
  }
  std::unique_ptr<StoppableThread> self(new StoppableThread(fd));
  self->thread_ = std::thread([name, fd, body = std::move(body)] {
    pthread_setname_np(pthread_self(), name);
    body(fd);
  });
  return self;
}

StoppableThread::StoppableThread(int wake_fd) : wake_fd_(wake_fd) {}

StoppableThread::~StoppableThread() {
  stop();
  close(wake_fd_);
}

void StoppableThread::stop() {
  if (!thread_.joinable()) return;
  // A blocking eventfd write of one only waits while the counter is near its end, which
  // nothing else here fills.
  const std::uint64_t one = 1;
  while (write(wake_fd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
  thread_.join();
}

}  // namespace shell
