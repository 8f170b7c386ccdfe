#pragma once

// The scripts that run in the two website views. Every text from outside goes in as a JSON
// string literal, so it arrives as it was sent and cannot end its literal or add code.

#include <string>

#include "commands/records.h"

namespace zarevo {

// The initialization script of "original": links with target "_blank" open in the view,
// once the document's content has loaded.
const std::string& link_script();

// Evaluated in "original" after every finished load: reports the address and the title,
// then strips new "_blank" targets and reports address changes as the page adds content.
const std::string& address_watch_script();

// Evaluated in "translate" by website_translation_translate: the scroll and wheel relays,
// the link fix, the page reports and the hosted site's translator wired to the events.
std::string translate_view_script(const Languages& languages, const std::string& api, const TooltipOptions& tooltip);

// Evaluated in "translate" by website_translation_reload: the translator starts over with
// another pair.
std::string reload_view_script(const Languages& languages);

// window.scrollBy with the two amounts as texts, for "original".
std::string scroll_script(const ScrollEvent& scroll);

// The shortest plain decimal that reads back as the same float: no exponent, no point for
// a whole value ("120", "-40.5", "0.0000001", "16777216").
std::string float_text(float value);

}  // namespace zarevo
