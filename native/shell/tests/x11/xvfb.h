/*
 * Looks a program up on the PATH and runs an X server as a child process for the lifetime of one
 * object. The constructor blocks until the child has written its display number to a pipe or the
 * wait fails; failures are kept in error() rather than thrown, so callers check display() before
 * connecting. The destructor ends the child and waits for it.
 */
#pragma once

// An X server of the test's own: Xvfb on a display it picks itself (-displayfd), stopped by
// its process id when the test ends.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace shell::testing {

// Tries the directories in order, with /usr/bin added last even when PATH lacks it. An empty entry
// means the current directory: "/a::/b" is searched as /a, ".", /b, /usr/bin.
inline std::optional<std::string> find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  dirs += ":/usr/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return std::nullopt;
}

class Xvfb {
public:
  // Starts Xvfb with one screen of that size and depth and any further arguments; display()
  // is empty when it could not start (error() says why).
  Xvfb(const std::string& program, const std::string& screen, const std::vector<std::string>& extra = {}) {
    int fds[2];
    if (pipe(fds) != 0) {
      error_ = "no pipe";
      return;
    }
    // Only the read end closes on exec; the child needs the write end open under the number passed
    // to -displayfd.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    std::vector<std::string> args = {program, "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten",
                                     "tcp",   "-noreset"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // These pointers lead into the strings of args, which must stay unchanged until the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With this copy left open, a child that died early would never give end-of-file, and the poll
    // below would run to its timeout.
    close(fds[1]);
    if (spawned != 0) {
      // Keeps the destructor from signalling a process that was never started.
      pid_ = -1;
      close(fds[0]);
      error_ = "Xvfb cannot be started";
      return;
    }
    std::string number;
    pollfd pfd{fds[0], POLLIN, 0};
    // The number may come in pieces, so reading goes on to the newline. Each wait lasts at most 20
    // seconds; a timeout, an error or end-of-file leaves the newline missing, which is reported
    // below.
    while (number.find('\n') == std::string::npos && poll(&pfd, 1, 20000) > 0) {
      char buffer[32];
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      number.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
      // pid_ stays set here, so the destructor still stops a child that is running but silent.
      error_ = "Xvfb gave no display number (" + screen + ")";
      return;
    }
    display_ = ":" + number.substr(0, number.find('\n'));
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      // Reaps the child and holds the test until the server is really gone.
      waitpid(pid_, &status, 0);
    }
  }
  // A copy would signal and wait for the same process a second time.
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  const std::string& display() const { return display_; }
  const std::string& error() const { return error_; }

private:
  pid_t pid_ = -1;
  std::string display_, error_;
};

}  // namespace shell::testing
