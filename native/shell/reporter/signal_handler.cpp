// Fatal signals: the handler only formats into a stack buffer and calls open, write, rename
// and close on a folder opened beforehand, then lets the signal kill the process as it would
// have. Backtraces, allocation and locks are all off limits here.

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <glib.h>

#include "fatal.h"

namespace shell::report::detail {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr std::size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];

struct Spool {
  int dir_fd = -1;
  char release[256] = {};
  std::size_t release_length = 0;
  struct sigaction previous[kSignalCount] = {};
};

Spool spool;
std::atomic<bool> handling{false};
// A stack overflow leaves no stack to run the handler on.
alignas(16) char alternate_stack[64 * 1024];

// Appends without allocating; silently truncates.
struct Line {
  char text[512] = {};
  std::size_t length = 0;

  void add(const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n && length < sizeof text; ++i) text[length++] = s[i];
  }
  void add(const char* s) { add(s, std::strlen(s)); }
  void add_decimal(unsigned long long value) {
    char digits[24];
    std::size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (n > 0) add(&digits[--n], 1);
  }
  void add_hex(std::uintptr_t value) {
    add("0x");
    char digits[2 * sizeof value];
    std::size_t n = 0;
    do {
      digits[n++] = "0123456789abcdef"[value & 0xf];
      value >>= 4;
    } while (value != 0);
    while (n > 0) add(&digits[--n], 1);
  }
};

bool has_fault_address(int signal) {
  return signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL;
}

void write_spool(int signal, const siginfo_t* info) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const auto pid = static_cast<unsigned long long>(getpid());

  Line name;
  name.add("signal-");
  name.add_decimal(static_cast<unsigned long long>(now.tv_sec));
  name.add("-");
  name.add_decimal(pid);
  Line temporary = name;
  name.add(".crash");
  name.add("\0", 1);
  temporary.add(".tmp");
  temporary.add("\0", 1);

  Line body;
  body.add("signal=");
  body.add_decimal(static_cast<unsigned long long>(signal));
  body.add("\nname=");
  body.add(signal_name(signal).data(), signal_name(signal).size());
  body.add("\ntime=");
  body.add_decimal(static_cast<unsigned long long>(now.tv_sec));
  if (info && has_fault_address(signal)) {
    body.add("\naddress=");
    body.add_hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
  }
  body.add("\npid=");
  body.add_decimal(pid);
  body.add("\nrelease=");
  body.add(spool.release, spool.release_length);
  body.add("\n");

  // Written under a temporary name so that the next start never reads half a file.
  const int fd = openat(spool.dir_fd, temporary.text, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::size_t written = 0;
  while (written < body.length) {
    const ssize_t n = write(fd, body.text + written, body.length - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  close(fd);
  if (written == body.length) {
    renameat(spool.dir_fd, temporary.text, spool.dir_fd, name.text);
  } else {
    unlinkat(spool.dir_fd, temporary.text, 0);
  }
}

void on_fatal_signal(int signal, siginfo_t* info, void*) {
  const int saved_errno = errno;
  // A second fatal signal, on this thread or another, writes nothing more.
  if (!handling.exchange(true) && spool.dir_fd >= 0) write_spool(signal, info);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  errno = saved_errno;
  // Blocked until the handler returns; then the default action ends the process, so its
  // exit status still says which signal killed it.
  raise(signal);
}

void ensure_alternate_stack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
  stack_t ours{};
  ours.ss_sp = alternate_stack;
  ours.ss_size = sizeof alternate_stack;
  sigaltstack(&ours, nullptr);
}

}  // namespace

std::string_view signal_name(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGABRT:
      return "SIGABRT";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
  }
  return "signal";
}

bool install_signal_spool(const std::filesystem::path& dir, std::string_view release) {
  if (spool.dir_fd >= 0) return true;
  if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) return false;
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  spool.dir_fd = fd;
  // One line of printable text, whatever the release was given as.
  spool.release_length = 0;
  for (const char c : release) {
    if (spool.release_length == sizeof spool.release) break;
    if (c >= ' ' && c != 0x7f) spool.release[spool.release_length++] = c;
  }
  handling = false;
  ensure_alternate_stack();

  struct sigaction action {};
  action.sa_sigaction = on_fatal_signal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigfillset(&action.sa_mask);
  for (std::size_t i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &spool.previous[i]);
  return true;
}

void uninstall_signal_spool() {
  if (spool.dir_fd < 0) return;
  for (std::size_t i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &spool.previous[i], nullptr);
  close(spool.dir_fd);
  spool.dir_fd = -1;
}

void let_abort_pass() {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(SIGABRT, &fallback, nullptr);
}

}  // namespace shell::report::detail
