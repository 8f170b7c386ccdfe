#pragma once

// Native menus as the application describes them: a menu bar above a window's web view and a
// tray icon's menu are built from the same entries. Clicking an item reports its id; nothing
// else of the menu comes back.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// Editing commands an entry runs in the web view of the window whose menu bar holds it.
enum class EditCommand { Undo, Redo, Cut, Copy, Paste, SelectAll };

struct MenuEntry {
  enum class Kind { Item, Separator, Submenu, Edit };
  Kind kind = Kind::Item;
  std::string id;
  // Shown as written: an underscore is no mnemonic. Empty on an edit entry: the platform's
  // own label for the command.
  std::string text;
  bool enabled = true;
  // Shown beside the text ("Ctrl+Shift+S") and never grabbed, so the key still reaches the
  // page. Edit entries show their command's usual key when this is empty.
  std::string accelerator;
  EditCommand edit = EditCommand::Copy;  // Edit only
  std::vector<MenuEntry> entries;        // Submenu only

  static MenuEntry item(std::string id, std::string text, bool enabled = true);
  static MenuEntry separator();
  static MenuEntry submenu(std::string text, std::vector<MenuEntry> entries, std::string id = {});
  static MenuEntry edit_entry(EditCommand command, std::string text = {});
};

using Menu = std::vector<MenuEntry>;

// The first entry with `id`, the menu's own entries before those of its submenus.
const MenuEntry* find_menu_entry(const Menu& menu, std::string_view id);
MenuEntry* find_menu_entry(Menu& menu, std::string_view id);

// The usual key of an edit command, in the accelerator form above ("Ctrl+C").
std::string_view edit_accelerator(EditCommand command);

// "Ctrl+Shift+S" as modifiers and a key name; none when a part is no known modifier or the
// key is missing. Modifiers: Ctrl, Shift, Alt, Super (any case; "Control" and "Meta" too).
struct Accelerator {
  bool ctrl = false, shift = false, alt = false, super = false;
  std::string key;  // as written: "S", "F5", "Delete"
};
std::optional<Accelerator> parse_accelerator(std::string_view text);

// A tray icon as the application declares it.
struct TraySpec {
  std::string id;
  std::string icon;  // PNG file content
  std::string title;
  bool visible = true;
};

}  // namespace shell
