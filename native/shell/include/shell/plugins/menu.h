#pragma once

// Menus for pages, built from a description in one call and attached to a window as its
// menu bar:
//   plugin:menu|new {items}                  → a number for the menu
//   plugin:menu|set_as_window_menu {rid, window?} → null; the caller's window unless named
// Entries of `items`, in order:
//   {"id", "text", "enabled"?, "accelerator"?}   an item; a click is a menu event with its id
//   {"item": "Separator"}
//   {"item": "Undo" | "Redo" | "Cut" | "Copy" | "Paste" | "SelectAll", "text"?}
//                                                 an editing command of the window's page
//   {"text", "items": [...]}                      a submenu
// The other menu commands are not served.

#include "shell/menu.h"
#include "shell/plugin.h"

namespace shell::menu {

// The description above as a Menu, or why it is not one.
struct ReadMenu {
  Menu menu;
  std::string error;
};
ReadMenu read_menu(const Json& items);

Plugin plugin();

}  // namespace shell::menu
