#pragma once

// The tray icons for pages. A page finds an icon by id and gets a number for it, which the
// other commands take:
//   plugin:tray|get_by_id   {id}             → that number, or null when there is no such icon
//   plugin:tray|set_visible {rid, visible}   → null
//   plugin:tray|set_title   {rid, title}     → null; title null clears it
// The other tray commands (new icons, icons and menus from pages, tooltips, which indicators
// do not show) are not served.

#include "shell/plugin.h"

namespace shell::tray {

Plugin plugin();

}  // namespace shell::tray
