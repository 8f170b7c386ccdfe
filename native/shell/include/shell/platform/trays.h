#pragma once

#include <string>

#include "shell/menu.h"

namespace shell {

// Tray icons with their menus, and the menu bars of windows.
class Trays {
public:
  virtual ~Trays() = default;

  // Tray icons, addressed by id; every operation on an id that names none returns false.
  virtual bool create_tray(const TraySpec& spec) = 0;
  virtual bool has_tray(const std::string& id) const = 0;
  virtual bool set_tray_menu(const std::string& id, const Menu& menu) = 0;
  virtual bool set_tray_visible(const std::string& id, bool visible) = 0;
  virtual bool set_tray_title(const std::string& id, const std::string& title) = 0;

  // A menu bar above the window's web view, replacing the one it had.
  virtual bool set_menu_bar(const std::string& label, const Menu& menu) = 0;
  // Enables or disables the first entry of the window's menu bar with that id (the bar's own
  // entries first); false when the window, its bar or the entry is missing.
  virtual bool set_menu_item_enabled(const std::string& label, const std::string& id, bool enabled) = 0;
};

}  // namespace shell
