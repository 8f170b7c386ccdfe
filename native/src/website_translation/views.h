#pragma once

// The two website views over main, "original" (the page as it is) and "translate" (the page
// the hosted site's translator rewrites): their creation, placement, scripts, page-load
// reports and removal. Everything here runs on the event loop.

#include <cstdint>
#include <string>

#include "commands/command_table.h"
#include "shell/app.h"

namespace zarevo {

inline constexpr const char* kOriginalView = "original";
inline constexpr const char* kTranslateView = "translate";

// Whether a creation of that view was accepted and has not finished yet. Safe on any thread.
bool webview_creating(bool is_original);

// One accepted website_translation_create, handed to the event loop.
struct WebsiteWebviewJob {
  std::string url;
  std::string script;  // the translate view's initialization script
  Pos position;        // with the creation offsets applied
  bool is_original = false;
  std::uint64_t generation = 0;  // website_translation_destroy since the request makes it stale
};

// The command: refuses an address that is not absolute http or https when the view is to be
// built, does nothing while that view's creation is under way, and otherwise posts the job.
void website_translation_create(shell::App& app, shell::Invocation& call, const WebsiteTranslationCreate& args);
// The posted job: builds the view over main unless it exists, then clears the view's flag.
// Main missing, or its position or scale unreadable or not a positive normal number, is fatal.
void create_website_webviews(shell::App& app, const WebsiteWebviewJob& job);

void website_translation_resize(shell::App& app, const WebsiteTranslationResize& args);
void website_translation_destroy(shell::App& app);
void website_translation_translate(shell::App& app, const WebsiteTranslationTranslate& args);
void website_translation_reload(shell::App& app, const WebsiteTranslationReload& args);

// The views' page-load hooks: a finished load in "translate" goes to main as
// onWebsiteTranslationReady, one in "original" gets the address-watch script.
void on_view_page_load(shell::App& app, const shell::PageLoadEvent& load);

// An absolute http or https address, as a view may show.
bool is_view_address(const std::string& url);

}  // namespace zarevo
