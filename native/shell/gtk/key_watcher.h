#pragma once

// Presses and releases of every program on an X display, through the RECORD extension on
// connections of their own and a thread of its own. Knows nothing of GTK.

#include <memory>
#include <string>
#include <vector>

#include "shell/platform.h"

namespace shell {

class KeyWatcher {
public:
  // Opens the display (empty: the one DISPLAY names) and starts watching; none, with `error`
  // set, when the display or its RECORD extension cannot be had.
  static std::unique_ptr<KeyWatcher> start(const std::string& display, const std::vector<std::string>& keys,
                                           GlobalKeyHandler on_key, std::string& error);
  // Stops the thread and waits for it: no handler runs once this returns.
  ~KeyWatcher();
  KeyWatcher(const KeyWatcher&) = delete;
  KeyWatcher& operator=(const KeyWatcher&) = delete;

  struct State;

private:
  explicit KeyWatcher(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace shell
