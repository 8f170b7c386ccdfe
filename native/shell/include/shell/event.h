#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "shell/json.h"

namespace shell {

// Who emitted an event: native code, or a page with its window and address.
struct EventSource {
  bool native = true;
  std::string window;
  std::string url;
  bool local = false;
};

struct Event {
  std::string name;
  Json payload;
  EventSource source;
  // Set when the event was emitted to one window only.
  std::optional<std::string> target;
  // The payload as pages receive it, members in the emitter's order; empty: `payload`'s.
  std::string payload_text;
};

using EventHandler = std::function<void(const Event&)>;
using ListenerId = std::uint64_t;

// Event names: letters, digits, "-", "/", ":" and "_".
bool is_valid_event_name(std::string_view name);

}  // namespace shell
