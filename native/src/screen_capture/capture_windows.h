#pragma once

// What the menus need of the screen-capture windows ("capture-<n>", one per monitor).

#include "shell/app.h"

namespace zarevo {

// Destroys every window whose label begins with "capture-"; a refused destroy is fatal.
void close_capture_windows(shell::App& app);

// Whether main was visible when a capture started: false at start, safe on any thread.
bool main_visible_before_capture();
void set_main_visible_before_capture(bool visible);

}  // namespace zarevo
