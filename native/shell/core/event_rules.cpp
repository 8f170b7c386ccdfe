/*
 * Answers questions about one EventRules value: which windows it covers, and which events may be
 * emitted, listened to or heard. Window names are matched as globs and event names exactly.
 */
#include "shell/event_rules.h"

#include <algorithm>

#include "shell/origin.h"

namespace shell {

namespace {

const EventFeed* feed_of(const EventRules& rules, std::string_view event) {
  const auto it =
      std::find_if(rules.feeds.begin(), rules.feeds.end(), [&](const EventFeed& f) { return f.event == event; });
  // The pointer leads into rules.feeds, so it is good only while that container is unchanged.
  return it == rules.feeds.end() ? nullptr : &*it;
}

}  // namespace

bool rules_cover(const EventRules& rules, std::string_view window) {
  return std::any_of(rules.windows.begin(), rules.windows.end(),
                     [&](const std::string& pattern) { return glob_match(pattern, window); });
}

bool may_emit(const EventRules& rules, std::string_view event) {
  return std::find(rules.emits.begin(), rules.emits.end(), event) != rules.emits.end();
}

bool may_listen(const EventRules& rules, std::string_view event) {
  return feed_of(rules, event) != nullptr;
}

bool may_hear(const EventRules& rules, std::string_view event, const EventSource& source) {
  const EventFeed* feed = feed_of(rules, event);
  if (!feed) return false;
  // A native source need not be listed in from, but the event must still have a feed.
  if (source.native) return true;
  return std::find(feed->from.begin(), feed->from.end(), source.window) != feed->from.end();
}

}  // namespace shell
