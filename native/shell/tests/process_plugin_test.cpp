// Exit and restart for pages: which path each takes out of the application, and what a
// restart that cannot start leaves behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plugin_app.h"
#include "shell/plugins/process.h"
#include "shell/program.h"

namespace shell::process {
namespace {

// Drives the process plugin's exit and restart commands through a test application and compares
// the reply text, the exit requests seen and what the platform recorded. The fixture's handler
// notes the code of an exit request and can prevent the exit, which is how the tests tell an exit
// that asks first from a restart that does not. The last test needs no application: it compares
// this_program() with the running process.
const Command kProgram{"/opt/Sample App/sample-app", {"--automation", "two words", ""}};

class ProcessPluginTest : public ::testing::Test {
protected:
  ProcessPluginTest() {
    f.app().on_exit_request([this](ExitRequest& request) {
      // Recorded before the choice to prevent, so a refused exit still shows up in exit_requests.
      exit_requests.push_back(request.code);
      if (keep_running) request.prevent();
    });
  }

  testing::PluginApp f{{plugin(kProgram)}};
  std::vector<int> exit_requests;
  bool keep_running = false;
};

TEST_F(ProcessPluginTest, ExitIsAnExitRequestWithTheCode) {
  const auto reply = f.call("plugin:process|exit", {{"code", 3}});
  EXPECT_TRUE(reply.ok) << reply.value;
  EXPECT_EQ(exit_requests, std::vector<int>{3});
  EXPECT_EQ(f.platform.exit_code(), 3);
}

TEST_F(ProcessPluginTest, AnExitHandlerMayKeepTheApplication) {
  keep_running = true;
  EXPECT_TRUE(f.call("plugin:process|exit", {{"code", 0}}).ok);
  EXPECT_EQ(exit_requests, std::vector<int>{0});
  EXPECT_EQ(f.platform.exit_code(), std::nullopt);
}

TEST_F(ProcessPluginTest, ExitNeedsAnIntegerCode) {
  // A missing key, a string and a fraction: 1.5 is rejected, not rounded to 1.
  const std::pair<Json, std::string> cases[] = {
      {Json::object(), "invalid args `code` for command `exit`: command exit missing required key code"},
      {{{"code", "1"}}, "invalid args `code` for command `exit`: invalid type: string \"1\", expected i32"},
      {{{"code", 1.5}}, "invalid args `code` for command `exit`: invalid type: floating point `1.5`, expected i32"},
  };
  for (const auto& [args, rejection] : cases) {
    const auto reply = f.call("plugin:process|exit", args);
    EXPECT_FALSE(reply.ok) << args;
    EXPECT_EQ(reply.value, rejection) << args;
  }
  // Bad arguments are turned away before the exit handler is asked.
  EXPECT_TRUE(exit_requests.empty());
  EXPECT_EQ(f.platform.exit_code(), std::nullopt);
}

TEST_F(ProcessPluginTest, RestartStartsTheSameCommandThenEndsWithoutAsking) {
  keep_running = true;  // a handler that would keep this copy beside the new one
  const auto reply = f.call("plugin:process|restart");
  EXPECT_TRUE(reply.ok) << reply.value;
  // The order matters: the new copy is started before this one quits. The log joins the arguments
  // with spaces, so the blank at the end of the spawn entry is the empty third argument, which
  // must not be dropped.
  EXPECT_EQ(f.platform.log(),
            (std::vector<std::string>{"spawn /opt/Sample App/sample-app --automation two words ", "quit 0"}));
  EXPECT_TRUE(exit_requests.empty());
  EXPECT_EQ(f.platform.exit_code(), 0);
}

TEST_F(ProcessPluginTest, ARestartThatCannotStartKeepsThisCopyRunning) {
  f.platform.fail_spawn("Failed to execute child process (No such file or directory)");
  const auto reply = f.call("plugin:process|restart");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.value,
            "cannot start /opt/Sample App/sample-app again: Failed to execute child process (No such file or "
            "directory)");
  EXPECT_EQ(f.platform.exit_code(), std::nullopt);
}

TEST(ProcessPlugin, WithoutItsOwnFileTheProgramCannotRestart) {
  testing::PluginApp f{{plugin(Command{"", {}})}};
  const auto reply = f.call("plugin:process|restart");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.value, "cannot restart: the program's own file is unknown");
  // An empty program path is refused before a spawn is tried, so the platform logs nothing.
  EXPECT_TRUE(f.platform.log().empty());
}

TEST(ThisProgram, IsTheRunningFileWithItsArguments) {
  const Command self = this_program();
  EXPECT_EQ(self.program, std::filesystem::read_symlink("/proc/self/exe").string());
  // The arguments as googletest received them; the first is the program's name, which Command
  // keeps apart from args, hence begin() + 1.
  const auto given = ::testing::internal::GetArgvs();
  EXPECT_EQ(self.args, std::vector<std::string>(given.begin() + 1, given.end()));
}

}  // namespace
}  // namespace shell::process
