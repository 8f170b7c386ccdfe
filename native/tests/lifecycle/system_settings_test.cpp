// The start-up apps settings: the running desktop's own settings program when it is
// installed, else the autostart folder; the other pages open nothing.

#include <glib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "lifecycle/system_settings.h"
#include "shell/testing/temp_folder.h"

namespace zarevo {
namespace {

namespace fs = std::filesystem;
using testing::CapturedReports;
using testing::FakeApp;
using testing::ScopedEnv;

class StartupAppsSettings : public ::testing::Test {
protected:
  // PATH holds only the given programs.
  void install(const std::vector<std::string>& programs, fs::perms mode = fs::perms::owner_all) {
    // Starting from an empty folder means that a program from an earlier call cannot be found
    // again; install({}) therefore leaves PATH with nothing to start.
    fs::remove_all(bin);
    fs::create_directories(bin);
    for (const auto& name : programs) {
      // The temporary stream closes at the end of this statement, so the file exists before its
      // mode is set. The default mode makes it executable for the owner, which the lookup needs.
      std::ofstream(bin / name) << "#!/bin/sh\n";
      fs::permissions(bin / name, mode);
    }
  }

  void open(SystemSettingsPage page = SystemSettingsPage::StartupApps) {
    // The log is emptied first, so it holds the outcome of this one call, and drained afterwards,
    // so that work left queued by the call shows up before a test reads it.
    f.platform.clear_log();
    open_system_settings_page(f.app, page, folder);
    f.platform.drain();
  }

  std::string folder_uri() const { return "open_uri file://" + folder.string(); }

  shell::testing::TempFolder temp;
  // The order of these members matters: bin and folder are built from temp, path from bin, and the
  // fake app comes last so that it is created with PATH already replaced.
  fs::path bin = temp.path / "bin";
  fs::path folder = temp.path / "config" / "autostart";
  ScopedEnv path{{"PATH", bin.string()}};
  FakeApp f;
};

TEST_F(StartupAppsSettings, TheRunningDesktopsOwnSettingsOpenWhereInstalled) {
  // started is what follows the bin folder in the log line, arguments included: for KDE the
  // expected line is "spawn <bin>/systemsettings kcm_autostart".
  struct Case {
    std::optional<std::string> desktop;
    std::vector<std::string> installed;
    std::string started;  // empty: the folder opens instead
  };
  // The table fixes the lookup rules: the name matches in either case (XFCE, xfce), a
  // colon-separated list matches by one of its names (ubuntu:GNOME), and GNOME prefers
  // gnome-session-properties to gnome-tweaks when both are there. Another desktop's program is not
  // borrowed: KDE with only xfce4-session-settings installed opens the folder.
  const Case cases[] = {
      {"XFCE", {"xfce4-session-settings"}, "xfce4-session-settings"},
      {"xfce", {"xfce4-session-settings"}, "xfce4-session-settings"},
      {"KDE", {"systemsettings"}, "systemsettings kcm_autostart"},
      {"X-Cinnamon", {"cinnamon-settings"}, "cinnamon-settings startup"},
      {"GNOME", {"gnome-session-properties", "gnome-tweaks"}, "gnome-session-properties"},
      {"ubuntu:GNOME", {"gnome-tweaks"}, "gnome-tweaks"},
      {"Budgie:GNOME", {"gnome-tweaks"}, "gnome-tweaks"},
      {"XFCE", {}, ""},
      {"KDE", {"xfce4-session-settings"}, ""},
      {"Hyprland", {"xfce4-session-settings"}, ""},
      {std::nullopt, {"xfce4-session-settings"}, ""},
  };
  for (const auto& c : cases) {
    install(c.installed);
    // A folder left by the previous case would make the directory check below pass or fail for the
    // wrong reason.
    fs::remove_all(folder);
    const ScopedEnv desktop{{"XDG_CURRENT_DESKTOP", c.desktop}};
    CapturedReports reports;
    open();
    const std::string expected = c.started.empty() ? folder_uri() : "spawn " + (bin / c.started).string();
    EXPECT_EQ(f.platform.log(), std::vector<std::string>{expected}) << c.desktop.value_or("(none)");
    // The folder is made only when it is what opens.
    EXPECT_EQ(fs::is_directory(folder), c.started.empty()) << c.desktop.value_or("(none)");
    // Falling back to the folder because no program is installed is a normal outcome, not an error
    // to report.
    EXPECT_TRUE(reports.all().empty());
  }
}

TEST_F(StartupAppsSettings, AProgramThatCannotRunIsNotTried) {
  // The file is found by name but has no execute bit, so existence alone must not be enough to
  // choose it. The log then holds the folder alone, with no spawn attempt before it.
  install({"mate-session-properties"}, fs::perms::owner_read | fs::perms::owner_write);
  const ScopedEnv desktop{{"XDG_CURRENT_DESKTOP", "MATE"}};
  open();
  EXPECT_EQ(f.platform.log(), std::vector<std::string>{folder_uri()});
}

TEST_F(StartupAppsSettings, FailuresAreReportedAndTheFolderIsTheFallback) {
  install({"xfce4-session-settings"});
  const ScopedEnv desktop{{"XDG_CURRENT_DESKTOP", "XFCE"}};
  {
    CapturedReports reports;
    // The program is found but its start fails, so the log holds two entries, the attempt and then
    // the folder, and the report carries the platform's own error text.
    f.platform.fail_spawn("Failed to execute child process");
    open();
    EXPECT_EQ(f.platform.log(),
              (std::vector<std::string>{"spawn " + (bin / "xfce4-session-settings").string(), folder_uri()}));
    EXPECT_EQ(reports.messages(), std::vector<std::string>{"[open_system_settings] cannot start " +
                                                           (bin / "xfce4-session-settings").string() +
                                                           ": Failed to execute child process"});
  }
  // With no program left, the next two blocks go straight to the folder.
  install({});
  {
    CapturedReports reports;
    f.platform.fail_open_uri("No application is registered as handling this file");
    open();
    EXPECT_EQ(reports.messages(),
              std::vector<std::string>{"[open_system_settings] cannot open file://" + folder.string() +
                                       ": No application is registered as handling this file"});
  }
  {
    // A plain file takes the folder's place. Writing it relies on the opens above having created
    // the parent "config" folder, which remove_all(folder) leaves standing.
    fs::remove_all(folder);
    std::ofstream(folder) << "in the way";
    CapturedReports reports;
    open();
    EXPECT_TRUE(f.platform.log().empty());
    // g_strerror gives the text in the current locale, so the expectation asks for it instead of
    // spelling it out.
    EXPECT_EQ(reports.messages(), std::vector<std::string>{"[open_system_settings] cannot create " + folder.string() +
                                                           ": " + g_strerror(ENOTDIR)});
  }
}

TEST_F(StartupAppsSettings, AccessibilityAndScreenRecordingOpenNothing) {
  // The program that the start-up page would start is installed, so an empty log comes from the
  // page asked for and not from a missing program.
  install({"xfce4-session-settings"});
  const ScopedEnv desktop{{"XDG_CURRENT_DESKTOP", "XFCE"}};
  CapturedReports reports;
  for (const auto page : {SystemSettingsPage::Accessibility, SystemSettingsPage::ScreenRecording}) {
    open(page);
    EXPECT_TRUE(f.platform.log().empty());
  }
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(reports.all().empty());
}

}  // namespace
}  // namespace zarevo
