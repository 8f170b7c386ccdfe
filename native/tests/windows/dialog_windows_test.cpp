// The settings, error and account dialogs opened with data: who receives it, in what order
// against the window coming forward, and what a refused window operation leaves behind.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/utils.h"
#include "app_fixture.h"
#include "commands/commands.h"
#include "windows/dialog_windows.h"

namespace zarevo {
namespace {

using shell::Json;
using testing::CapturedReports;
using testing::FakeApp;

// Commands are sent as a page would send them, with the command table mounted on a fake platform.
// The tests then read the outcome back from the platform's log, its deliveries and its windows,
// not from the dialog code.
class DialogWindows : public ::testing::Test {
protected:
  // The order matters: the listen calls at the end go through call(), so the access entries, the
  // command handler and the sending windows have to be in place by then.
  DialogWindows() {
    for (const char* name : {"setting_open", "error_open", "gnb_account_open", "plugin:event|listen"}) {
      f.access.allowed[name] = {{{true, ""}, {"*"}, {}, std::nullopt}};
    }
    fill_dialog_window_commands(table, f.app);
    f.app.set_command_handler(command_handler(table));
    f.add("main", true);
    for (const char* label : {"setting", "error", "account"}) f.add(label);
    // Every dialog page and main listen to every dialog event: only the named one may hear.
    for (const char* label : {"main", "setting", "error", "account"}) {
      for (const char* event : {"onSettingOpenSection", "onErrorData", "onAccountData"}) {
        EXPECT_TRUE(call("plugin:event|listen", {{"event", event}, {"handler", 1}}, label).ok);
      }
    }
    // Setup leaves lines of its own in the log. Two tests later expect an empty or exact log, so
    // each starts from a clean one.
    f.platform.clear_log();
  }

  // A command without an answer fails the test here but does not stop it. The caller gets an error
  // reply instead, so its own check of ok has something to read.
  shell::Reply call(const std::string& command, Json args, const std::string& from = "main") {
    const auto reply = f.platform.send(from, Json{{"cmd", command}, {"payload", std::move(args)}}.dump());
    EXPECT_TRUE(reply) << command;
    return reply.value_or(shell::Reply::error("<no answer>"));
  }
  // The window operations and deliveries, in order ("eval" is a delivery to a page).
  std::vector<std::string> steps(const std::string& label) {
    std::vector<std::string> out;
    for (const auto& line : f.platform.log()) {
      // Whole lines are compared, so operations on other windows and other kinds of operation on
      // this one, such as a move, drop out and only the relative order of the three is judged.
      if (line == "eval " + label || line == "show " + label || line == "focus " + label) out.push_back(line);
    }
    return out;
  }

  FakeApp f;
  CommandTable table;
};

TEST_F(DialogWindows, DataGoesToTheNamedWindowOnlyAndInTheDialogsOrder) {
  struct Case {
    const char* command;
    Json args;
    const char* label;
    std::string payload;  // as the page receives it, members in order
    std::vector<std::string> steps;
  };
  // The address comes from the same helper the program uses, so the expected account payload holds
  // wherever that address points.
  const std::string web = web_server_url();
  // The setting dialog gets its data after it has come forward, the other two before they are
  // shown. The error payload also differs from its arguments: buttonLabel arrives as button_label
  // and ahead of body, and an empty body is still sent as "".
  const Case cases[] = {
      {"setting_open",
       {{"section", "autoStart"}},
       "setting",
       R"("autoStart")",
       {"show setting", "focus setting", "eval setting"}},
      {"error_open",
       {{"title", "T"}, {"body", ""}, {"buttonLabel", "OK"}},
       "error",
       R"({"title":"T","button_label":"OK","body":""})",
       {"eval error", "show error", "focus error"}},
      {"gnb_account_open",
       {{"name", "Ann"}, {"email", "a@b.c"}, {"theme", "dark"}, {"isNew", true}},
       "account",
       R"({"web":")" + web + R"(","name":"Ann","email":"a@b.c","theme":"dark","isNew":true})",
       {"eval account", "show account", "focus account"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // This empties the operation log, not the deliveries: the count after the loop still expects
    // one for setting, although the log has been cleared twice since.
    f.platform.clear_log();
    const auto reply = call(c.command, c.args);
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.value, nullptr);
    EXPECT_EQ(steps(c.label), c.steps);
    const auto delivered = f.platform.dispatched(c.label);
    // An assertion, because back() on an empty list is undefined.
    ASSERT_FALSE(delivered.empty());
    // Comparing text instead of parsed JSON is what pins the order of the members.
    EXPECT_NE(delivered.back().find(R"("payload":)" + c.payload), std::string::npos) << delivered.back();
    EXPECT_TRUE(f.platform.window(c.label)->visible);
  }
  // Each page listens to all three events, yet hears only its own once.
  for (const char* label : {"setting", "error", "account"}) EXPECT_EQ(f.platform.dispatched(label).size(), 1u) << label;
  EXPECT_TRUE(f.platform.dispatched("main").empty());
}

TEST_F(DialogWindows, SettingWithoutASectionOpensAndSendsNothing) {
  // A section that is left out and one that is null must behave alike: the window opens and no
  // event goes out.
  for (const Json& args : {Json::object(), Json{{"section", nullptr}}}) {
    EXPECT_TRUE(call("setting_open", args).ok);
  }
  EXPECT_TRUE(f.platform.window("setting")->visible);
  EXPECT_TRUE(f.platform.dispatched("setting").empty());
}

TEST_F(DialogWindows, AnOpenDialogKeepsItsPlaceAndTakesTheNewData) {
  ASSERT_TRUE(call("error_open", {{"title", "one"}, {"body", "b"}, {"buttonLabel", "OK"}}).ok);
  // Position and focus are changed by hand after the first opening, so the second can be seen to
  // leave the one alone and restore the other.
  f.platform.window("error")->position = {7, 9};
  f.platform.window("error")->focused = false;
  f.platform.clear_log();
  ASSERT_TRUE(call("error_open", {{"title", "two"}, {"body", "b"}, {"buttonLabel", "OK"}}).ok);
  // No show line, since the window is already visible. The data still goes first, then the focus.
  EXPECT_EQ(steps("error"), (std::vector<std::string>{"eval error", "focus error"}));
  EXPECT_EQ(f.platform.window("error")->position.x, 7);
  EXPECT_TRUE(f.platform.window("error")->focused);
  EXPECT_NE(f.platform.dispatched("error").back().find(R"("title":"two")"), std::string::npos);
}

TEST_F(DialogWindows, AMissingWindowGetsNothingAndIllTypedArgumentsAreRefused) {
  f.platform.destroy_window("account");
  f.platform.destroy_window("setting");
  f.platform.clear_log();
  EXPECT_TRUE(call("gnb_account_open", {{"name", "A"}, {"email", "e"}, {"theme", "t"}, {"isNew", false}}).ok);
  EXPECT_TRUE(call("setting_open", {{"section", "autoStart"}}).ok);
  // Both calls succeeded, yet no window was touched and no page received anything, main included.
  EXPECT_TRUE(f.platform.log().empty());

  // buttonLabel is missing here, and below section is a number. The error window still exists, so
  // the empty log shows that arguments are refused before any window operation.
  EXPECT_FALSE(call("error_open", {{"title", "T"}, {"body", "b"}}).ok);
  EXPECT_FALSE(call("setting_open", {{"section", 3}}).ok);
  EXPECT_TRUE(f.platform.log().empty());
}

TEST_F(DialogWindows, ARefusedShowIsReportedAndTheDataStillArrives) {
  // For the error dialog the data goes out before the show, and a refused show must neither take
  // it back nor turn the reply into a failure.
  f.platform.refuse("show", "error");
  CapturedReports reports;
  EXPECT_TRUE(call("error_open", {{"title", "T"}, {"body", "b"}, {"buttonLabel", "OK"}}).ok);
  EXPECT_EQ(f.platform.dispatched("error").size(), 1u);
  ASSERT_EQ(reports.all().size(), 1u);
  EXPECT_EQ(reports.all()[0].first, Level::Error);
  // The program goes on: the next dialog opens as usual.
  EXPECT_TRUE(call("setting_open", {{"section", "autoStart"}}).ok);
  EXPECT_TRUE(f.platform.window("setting")->visible);
}

}  // namespace
}  // namespace zarevo
