// Fatal errors in a forked child: a signal leaves a spool file and still kills the child
// with that signal, and the next start sends the file; an uncaught exception is sent by the
// dying thread itself before the abort.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "reporter_envelope_lines.h"
#include "reporter_http_server.h"
#include "shell/reporter.h"

namespace shell::report {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::event_of;
using testing::HttpServer;

class TemporaryFolder {
public:
  TemporaryFolder() {
    char name[] = "/tmp/reporter-fatal-XXXXXX";
    if (!mkdtemp(name)) throw std::runtime_error("mkdtemp");
    path_ = name;
  }
  ~TemporaryFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

private:
  fs::path path_;
};

Options options_for(const HttpServer& server, const fs::path& spool_dir) {
  Options options;
  options.release = "zarevo-test@1.0.0";
  options.environment = "real";
  options.spool_dir = spool_dir;
  options.shutdown_timeout = 200ms;
  options.transport = [url = server.url()](const Options&) {
    return std::make_shared<HttpTransport>(url, std::make_shared<HttpClient>());
  };
  return options;
}

// Runs `body` in a forked child and returns its wait status. No core files.
int run_child(const std::function<void()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

std::vector<fs::path> files_in(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) files.push_back(entry.path());
  return files;
}

std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string hex(const void* address) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
  return text;
}

TEST(ReportFatalSignal, SpoolFileAtTheCrashReportAtTheNextStart) {
  // Mapped before the fork so that the parent knows the faulting address.
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  struct Case {
    const char* name;
    int signal;
    std::function<void()> crash;
    std::string address;  // in the spool when the kernel gives one
  };
  const std::vector<Case> cases = {
      {"SIGSEGV", SIGSEGV, [] { raise(SIGSEGV); }, ""},
      {"SIGABRT", SIGABRT, [] { std::abort(); }, ""},
      {"SIGBUS", SIGBUS, [] { raise(SIGBUS); }, ""},
      {"SIGFPE", SIGFPE, [] { raise(SIGFPE); }, ""},
      {"SIGILL", SIGILL, [] { raise(SIGILL); }, ""},
      {"SIGSEGV", SIGSEGV, [page] { *static_cast<volatile char*>(page) = 1; }, hex(page)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.address.empty() ? " raised" : " by a real fault"));
    TemporaryFolder folder;
    const fs::path spool = folder.path() / "com.test" / "crash";
    HttpServer server;

    const int status = run_child([&] {
      Options options = options_for(server, spool);
      options.capture_fatal = true;
      Reporter reporter(std::move(options));
      if (!reporter.installed()) _exit(2);
      c.crash();
      _exit(3);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);

    const auto files = files_in(spool);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".crash");
    const std::string text = read_text(files[0]);
    EXPECT_NE(text.find("signal=" + std::to_string(c.signal) + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("name=") + c.name + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("release=zarevo-test@1.0.0\n"), std::string::npos) << text;
    if (!c.address.empty()) {
      EXPECT_NE(text.find("address=" + c.address + "\n"), std::string::npos) << text;
    }
    // Nothing was sent by the dying child.
    EXPECT_TRUE(server.requests().empty());

    {
      Options next_start = options_for(server, spool);
      next_start.release = "zarevo-test@2.0.0";
      Reporter reporter(std::move(next_start));
      EXPECT_TRUE(reporter.flush(10s));
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const Json event = event_of(requests[0].body);
    ASSERT_TRUE(event.is_object());
    EXPECT_EQ(event["level"], "fatal");
    EXPECT_EQ(event["release"], "zarevo-test@1.0.0");  // the release that crashed
    EXPECT_EQ(event["message"]["formatted"], std::string("Fatal signal ") + c.name + " (" +
                                                 std::to_string(c.signal) + ")");
    const Json& exception = event["exception"]["values"].at(0);
    EXPECT_EQ(exception["type"], c.name);
    EXPECT_EQ(exception["mechanism"]["type"], "signalhandler");
    EXPECT_EQ(exception["mechanism"]["meta"]["signal"]["number"], c.signal);
    if (!c.address.empty()) {
      EXPECT_EQ(exception["value"], "Fatal signal 11 at " + c.address);
    }
    EXPECT_TRUE(files_in(spool).empty());
  }
  munmap(page, 4096);
}

TEST(ReportFatalSignal, UnreadableSpoolFileIsRemovedUnsent) {
  TemporaryFolder folder;
  HttpServer server;
  fs::create_directories(folder.path());
  std::ofstream(folder.path() / "signal-1-1.crash") << "not what the handler writes\n";
  std::ofstream(folder.path() / "signal-1-2.tmp") << "signal=11\ntime=1\n";
  {
    Reporter reporter(options_for(server, folder.path()));
    EXPECT_TRUE(reporter.flush(10s));
  }
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(fs::exists(folder.path() / "signal-1-1.crash"));
  // Half-written files are no reports.
  EXPECT_TRUE(fs::exists(folder.path() / "signal-1-2.tmp"));
}

TEST(ReportFatalTerminate, TheDyingThreadSendsTheExceptionBeforeTheAbort) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    std::string type;
    std::string value;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"std::runtime_error", [] { throw std::runtime_error("boom"); }, "std::runtime_error", "boom",
       "Uncaught exception std::runtime_error: boom"},
      {"not an std::exception", [] { throw 42; }, "int", "", "Uncaught exception int"},
      {"terminate without an exception", [] { std::terminate(); }, "std::terminate",
       "terminate called without an active exception", "terminate called without an active exception"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolder folder;
    const fs::path spool = folder.path() / "crash";
    HttpServer server;

    const int status = run_child([&] {
      Options options = options_for(server, spool);
      options.capture_fatal = true;
      Reporter reporter(std::move(options));
      if (!reporter.installed()) _exit(2);
      std::thread worker(c.fail);
      worker.join();
      _exit(3);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGABRT);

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
    EXPECT_FALSE(exception["stacktrace"]["frames"].empty());
    EXPECT_EQ(event["threads"]["values"].at(0)["crashed"], true);
    // The abort that follows leaves no second report.
    EXPECT_TRUE(files_in(spool).empty());
  }
}

}  // namespace
}  // namespace shell::report
