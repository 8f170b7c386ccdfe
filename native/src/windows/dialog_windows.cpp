#include "windows/dialog_windows.h"

#include "app/utils.h"
#include "report/report.h"
#include "windows/webview_window.h"

namespace zarevo {

namespace {

// The dialog pages render what they are sent before they become visible.
void send_then_open(shell::App& app, const std::string& label, const char* event, const shell::OrderedJson& data) {
  if (app.platform().has_window(label) && !app.emit_to_ordered(label, event, data)) {
    report(Level::Error, std::string(event) + " could not be sent to " + label);
  }
  open_webview_window(app, label, true);
}

}  // namespace

void fill_dialog_window_commands(CommandTable& table, shell::App& app) {
  shell::App* const a = &app;
  table.fill<"setting_open">([a](shell::Invocation& call, const SettingOpen& args) {
    open_webview_window(*a, "setting", true);
    // The window is open either way; a section that did not arrive is not worth a report.
    if (args.section && a->platform().has_window("setting"))
      a->emit_to("setting", "onSettingOpenSection", *args.section);
    call.resolve();
  });
  table.fill<"error_open">([a](shell::Invocation& call, const ErrorOpen& args) {
    shell::OrderedJson data;
    data["title"] = args.title;
    data["button_label"] = args.button_label;
    data["body"] = args.body;
    send_then_open(*a, "error", "onErrorData", data);
    call.resolve();
  });
  table.fill<"gnb_account_open">([a](shell::Invocation& call, const GnbAccountOpen& args) {
    shell::OrderedJson data;
    data["web"] = web_server_url();
    data["name"] = args.name;
    data["email"] = args.email;
    data["theme"] = args.theme;
    data["isNew"] = args.is_new;
    send_then_open(*a, "account", "onAccountData", data);
    call.resolve();
  });
}

}  // namespace zarevo
