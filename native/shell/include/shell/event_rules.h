#pragma once

// The event bus as far as pages in some windows may use it. The access table grants the bus
// as a whole; windows that show pages the application does not vouch for get a narrower one:
// the events those pages may emit, and the events (and senders) their listeners may hear.

#include <string>
#include <string_view>
#include <vector>

#include "shell/event.h"

namespace shell {

// An event pages in the windows may listen to, and the windows whose pages' emits of it
// reach them; native code's always do.
struct EventFeed {
  std::string event;
  std::vector<std::string> from;  // window labels
};

struct EventRules {
  std::vector<std::string> windows;  // label globs
  std::vector<std::string> emits;    // event names their pages may emit, to all or to one
  std::vector<EventFeed> feeds;
};

bool rules_cover(const EventRules& rules, std::string_view window);
bool may_emit(const EventRules& rules, std::string_view event);
bool may_listen(const EventRules& rules, std::string_view event);
// Whether a listener there hears this emit of `event`.
bool may_hear(const EventRules& rules, std::string_view event, const EventSource& source);

}  // namespace shell
