// Fatal errors in a child process: a signal leaves a spool file and still kills the child
// with that signal, and the next start sends the file; an uncaught exception is sent by the
// dying thread itself before the abort.
//
// The child is this test program started again with REPORTER_TEST_CHILD set: it runs its
// case before main() and dies. A plain fork() of a process with threads (the test server)
// can leave the child with a lock that nobody will release, the sanitizers' allocator lock
// among them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "reporter_envelope_lines.h"
#include "reporter_http_server.h"
#include "shell/reporter.h"
#include "shell/testing/temp_folder.h"

// Crashes copies of this test program on purpose and checks what they leave behind. The parent
// passes a case number, the server's URL and a spool folder in an environment variable; the copy
// sees the variable during static initialisation, installs a Reporter and fails in the chosen way.
// The parent collects the child's output and wait status, then looks at the spool folder and at
// the requests the loopback server received. For signals it also starts a second Reporter on the
// same folder, which has to send the stored report and remove the file.
extern char** environ;

namespace shell::report {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::event_of;
using testing::HttpServer;

// Its presence makes the program a child, and its value is the scenario that run_child_case()
// parses.
constexpr const char* kChildVariable = "REPORTER_TEST_CHILD";

// Writes the page's address to standard output, for the parent, then writes to the page.
void fault_on_a_protected_page() {
  // PROT_NONE forbids reads and writes, so the store below raises SIGSEGV at an address known
  // beforehand.
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // Exit codes tell a broken set-up from a crash: the parent expects death by signal, so a normal
  // exit fails its assertion.
  if (page == MAP_FAILED) _exit(4);
  char text[32];
  const int n = std::snprintf(text, sizeof text, "0x%llx",
                              static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(page)));
  // write() goes straight to the pipe; text left in a stdio buffer would be lost when the signal
  // kills the process.
  if (write(1, text, static_cast<std::size_t>(n)) != n) _exit(4);
  *static_cast<volatile char*>(page) = 1;
}

// One way to die by a signal. The name and number are also what the spool file and the event sent
// later must contain.
struct SignalCase {
  const char* name;
  int signal;
  void (*crash)();
  bool fault;  // the kernel gives the faulting address
};
// The parent passes an index into this table and the child looks it up in its own copy, which
// works because both run the same binary. raise() and abort() involve no faulting address, so only
// the last case, a real fault, checks one.
const SignalCase kSignalCases[] = {
    {"SIGSEGV", SIGSEGV, [] { raise(SIGSEGV); }, false}, {"SIGABRT", SIGABRT, [] { std::abort(); }, false},
    {"SIGBUS", SIGBUS, [] { raise(SIGBUS); }, false},    {"SIGFPE", SIGFPE, [] { raise(SIGFPE); }, false},
    {"SIGILL", SIGILL, [] { raise(SIGILL); }, false},    {"SIGSEGV", SIGSEGV, fault_on_a_protected_page, true},
};

// One way to reach std::terminate, with the exception type, value and message the event must
// carry.
struct TerminateCase {
  const char* name;
  void (*fail)();
  const char* type;
  const char* value;
  const char* message;
};
// A thrown int has no what(), so its value is empty and the message ends after the type. With no
// active exception, a fixed text serves as both value and message.
const TerminateCase kTerminateCases[] = {
    {"std::runtime_error", [] { throw std::runtime_error("boom"); }, "std::runtime_error", "boom",
     "Uncaught exception std::runtime_error: boom"},
    {"not an std::exception", [] { throw 42; }, "int", "", "Uncaught exception int"},
    {"terminate without an exception", [] { std::terminate(); }, "std::terminate",
     "terminate called without an active exception", "terminate called without an active exception"},
};

Options options_for(const std::string& url, const fs::path& spool_dir) {
  Options options;
  options.release = "sample-test@1.0.0";
  options.environment = "real";
  options.spool_dir = spool_dir;
  options.shutdown_timeout = 200ms;
  // The factory ignores the options it is handed and posts to the given URL, so no dsn has to be
  // set.
  options.transport = [url](const Options&) {
    return std::make_shared<HttpTransport>(url, std::make_shared<HttpClient>());
  };
  return options;
}

// In the child: "<signal|terminate> <case> <report url> <spool folder>". Never returns.
[[noreturn]] void run_child_case(const std::string& scenario) {
  // The crashes are intended, so core files are switched off for this process.
  const rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
  // The fields are split at white space, so neither the URL nor the spool path may contain a
  // space.
  std::istringstream in(scenario);
  std::string kind, url, spool;
  std::size_t index = 0;
  in >> kind >> index >> url >> spool;
  Options options = options_for(url, spool);
  options.capture_fatal = true;
  Reporter reporter(std::move(options));
  // Without the handlers in place the crash would prove nothing; code 2 reports that to the
  // parent.
  if (!reporter.installed()) _exit(2);
  if (kind == "signal" && index < std::size(kSignalCases)) kSignalCases[index].crash();
  if (kind == "terminate" && index < std::size(kTerminateCases)) {
    // An exception that leaves a thread's function calls std::terminate on that thread, so the
    // dying thread is not the main one.
    std::thread worker(kTerminateCases[index].fail);
    worker.join();
  }
  // Reached for an unknown kind or index, or when the chosen case failed to kill the process.
  _exit(3);
}

// The initialiser runs before main(), so a child never gets as far as running tests. It has to
// stay below the two case tables and kChildVariable, because initialisation within a file goes
// from top to bottom. In the parent the variable is unset and the result is just false.
[[maybe_unused]] const bool kChild = [] {
  if (const char* scenario = std::getenv(kChildVariable)) run_child_case(scenario);
  return false;
}();

// The raw status from waitpid(), to be read with the W... macros, and whatever the child wrote to
// standard output.
struct ChildResult {
  int status = 0;
  std::string output;
};

// Starts this binary again with the scenario in its environment, reads its standard output to the
// end and then reaps it. Throws if the pipe or the child cannot be created.
ChildResult run_child(const std::string& scenario) {
  int out[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child; the copy that dup2 makes as
  // descriptor 1 does not inherit the flag and stays open.
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<std::string> variables;
  for (char** entry = environ; *entry; ++entry) variables.emplace_back(*entry);
  variables.push_back(std::string(kChildVariable) + "=" + scenario);
  std::vector<char*> envp;
  envp.reserve(variables.size() + 1);
  // Pointers are taken only once the vector is complete, since growing it would move the strings
  // and leave earlier pointers dangling.
  for (auto& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  char name[] = "reporter-child";
  char* argv[] = {name, nullptr};
  pid_t pid = 0;
  // /proc/self/exe names the running test program wherever it was built. The child gets no
  // arguments, only the changed environment.
  const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent holds a write end, read() below would never see the end of the output.
  close(out[1]);
  ChildResult result;
  if (spawned != 0) {
    close(out[0]);
    throw std::runtime_error("posix_spawn");
  }
  char chunk[256];
  // Drained before waitpid(), so a child with much output cannot block on a full pipe while the
  // parent waits for it.
  for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;)
    result.output.append(chunk, static_cast<std::size_t>(n));
  close(out[0]);
  waitpid(pid, &result.status, 0);
  return result;
}

std::vector<fs::path> files_in(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  // With the error code, a folder that does not exist gives an empty list, not an exception.
  for (const auto& entry : fs::directory_iterator(dir, ec)) files.push_back(entry.path());
  return files;
}

TEST(ReportFatalSignal, SpoolFileAtTheCrashReportAtTheNextStart) {
  for (std::size_t i = 0; i < std::size(kSignalCases); ++i) {
    const SignalCase& c = kSignalCases[i];
    SCOPED_TRACE(std::string(c.name) + (c.fault ? " by a real fault" : " raised"));
    shell::testing::TempFolder folder;
    // Neither of the two inner folders exists yet, so the child's Reporter has to create them for
    // the file to appear.
    const fs::path spool = folder.path / "com.test" / "crash";
    HttpServer server;

    const ChildResult child = run_child("signal " + std::to_string(i) + " " + server.url() + " " + spool.string());
    // A normal exit shows up here as a raw status: _exit(2) is printed as 512, which is 2 * 256.
    ASSERT_TRUE(WIFSIGNALED(child.status)) << "exit status " << child.status;
    EXPECT_EQ(WTERMSIG(child.status), c.signal);

    const auto files = files_in(spool);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".crash");
    const std::string text = shell::testing::read_text(files[0]);
    EXPECT_NE(text.find("signal=" + std::to_string(c.signal) + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("name=") + c.name + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("release=sample-test@1.0.0\n"), std::string::npos) << text;
    if (c.fault) {
      ASSERT_FALSE(child.output.empty());
      EXPECT_NE(text.find("address=" + child.output + "\n"), std::string::npos) << text;
    }
    // Nothing was sent by the dying child.
    EXPECT_TRUE(server.requests().empty());

    {
      // A different release from the child's, so the check below can tell whether the event names
      // the build that crashed or the one that reports it.
      Options next_start = options_for(server.url(), spool);
      next_start.release = "sample-test@2.0.0";
      Reporter reporter(std::move(next_start));
      EXPECT_TRUE(reporter.flush(10s));
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const Json event = event_of(requests[0].body);
    ASSERT_TRUE(event.is_object());
    EXPECT_EQ(event["level"], "fatal");
    EXPECT_EQ(event["release"], "sample-test@1.0.0");  // the release that crashed
    EXPECT_EQ(event["message"]["formatted"],
              std::string("Fatal signal ") + c.name + " (" + std::to_string(c.signal) + ")");
    const Json& exception = event["exception"]["values"].at(0);
    EXPECT_EQ(exception["type"], c.name);
    EXPECT_EQ(exception["mechanism"]["type"], "signalhandler");
    EXPECT_EQ(exception["mechanism"]["meta"]["signal"]["number"], c.signal);
    if (c.fault) {
      EXPECT_EQ(exception["value"], "Fatal signal 11 at " + child.output);
    }
    // A report that has been sent must not be sent again at the following start.
    EXPECT_TRUE(files_in(spool).empty());
  }
}

TEST(ReportFatalSignal, UnreadableSpoolFileIsRemovedUnsent) {
  shell::testing::TempFolder folder;
  HttpServer server;
  // The first file has the right extension but unusable content; the second has plausible content
  // but the extension of an unfinished file.
  std::ofstream(folder.path / "signal-1-1.crash") << "not what the handler writes\n";
  std::ofstream(folder.path / "signal-1-2.tmp") << "signal=11\ntime=1\n";
  {
    Reporter reporter(options_for(server.url(), folder.path));
    EXPECT_TRUE(reporter.flush(10s));
  }
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(fs::exists(folder.path / "signal-1-1.crash"));
  // Half-written files are no reports.
  EXPECT_TRUE(fs::exists(folder.path / "signal-1-2.tmp"));
}

TEST(ReportFatalTerminate, TheDyingThreadSendsTheExceptionBeforeTheAbort) {
  for (std::size_t i = 0; i < std::size(kTerminateCases); ++i) {
    const TerminateCase& c = kTerminateCases[i];
    SCOPED_TRACE(c.name);
    shell::testing::TempFolder folder;
    const fs::path spool = folder.path / "crash";
    HttpServer server;

    const ChildResult child = run_child("terminate " + std::to_string(i) + " " + server.url() + " " + spool.string());
    ASSERT_TRUE(WIFSIGNALED(child.status)) << "exit status " << child.status;
    EXPECT_EQ(WTERMSIG(child.status), SIGABRT);

    // Sent and answered before the child died: no waiting here.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/sentry");
    const Json event = event_of(requests[0].body);
    ASSERT_TRUE(event.is_object());
    EXPECT_EQ(event["level"], "fatal");
    EXPECT_EQ(event["message"]["formatted"], c.message);
    const Json& exception = event["exception"]["values"].at(0);
    EXPECT_EQ(exception["type"], c.type);
    EXPECT_EQ(exception["value"], c.value);
    EXPECT_EQ(exception["mechanism"], (Json{{"type", "terminate"}, {"handled", false}}));
    // Only the presence of frames is checked, as the addresses vary from run to run.
    EXPECT_FALSE(exception["stacktrace"]["frames"].empty());
    EXPECT_EQ(event["threads"]["values"].at(0)["crashed"], true);
    // The abort that follows leaves no second report.
    EXPECT_TRUE(files_in(spool).empty());
  }
}

}  // namespace
}  // namespace shell::report
