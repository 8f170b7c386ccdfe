// The start-at-logon commands of the pages: the entry they switch, and the texts a failure is
// reported with and answered with.

#include <errno.h>
#include <glib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "commands/commands.h"
#include "lifecycle/autostart.h"
#include "shell/testing/temp_folder.h"

namespace zarevo {
namespace {

namespace fs = std::filesystem;
using shell::Json;
using testing::CapturedReports;
using testing::FakeApp;

// Each test drives the commands as a page does: a message from the window "setting" goes through
// the fake platform to the command handler, and the start-at-logon entry lands in a temporary
// folder.
class AutostartCommands : public ::testing::Test {
protected:
  AutostartCommands() {
    for (const char* name : {"check_autostart", "change_autostart", "autostart_alert_close"}) {
      f.access.allowed[name] = {{{true, ""}, {"*"}, {}, std::nullopt}};
    }
    auto settings = autostart_settings();
    // Only the folder is replaced. Program and name stay as autostart_settings() gives them, which
    // TheEntryStartsThisProgramWithoutArguments relies on, while the user's own entry is left
    // alone.
    settings.folder = folder;
    fill_autostart_commands(table, f.app, std::make_shared<const shell::autostart::AutoStart>(settings));
    f.app.set_command_handler(command_handler(table));
    f.add("setting", true);
  }

  shell::Reply call(const std::string& command, Json args = Json::object()) {
    const auto reply = f.platform.send("setting", Json{{"cmd", command}, {"payload", std::move(args)}}.dump());
    EXPECT_TRUE(reply) << command << " was not answered";
    // A missing answer becomes an error reply, so the caller's checks fail with a readable value
    // instead of reading an empty optional.
    return reply.value_or(shell::Reply::error("<no answer>"));
  }

  shell::testing::TempFolder temp;
  // Members are initialised in the order they are declared, so temp has to stay above folder, and
  // folder above file.
  fs::path folder = temp.path / "autostart";
  fs::path file = folder / "com.zarevo-plus.desktop";
  FakeApp f;
  CommandTable table;
};

TEST_F(AutostartCommands, ChangeSwitchesTheEntryThatCheckReads) {
  CapturedReports reports;
  // An entry that does not exist is an answer of false, not a failure.
  EXPECT_EQ(call("check_autostart").value, false);

  const auto on = call("change_autostart", {{"open", true}});
  EXPECT_TRUE(on.ok);
  EXPECT_EQ(on.value, nullptr);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(call("check_autostart").value, true);

  EXPECT_TRUE(call("change_autostart", {{"open", false}}).ok);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(call("check_autostart").value, false);
  EXPECT_TRUE(reports.all().empty());
}

TEST_F(AutostartCommands, TheEntryStartsThisProgramWithoutArguments) {
  ASSERT_TRUE(call("change_autostart", {{"open", true}}).ok);
  const std::string program = fs::read_symlink("/proc/self/exe").string();
  const std::string text = shell::testing::read_text(file);
  // The line breaks on both sides make this a match of the whole line: one argument added after
  // the program would fail it.
  EXPECT_NE(text.find("\nExec=" + shell::autostart::exec_argument(program) + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nName=Zarevo Didu\n"), std::string::npos) << text;
}

TEST_F(AutostartCommands, FailuresAreReportedAndAnsweredWithTheSameText) {
  struct Case {
    std::function<void()> arrange;
    std::string command;
    Json args;
    std::string prefix;
    std::string cause;
  };
  // A plain file where the folder belongs gives ENOTDIR, a directory with content at the entry's
  // path gives EISDIR, and a link that points to itself gives ELOOP. The expected cause comes from
  // g_strerror, so it follows the locale of the run.
  const Case cases[] = {
      {[&] { std::ofstream(folder) << "in the way"; },
       "change_autostart",
       {{"open", true}},
       "[auto_start] enable autostart failed: cannot create " + folder.string() + ": ",
       g_strerror(ENOTDIR)},
      {[&] { fs::create_directories(file / "inside"); },
       "change_autostart",
       {{"open", false}},
       "[auto_start] disable autostart failed: cannot remove " + file.string() + ": ",
       g_strerror(EISDIR)},
      {[&] {
         fs::create_directories(folder);
         fs::create_symlink(file, file);
       },
       "check_autostart", Json::object(), "[auto_start] check autostart failed: ", g_strerror(ELOOP)},
  };
  for (const auto& c : cases) {
    // The first case leaves a plain file at this path, and the second could not create its
    // directories below it.
    fs::remove_all(folder);
    c.arrange();
    // A new capture for each case keeps the count of exactly one report free of the cases before
    // it.
    CapturedReports reports;
    const auto reply = call(c.command, c.args);
    EXPECT_FALSE(reply.ok) << c.prefix;
    ASSERT_EQ(reports.all().size(), 1u) << c.prefix;
    EXPECT_EQ(reports.all()[0].first, Level::Error) << c.prefix;
    const std::string& message = reports.all()[0].second;
    EXPECT_EQ(reply.value, message);
    // Only the two ends of the text are compared, since the check case does not fix what stands
    // between its prefix and the cause.
    EXPECT_TRUE(message.starts_with(c.prefix)) << message;
    EXPECT_TRUE(message.ends_with(c.cause)) << message;
  }
}

TEST_F(AutostartCommands, AlertCloseAsksTheAlertWindowToClose) {
  f.add("auto-start-alert", true);
  f.platform.clear_log();
  EXPECT_EQ(call("autostart_alert_close").value, nullptr);
  EXPECT_EQ(f.platform.log_lines("request_close"), std::vector<std::string>{"request_close auto-start-alert"});
}

}  // namespace
}  // namespace zarevo
