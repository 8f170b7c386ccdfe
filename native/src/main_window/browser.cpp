#include "main_window/browser.h"

#include "app/utils.h"
#include "report/report.h"
#include "shell/plugins/shell.h"

namespace zarevo {

namespace {

void report_failure(const std::string& url, const std::string& reason) {
  report(Level::Error, "open_browser error => " + url + " (" + reason + ")");
}

}  // namespace

std::string browser_address(std::string_view url) {
  if (url.starts_with('/')) return web_server_url() + std::string(url);
  return std::string(url);
}

void open_browser(shell::App& app, const std::string& url) {
  // The address may come from a page: anything but a web, mail or phone address could make
  // the desktop open a file or run a program.
  if (auto reason = shell::opener::refusal(url)) {
    report_failure(url, *reason);
    return;
  }
  app.platform().open_uri(url, [url](std::optional<std::string> error) {
    if (error) report_failure(url, *error);
  });
}

void fill_browser_commands(CommandTable& table, shell::App& app) {
  shell::App* const a = &app;
  table.fill<"browser_open">([a](shell::Invocation& call, const BrowserOpen& args) {
    open_browser(*a, browser_address(args.url));
    call.resolve();
  });
}

}  // namespace zarevo
