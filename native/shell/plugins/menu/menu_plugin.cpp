/*
 * Turns a page's JSON description of a menu into a menu tree and puts it on a window as its menu
 * bar. The readers return an error text, or nothing on success, and the first fault stops the
 * whole read. A page calls "new" first, which stores the tree and answers with its number, then
 * passes that number to "set_as_window_menu"; both commands share one map, which lives as long as
 * they do.
 */
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "shell/app.h"
#include "shell/args.h"
#include "shell/plugins/menu.h"

namespace shell::menu {

namespace {

// Deep enough for any real menu, and a bound on what a page can make us build.
constexpr int kMaxDepth = 8;

constexpr std::array<std::pair<std::string_view, EditCommand>, 6> kEditItems = {{
    {"Undo", EditCommand::Undo},
    {"Redo", EditCommand::Redo},
    {"Cut", EditCommand::Cut},
    {"Copy", EditCommand::Copy},
    {"Paste", EditCommand::Paste},
    {"SelectAll", EditCommand::SelectAll},
}};

// Leaves `out` as it was when the member is absent or null, so an edit item without "text" keeps
// what edit_entry gave it. Null counts as missing for a required member too.
std::optional<std::string> text_member(const Json& entry, const char* key, std::string& out, bool required) {
  const auto it = entry.find(key);
  if (it == entry.end() || it->is_null()) {
    if (required) return std::string("an entry lacks its \"") + key + "\"";
    return std::nullopt;
  }
  if (!it->is_string()) return std::string("\"") + key + "\" of an entry is not a text";
  out = it->get<std::string>();
  return std::nullopt;
}

std::optional<std::string> read_entries(const Json& items, int depth, Menu& out);

// An "item" member decides first: with it, "items", "id", "accelerator" and "enabled" are not
// looked at. Of the rest, an entry with "items" is a submenu and needs no "id"; one without must
// have it. The entry joins `out` last, so a faulty one is not added.
std::optional<std::string> read_entry(const Json& entry, int depth, Menu& out) {
  if (!entry.is_object()) return "an entry is not an object";
  if (entry.contains("item")) {
    const Json& kind = entry["item"];
    if (kind == "Separator") {
      out.push_back(MenuEntry::separator());
      return std::nullopt;
    }
    for (const auto& [name, command] : kEditItems) {
      if (kind != name) continue;
      MenuEntry e = MenuEntry::edit_entry(command);
      if (auto fault = text_member(entry, "text", e.text, false)) return fault;
      out.push_back(std::move(e));
      return std::nullopt;
    }
    return "unknown item " + kind.dump();
  }
  MenuEntry e;
  if (auto fault = text_member(entry, "text", e.text, true)) return fault;
  if (entry.contains("items")) {
    // Top entries have depth 0, so a chain of eight submenus passes (depths 0 to 7) and a ninth
    // inside it, at depth 8, is refused. This also bounds the recursion.
    if (depth >= kMaxDepth) return "submenus nest deeper than " + std::to_string(kMaxDepth);
    e.kind = MenuEntry::Kind::Submenu;
    if (auto fault = read_entries(entry["items"], depth + 1, e.entries)) return fault;
  } else {
    if (auto fault = text_member(entry, "id", e.id, true)) return fault;
    if (auto fault = text_member(entry, "accelerator", e.accelerator, false)) return fault;
  }
  if (const auto it = entry.find("enabled"); it != entry.end() && !it->is_null()) {
    if (!it->is_boolean()) return "\"enabled\" of an entry is not a boolean";
    e.enabled = it->get<bool>();
  }
  out.push_back(std::move(e));
  return std::nullopt;
}

std::optional<std::string> read_entries(const Json& items, int depth, Menu& out) {
  if (!items.is_array()) return "\"items\" is not a list";
  for (const Json& entry : items) {
    if (auto fault = read_entry(entry, depth, out)) return fault;
  }
  return std::nullopt;
}

struct Menus {
  std::map<std::uint32_t, Menu> by_rid;
  std::uint32_t next = 1;
};

struct NewArgs {
  Json items;
};
struct AttachArgs {
  std::uint32_t rid = 0;
  std::optional<std::string> window;
};

// Takes a value of whatever type; read_entries decides whether it is a list.
Fault read_json(const Json& value, Json& out) {
  out = value;
  return {};
}

const auto new_args = std::tuple{arg("items", &NewArgs::items, read_json)};
const auto attach_args =
    std::tuple{arg("rid", &AttachArgs::rid, read_u32), optional_arg("window", &AttachArgs::window, read_string)};

}  // namespace

ReadMenu read_menu(const Json& items) {
  ReadMenu read;
  if (auto fault = read_entries(items, 0, read.menu)) {
    // Entries read before the fault are already in the menu; a caller must not get half of one.
    read.menu.clear();
    read.error = std::move(*fault);
  }
  return read;
}

Plugin plugin() {
  auto menus = std::make_shared<Menus>();
  Plugin p;
  p.name = "menu";
  p.commands = {
      {"new",
       [menus](Invocation& call, const CommandContext&) {
         NewArgs args;
         if (auto fault = read_args(call.payload(), "new", new_args, args)) return call.reject(*fault);
         ReadMenu read = read_menu(args.items);
         if (!read.error.empty()) return call.reject("invalid args `items` for command `new`: " + read.error);
         const std::uint32_t rid = menus->next++;
         menus->by_rid.emplace(rid, std::move(read.menu));
         call.resolve(rid);
       }},
      {"set_as_window_menu",
       [menus](Invocation& call, const CommandContext& context) {
         AttachArgs args;
         if (auto fault = read_args(call.payload(), "set_as_window_menu", attach_args, args)) {
           return call.reject(*fault);
         }
         const auto it = menus->by_rid.find(args.rid);
         if (it == menus->by_rid.end()) return call.reject("menu not found: " + std::to_string(args.rid));
         // Without a "window" the menu goes to the window that made the call.
         const std::string label = args.window.value_or(call.caller().window);
         auto& platform = context.app.platform();
         if (!platform.has_window(label)) return call.reject("window not found: " + label);
         // The entry stays in the map, so one number can serve several windows.
         if (!platform.set_menu_bar(label, it->second)) return call.reject("the window " + label + " refused the menu");
         call.resolve();
       }},
  };
  return p;
}

}  // namespace shell::menu
