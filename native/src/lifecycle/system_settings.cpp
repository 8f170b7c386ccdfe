/*
 * Turns a page's request into a started settings program or an opened folder. The names in
 * XDG_CURRENT_DESKTOP are matched against a fixed table, and the first listed program found on
 * PATH is started. With no match, or when the start fails, the autostart folder is created if
 * needed and opened instead. Failures are reported and not passed back, so both commands resolve
 * even when nothing opened.
 */
#include "lifecycle/system_settings.h"

#include <errno.h>
#include <glib.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "lifecycle/autostart.h"
#include "report/report.h"

namespace zarevo {

namespace {

// The start-up apps settings of each desktop, by its name in XDG_CURRENT_DESKTOP, in the
// order they are tried.
struct StartupAppsSettings {
  std::string_view desktop;
  std::string_view program;
  std::string_view argument;  // empty: none
};

constexpr std::array<StartupAppsSettings, 9> kStartupAppsSettings = {{
    {"GNOME", "gnome-session-properties", ""},
    {"GNOME", "gnome-tweaks", ""},
    {"KDE", "systemsettings", "kcm_autostart"},
    {"KDE", "systemsettings5", "kcm_autostart"},
    {"XFCE", "xfce4-session-settings", ""},
    {"MATE", "mate-session-properties", ""},
    {"X-Cinnamon", "cinnamon-settings", "startup"},
    {"LXQt", "lxqt-config-session", ""},
    {"Budgie", "budgie-desktop-settings", ""},
}};

void report_failure(const std::string& what) {
  report(Level::Error, "[open_system_settings] " + what);
}

// The settings program of the running desktop, found on PATH; empty when there is none.
std::vector<std::string> startup_apps_program() {
  const char* current = g_getenv("XDG_CURRENT_DESKTOP");
  if (!current) return {};
  gchar** desktops = g_strsplit(current, ":", -1);
  std::vector<std::string> argv;
  // The session's order of names counts first, the table's second. With "ubuntu:GNOME" the first
  // name matches no row; GNOME then tries gnome-session-properties and, if that is not on PATH,
  // gnome-tweaks. A filled argv ends the search, and an empty variable splits into no names, so
  // the result stays empty.
  for (gchar** d = desktops; *d && argv.empty(); ++d) {
    for (const auto& s : kStartupAppsSettings) {
      if (g_ascii_strcasecmp(*d, std::string(s.desktop).c_str()) != 0) continue;
      gchar* found = g_find_program_in_path(std::string(s.program).c_str());
      if (!found) continue;
      // argv takes its own copy of the path, since GLib's string is freed next.
      argv.emplace_back(found);
      g_free(found);
      if (!s.argument.empty()) argv.emplace_back(s.argument);
      break;
    }
  }
  g_strfreev(desktops);
  return argv;
}

void open_folder(shell::App& app, const std::filesystem::path& folder) {
  const std::string path = folder.string();
  // An existing folder counts as success; a new one, with its missing parents, is open to this
  // user only.
  if (g_mkdir_with_parents(path.c_str(), 0700) != 0) {
    // Read at once, because building the message may overwrite errno.
    const int code = errno;
    report_failure("cannot create " + path + ": " + g_strerror(code));
    return;
  }
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) {
    report_failure("cannot name " + path + " as an address");
    return;
  }
  // The callback captures a copy of this string, so it does not depend on this function's locals
  // if it runs later.
  const std::string address = uri;
  g_free(uri);
  // Our own folder, so not through the browser's address rule.
  app.platform().open_uri(address, [address](std::optional<std::string> error) {
    if (error) report_failure("cannot open " + address + ": " + *error);
  });
}

void open_startup_apps(shell::App& app, const std::filesystem::path& autostart_folder) {
  const auto argv = startup_apps_program();
  if (!argv.empty()) {
    const auto error = app.platform().spawn(argv);
    if (!error) return;
    report_failure("cannot start " + argv.front() + ": " + *error);
  }
  open_folder(app, autostart_folder);
}

}  // namespace

void open_system_settings_page(shell::App& app, SystemSettingsPage page) {
  open_system_settings_page(app, page, autostart_folder());
}

void open_system_settings_page(shell::App& app, SystemSettingsPage page,
                               const std::filesystem::path& autostart_folder) {
  switch (page) {
    case SystemSettingsPage::StartupApps:
      open_startup_apps(app, autostart_folder);
      return;
    case SystemSettingsPage::Accessibility:
    case SystemSettingsPage::ScreenRecording:
      // X11 lets any program read the keyboard and the screen: there is nothing to grant.
      return;
  }
}

void fill_system_settings_commands(CommandTable& table, shell::App& app) {
  // The handlers keep this pointer after the function returns, so the application must still exist
  // whenever a command is called.
  shell::App* const a = &app;
  table.fill<"security_accessibility_open">([a](shell::Invocation& call, const NoArgs&) {
    open_system_settings_page(*a, SystemSettingsPage::Accessibility);
    call.resolve();
  });
  table.fill<"open_system_settings">([a](shell::Invocation& call, const OpenSystemSettings& args) {
    open_system_settings_page(*a, args.page);
    call.resolve();
  });
}

}  // namespace zarevo
