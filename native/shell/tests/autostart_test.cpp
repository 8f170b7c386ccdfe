// The autostart entry: what it says, how its Exec line survives odd program paths, when it
// counts as on, and what goes wrong with a folder that is not one.

#include <errno.h>
#include <gio/gdesktopappinfo.h>
#include <glib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plugin_app.h"
#include "shell/plugins/autostart.h"
#include "shell/testing/temp_folder.h"

namespace shell::autostart {
namespace {

namespace fs = std::filesystem;
using shell::testing::read_file;
using shell::testing::TempFolder;

// Runs the autostart entry against real files in a temporary folder: enable writes a desktop file,
// is_enabled reads it, disable removes it. The tests compare the file's text, let GLib and GIO
// read it back as a session would, and put files, folders or links in the way to provoke errors.
// Two tests go through PluginApp instead, to see the cleanup at start and the commands a page
// calls. The write helper creates missing parent folders and replaces what a file held.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// A program file the desktop can find and start.
void make_program(const fs::path& file) {
  write(file, "#!/bin/sh\n");
  // GIO looks the Exec program up as an executable, so without the execute bit it would refuse an
  // entry that is otherwise right.
  fs::permissions(file, fs::perms::owner_all);
}

class AutoStartTest : public ::testing::Test {
protected:
  // The identifier passed here gives the entry its file name, so it has to agree with the file
  // member below.
  AutoStart make(std::string program = "/usr/bin/sample-app", std::vector<std::string> args = {}) const {
    return AutoStart({folder, "test.sample-app", "Sample App", std::move(program), std::move(args)});
  }

  // Declared before folder and file, whose initialisers read its path.
  TempFolder temp;
  fs::path folder = temp.path / "config" / "autostart";
  fs::path file = folder / "test.sample-app.desktop";
};

TEST_F(AutoStartTest, EnableWritesAnOrdinaryStartOfTheProgram) {
  const AutoStart autostart = make();
  EXPECT_EQ(autostart.enable(), std::nullopt);
  EXPECT_EQ(read_file(file),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.5\n"
            "Name=Sample App\n"
            "Exec=/usr/bin/sample-app\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");
  // The mask keeps only the rwx bits. enable had to create the folder itself here, and it must
  // come out as 0700, open to its owner alone.
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  // Nothing is left beside it from the atomic write.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(ExecArgument, QuotesWhatTheDesktopWouldSplitOrExpand) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/sample-app", "/usr/bin/sample-app"},
      {"/opt/Sample App/sample-app", "\"/opt/Sample App/sample-app\""},
      {"/opt/a$HOME/x", "\"/opt/a\\$HOME/x\""},
      {"/opt/say \"hi\"/x", "\"/opt/say \\\"hi\\\"/x\""},
      {"/opt/back\\slash/x", "\"/opt/back\\\\slash/x\""},
      {"/opt/`id`/x", "\"/opt/\\`id\\`/x\""},
      {"/opt/it's/x", "\"/opt/it's/x\""},
      {"/opt/a;b|c&d/x", "\"/opt/a;b|c&d/x\""},
      {"/opt/100%/x", "/opt/100%%/x"},
      {"/opt/100% sure/x", "\"/opt/100%% sure/x\""},
      {"", "\"\""},
  };
  for (const auto& [arg, quoted] : cases) EXPECT_EQ(exec_argument(arg), quoted) << arg;
}

// What a session does with the entry: GIO loads it (and finds the program), then the Exec
// line is unescaped, its field codes expanded and it is split as the rules say.
TEST_F(AutoStartTest, TheSessionStartsExactlyTheProgramWhateverItsPath) {
  // Each name carries something that one of the two escaping layers has to protect; the newline
  // matters to the key file too, where a raw one would end the Exec line.
  const char* names[] = {"Sample App/sample-app",  "a$HOME b/sample-app",       "say \"hi\"/sample-app",
                         "back\\slash/sample-app", "slash\\\"quote/sample-app", "it's `id`/sample-app",
                         "two\nlines/sample-app"};
  for (const char* name : names) {
    const fs::path program = temp.path / "opt" / name;
    make_program(program);
    // Every round writes the same entry file, so enable also has to replace what the round before
    // left.
    ASSERT_EQ(make(program.string(), {"--flag=a b"}).enable(), std::nullopt) << name;

    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(file.c_str());
    EXPECT_NE(info, nullptr) << "GIO refused the entry for " << name;
    if (info) g_object_unref(info);

    GKeyFile* keys = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_file(keys, file.c_str(), G_KEY_FILE_NONE, nullptr));
    // This read undoes the key file's own escapes, turning a double backslash into one and \\n
    // into a newline. The quoting from exec_argument must therefore be escaped once more in the
    // file: \\$ in the argument is stored as \\\\$.
    gchar* exec = g_key_file_get_string(keys, G_KEY_FILE_DESKTOP_GROUP, "Exec", nullptr);
    gchar** argv = nullptr;
    // Undoes the second layer, the shell-like quoting. None of the names holds a percent sign, so
    // no field code needs expanding first.
    ASSERT_TRUE(exec && g_shell_parse_argv(exec, nullptr, &argv, nullptr)) << exec;
    // Copies the strings, so the comparison does not depend on argv, which is freed below.
    std::vector<std::string> parsed(argv, argv + g_strv_length(argv));
    EXPECT_EQ(parsed, (std::vector<std::string>{program.string(), "--flag=a b"})) << exec;
    g_strfreev(argv);
    g_free(exec);
    g_key_file_free(keys);
  }
}

TEST_F(AutoStartTest, OnOnlyWhileTheEntryIsThereAndNotSwitchedOff) {
  const std::string head = "[Desktop Entry]\nType=Application\nName=Sample App\nExec=/usr/bin/sample-app\n";
  struct Case {
    const char* what;
    std::optional<std::string> content;  // none: no file
    bool enabled;
  };
  // Either switch turns the entry off, Hidden=true or the GNOME key set to false. A file without
  // the desktop group, or one that is no key file at all, counts as off and not as an error.
  const Case cases[] = {
      {"absent", std::nullopt, false},
      {"plain", head, true},
      {"hidden", head + "Hidden=true\n", false},
      {"not hidden", head + "Hidden=false\n", true},
      {"off for GNOME", head + "X-GNOME-Autostart-enabled=false\n", false},
      {"on for GNOME", head + "X-GNOME-Autostart-enabled=true\n", true},
      {"no entry group", "[Other]\nExec=/usr/bin/sample-app\n", false},
      {"not a key file", "just text\n", false},
  };
  const AutoStart autostart = make();
  for (const auto& c : cases) {
    // Clears the round before, so that the absent case really has no file; removing a missing file
    // is no error.
    fs::remove(file);
    if (c.content) write(file, *c.content);
    const Status status = autostart.is_enabled();
    EXPECT_EQ(status.error, std::nullopt) << c.what;
    EXPECT_EQ(status.enabled, c.enabled) << c.what;
  }
}

TEST_F(AutoStartTest, DisableRemovesOurEntryOnlyAndMayRunTwice) {
  write(folder / "other-app.desktop", "[Desktop Entry]\nExec=other\n");
  // Shares the entry's whole name as a prefix, so a disable that matched by prefix would take it
  // too.
  write(folder / "test.sample-app.desktop.bak", "kept\n");
  const AutoStart autostart = make();
  ASSERT_EQ(autostart.enable(), std::nullopt);
  EXPECT_TRUE(autostart.is_enabled().enabled);

  EXPECT_EQ(autostart.disable(), std::nullopt);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(autostart.is_enabled().enabled);
  // The entry is already gone here, and that counts as success.
  EXPECT_EQ(autostart.disable(), std::nullopt);
  EXPECT_EQ(read_file(folder / "other-app.desktop"), "[Desktop Entry]\nExec=other\n");
  EXPECT_EQ(read_file(folder / "test.sample-app.desktop.bak"), "kept\n");
}

TEST_F(AutoStartTest, AStartClearsWhatAnEntryWriteKilledMidWayLeftAndNothingElse) {
  // A write killed mid-way leaves a temporary beside the entry, named for it.
  const std::string stale = ".test.sample-app.desktop.partial-Ab12cD";
  write(folder / stale, "[Desktop Entry]\nExec=half");
  // Near misses: a temporary of another application, and a name with the right ending but without
  // the leading dot and the partial mark. A looser match would delete one of them.
  const std::vector<std::string> others = {"other-app.desktop", ".other-app.desktop.partial-Ab12cD",
                                           "test.sample-app.desktop.Ab12cD"};
  for (const auto& name : others) write(folder / name, "theirs\n");

  // Setting up the application with the plugin is enough to clear the leftover; no command is
  // called.
  testing::PluginApp f{{plugin(std::make_shared<const AutoStart>(make()))}};
  EXPECT_FALSE(fs::exists(folder / stale));
  for (const auto& name : others) EXPECT_EQ(read_file(folder / name), "theirs\n") << name;
}

// Read-only folders stop nobody who runs as root, so the folder here is in the way instead.
TEST_F(AutoStartTest, FailuresSayWhatWentWrong) {
  const AutoStart autostart = make();

  // The folder's path is now a regular file, so it cannot be created as a directory and the system
  // answers ENOTDIR.
  write(folder, "a file where the folder should be\n");
  EXPECT_EQ(autostart.enable(), "cannot create " + folder.string() + ": " + g_strerror(ENOTDIR));
  fs::remove(folder);

  // Makes the entry's own path a directory with something in it, which can neither be replaced by
  // a file nor removed as one.
  fs::create_directories(file / "inside");
  const auto enabled = autostart.enable();
  ASSERT_TRUE(enabled.has_value());
  // Only the system's reason is checked, so the wording around it may change.
  EXPECT_NE(enabled->find(g_strerror(EISDIR)), std::string::npos) << *enabled;
  EXPECT_EQ(autostart.disable(), "cannot remove " + file.string() + ": " + g_strerror(EISDIR));
  fs::remove_all(file);

  // A link to itself cannot be resolved and gives ELOOP. Unlike a missing file, this must come
  // back as an error and not merely as off.
  fs::create_symlink(file, file);  // a loop
  const Status status = autostart.is_enabled();
  ASSERT_TRUE(status.error.has_value());
  EXPECT_NE(status.error->find(g_strerror(ELOOP)), std::string::npos) << *status.error;
}

TEST_F(AutoStartTest, PageCommandsAnswerTheEntrysState) {
  testing::PluginApp f{{plugin(std::make_shared<const AutoStart>(make()))}};
  // The answer is a bare JSON boolean, not an object around one.
  EXPECT_EQ(f.call("plugin:autostart|is_enabled").value, false);
  EXPECT_TRUE(f.call("plugin:autostart|enable").ok);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(f.call("plugin:autostart|is_enabled").value, true);
  EXPECT_TRUE(f.call("plugin:autostart|disable").ok);
  EXPECT_EQ(f.call("plugin:autostart|is_enabled").value, false);

  // The folder exists from the enable above, so it has to go before a file can take its place.
  fs::remove_all(folder);
  write(folder, "in the way\n");
  const auto failed = f.call("plugin:autostart|enable");
  EXPECT_FALSE(failed.ok);
  // The page gets the same text that enable returns to native callers.
  EXPECT_EQ(failed.value, "cannot create " + folder.string() + ": " + g_strerror(ENOTDIR));
}

}  // namespace
}  // namespace shell::autostart
