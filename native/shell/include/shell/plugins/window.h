#pragma once

// Window commands for pages, on the caller's own window unless the call names another by
// `label`:
//   plugin:window|theme        {label?}          → "light" or "dark"
//   plugin:window|set_theme    {label?, value}   → null; value "light", "dark" or null (system)
//   plugin:window|hide         {label?}          → null
//   plugin:window|set_closable {label?, value}   → null
//   plugin:window|set_resizable {label?, value}  → null
//   plugin:window|start_dragging {label?}        → null
//   plugin:window|is_visible   {label?}          → bool
//   plugin:window|current_monitor {label?}       → {name, position {x, y}, size {width, height},
//                                                    scaleFactor} in physical pixels, or null

#include "shell/plugin.h"

namespace shell::window {

Plugin plugin();

}  // namespace shell::window
