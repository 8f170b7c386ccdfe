/*
 * Accepts an event name of one or more ASCII letters, digits, '-', '/', ':' or '_', whatever the
 * locale.
 */
#include "shell/event.h"

#include <algorithm>

namespace shell {

bool is_valid_event_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
           c == ':' || c == '_';
  });
}

}  // namespace shell
