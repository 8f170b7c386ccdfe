#pragma once

// Resizing a window: its size limits, holding its size while it is not resizable, and the
// edges that resize a window without a frame.

#include <gtk/gtk.h>

#include "shell/config.h"

namespace shell {

// Before the window is realized: `content` under thin strips along the edges and corners that
// start a resize, shown while the window is resizable. Returns the widget that holds both.
GtkWidget* add_resize_edges(GtkWindow* window, GtkWidget* content, bool resizable);

// A window GTK keeps resizable: `config.resizable` decides. Off, it is held at its present
// size by its size hints and its resize edges go; on, its declared limits come back.
void hold_size(GtkWindow* window, const WindowConfig& config);

}  // namespace shell
