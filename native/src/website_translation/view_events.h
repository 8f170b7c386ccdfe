#pragma once

// What the pages in the two website views may do on the event bus. The permission set
// "translation-webview" grants them the bus; any page of the web can be in them, so they get
// exactly the events their scripts and the site's translator use there.

#include <vector>

#include "shell/event_rules.h"

namespace zarevo {

// "original": its address-watch script's reports. "translate": the reports, the scroll
// relay and the translator's requests; its listeners hear the site's answers from main.
const std::vector<shell::EventRules>& view_event_rules();

}  // namespace zarevo
