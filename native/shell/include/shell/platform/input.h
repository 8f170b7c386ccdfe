#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/platform/types.h"

namespace shell {

// Input of the whole desktop: the keys of every program, the clipboard.
class Input {
public:
  virtual ~Input() = default;

  // Watches the presses and releases of every program on the display until
  // unwatch_global_keys() or the end of the platform. `keys` are key names as the windowing
  // system spells them ("Control_L", "c"); `on_key` runs on the watcher's own thread, in the
  // order of the events. Answers why the keys cannot be watched, or none.
  virtual std::optional<std::string> watch_global_keys(std::vector<std::string> keys, GlobalKeyHandler on_key) = 0;
  // Stops the watcher and waits for its thread: once it returns, `on_key` runs no more and
  // may be destroyed. Nothing happens when nothing is watched. Call on the event-loop thread.
  virtual void unwatch_global_keys() = 0;
  // The text of the clipboard, asked for without blocking; `done` hears on the event-loop
  // thread the text, or none when the clipboard holds no text.
  virtual void read_clipboard_text(std::function<void(std::optional<std::string>)> done) = 0;
};

}  // namespace shell
