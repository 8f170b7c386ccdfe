/*
 * Builds menu entries, finds them by id through nested submenus, and reads or supplies accelerator
 * texts. The factories set the fields that their kind needs and leave the others at their
 * defaults. edit_accelerator() gives texts in the form that parse_accelerator() reads.
 */
#include "shell/menu.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace shell {

MenuEntry MenuEntry::item(std::string id, std::string text, bool enabled) {
  MenuEntry e;
  e.kind = Kind::Item;
  e.id = std::move(id);
  e.text = std::move(text);
  e.enabled = enabled;
  return e;
}

MenuEntry MenuEntry::separator() {
  MenuEntry e;
  e.kind = Kind::Separator;
  return e;
}

MenuEntry MenuEntry::submenu(std::string text, std::vector<MenuEntry> entries, std::string id) {
  MenuEntry e;
  e.kind = Kind::Submenu;
  e.id = std::move(id);
  e.text = std::move(text);
  e.entries = std::move(entries);
  return e;
}

MenuEntry MenuEntry::edit_entry(EditCommand command, std::string text) {
  MenuEntry e;
  e.kind = Kind::Edit;
  e.edit = command;
  e.text = std::move(text);
  return e;
}

namespace {

// The menu's own entries before those of its submenus.
template <class M>
auto find_in(M& menu, std::string_view id) -> decltype(&menu.front()) {
  // Entries without an id are skipped, so a search for "" finds nothing. With duplicate ids the
  // first one at this level wins.
  for (auto& entry : menu) {
    if (!entry.id.empty() && entry.id == id) return &entry;
  }
  for (auto& entry : menu) {
    if (entry.kind != MenuEntry::Kind::Submenu) continue;
    if (auto* found = find_in(entry.entries, id)) return found;
  }
  return nullptr;
}

std::string lower(std::string_view text) {
  std::string out(text);
  // The unsigned char parameter matters: std::tolower is undefined for negative values other than
  // EOF.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

const MenuEntry* find_menu_entry(const Menu& menu, std::string_view id) {
  return find_in(menu, id);
}

MenuEntry* find_menu_entry(Menu& menu, std::string_view id) {
  return find_in(menu, id);
}

std::string_view edit_accelerator(EditCommand command) {
  switch (command) {
    case EditCommand::Undo:
      return "Ctrl+Z";
    case EditCommand::Redo:
      return "Ctrl+Shift+Z";
    case EditCommand::Cut:
      return "Ctrl+X";
    case EditCommand::Copy:
      return "Ctrl+C";
    case EditCommand::Paste:
      return "Ctrl+V";
    case EditCommand::SelectAll:
      return "Ctrl+A";
  }
  // Reached only by a value outside the enumerators.
  return {};
}

// Strips modifiers from the left until the key remains: "Ctrl+Shift+Z" sets ctrl, then shift, and
// leaves "Z". Modifiers may come in any case and order, while the key keeps its case.
std::optional<Accelerator> parse_accelerator(std::string_view text) {
  Accelerator a;
  while (true) {
    // "Ctrl++" names the plus key: a "+" at the very end is the key itself.
    const auto plus = text.size() > 1 ? text.find('+') : std::string_view::npos;
    if (plus == std::string_view::npos) break;
    // A leading "+" in a longer text makes an empty part, which is no modifier, so "+a" is
    // refused.
    const std::string part = lower(text.substr(0, plus));
    if (part == "ctrl" || part == "control") {
      a.ctrl = true;
    } else if (part == "shift") {
      a.shift = true;
    } else if (part == "alt") {
      a.alt = true;
    } else if (part == "super" || part == "meta") {
      a.super = true;
    } else {
      return std::nullopt;
    }
    text.remove_prefix(plus + 1);
  }
  // Both an empty text and one that ends after a modifier, such as "Ctrl+", arrive here with no
  // key.
  if (text.empty()) return std::nullopt;
  a.key = std::string(text);
  return a;
}

}  // namespace shell
