#pragma once

// The website-language list: the hosted site hands the list to the window "website-language"
// and shows it; the page's choice goes back to the site in main.

#include <string>

#include "commands/command_table.h"
#include "shell/app.h"

namespace zarevo {

// The payload of onWebsiteLanguageData: {"items": <items as a JSON string>, "selected": ...},
// in that order; `items` travels as the text the site wrote, never parsed.
shell::OrderedJson website_language_data(const std::string& items, const std::string& selected);

// Titles the window, sends it onWebsiteLanguageData and opens it centred over main.
void website_translation_language_open(shell::App& app, const WebsiteTranslationLanguageOpen& args);
// Sends the choice to main as onWebsiteLanguageSelect; the list's close request is queued
// after it, and the window-event handler then logs the list's code, hides it and focuses main.
void website_translation_language_select(shell::App& app, const WebsiteTranslationLanguageSelect& args);

}  // namespace zarevo
