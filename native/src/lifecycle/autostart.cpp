/*
 * Connects the shell's start-at-logon entry to the page commands that check it, change it and
 * close its alert, sending each failure to the report and to the page in the same words.
 */
#include "lifecycle/autostart.h"

#include <glib.h>

#include <string>

#include "app/app_config.h"
#include "report/report.h"
#include "shell/program.h"
#include "windows/webview_window.h"

namespace zarevo {

namespace {

// Hands the message back so that a caller can report it and pass it on in one expression.
std::string reported(std::string message) {
  report(Level::Error, message);
  return message;
}

}  // namespace

std::filesystem::path autostart_folder() {
  return std::filesystem::path(g_get_user_config_dir()) / "autostart";
}

shell::autostart::Settings autostart_settings() {
  return {autostart_folder(), kIdentifier, kProductName, shell::stable_program_path(), {}};
}

std::shared_ptr<const shell::autostart::AutoStart> autostart_entry() {
  // Built on the first call and kept, so the program path is settled at that moment.
  static const auto entry = std::make_shared<const shell::autostart::AutoStart>(autostart_settings());
  return entry;
}

shell::autostart::Status is_autostart_enabled(const shell::autostart::AutoStart& autostart) {
  auto status = autostart.is_enabled();
  // Already reported here, so callers only pass the text on.
  if (status.error) status.error = reported("[auto_start] check autostart failed: " + *status.error);
  return status;
}

void fill_autostart_commands(CommandTable& table, shell::App& app,
                             const std::shared_ptr<const shell::autostart::AutoStart>& autostart) {
  // The table keeps this pointer, so `app` must outlive it; the entry is kept alive by the shared
  // pointers.
  shell::App* const a = &app;
  table.fill<"check_autostart">([autostart](shell::Invocation& call, const NoArgs&) {
    const auto status = is_autostart_enabled(*autostart);
    if (status.error) return call.reject(*status.error);
    call.resolve(status.enabled);
  });
  table.fill<"change_autostart">([autostart](shell::Invocation& call, const ChangeAutostart& args) {
    // An empty result means success.
    const auto failure = args.open ? autostart->enable() : autostart->disable();
    if (!failure) return call.resolve();
    call.reject(
        reported(std::string("[auto_start] ") + (args.open ? "enable" : "disable") + " autostart failed: " + *failure));
  });
  table.fill<"autostart_alert_close">([a](shell::Invocation& call, const NoArgs&) {
    close_webview_window(*a, "auto-start-alert");
    call.resolve();
  });
}

}  // namespace zarevo
