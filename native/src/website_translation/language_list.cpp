/*
 * Passes the language list from the site to its own window and the user's choice back to main.
 * Opening refreshes a window that already exists before it is shown; selecting sends the choice at
 * once and leaves the closing to a later turn of the event loop.
 */
#include "website_translation/language_list.h"

#include "report/report.h"
#include "windows/webview_window.h"

namespace zarevo {

namespace {

constexpr const char* kListWindow = "website-language";

}  // namespace

shell::OrderedJson website_language_data(const std::string& items, const std::string& selected) {
  shell::OrderedJson data = shell::OrderedJson::object();
  data["items"] = items;
  data["selected"] = selected;
  return data;
}

void website_translation_language_open(shell::App& app, const WebsiteTranslationLanguageOpen& args) {
  auto& platform = app.platform();
  // Without the window there is nothing to title or send to, but the open call below is made all
  // the same.
  if (platform.has_window(kListWindow)) {
    if (!platform.set_title(kListWindow, args.title)) fatal("[website_translation_language_open] set_title failed");
    if (!app.emit_to_ordered(kListWindow, "onWebsiteLanguageData", website_language_data(args.items, args.selected))) {
      fatal("[website_translation_language_open] onWebsiteLanguageData could not be sent");
    }
  }
  open_webview_window(app, kListWindow, true);
}

void website_translation_language_select(shell::App& app, const WebsiteTranslationLanguageSelect& args) {
  // Queued, so that the site hears the choice before the list's close code.
  app.platform().post([&app] { close_webview_window(app, kListWindow); });
  // A missing main is passed over; only a failed send to an existing main is fatal.
  if (app.platform().has_window("main") && !app.emit_to("main", "onWebsiteLanguageSelect", args.selected)) {
    fatal("[website_translation_language_select] onWebsiteLanguageSelect could not be sent");
  }
}

}  // namespace zarevo
