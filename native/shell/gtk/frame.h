#pragma once

// What surrounds a window's content: its title bar, its shadow, whether it takes the focus
// when it maps.

#include <gtk/gtk.h>

#include "shell/config.h"

namespace shell {

// Before the window is realized. Returns the widget to put into the window in place of
// `content` (itself, or an overlay holding it).
GtkWidget* dress_window(GtkWindow* window, GtkWidget* content, const WindowConfig& config);

// Once the window is realized: the hints that only a property of the X window can carry.
void hint_frame(GtkWidget* window, const WindowConfig& config);

}  // namespace shell
