/*
 * Lets pages look up a tray icon by id and change its visibility or title. A page first calls
 * get_by_id, which answers a number, or null when the platform has no such icon; the other
 * commands take that number and go through icon_of to get the id back before they touch the
 * platform. The commands share one Handles table, kept alive by the shared_ptr each of them
 * captures.
 */
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "shell/app.h"
#include "shell/args.h"
#include "shell/plugins/tray.h"

namespace shell::tray {

namespace {

// Numbers handed to pages, one per icon id, stable for the life of the process.
struct Handles {
  std::map<std::uint32_t, std::string> ids;

  std::uint32_t number_of(const std::string& id) {
    // The map is keyed by number, as icon_of needs it, so finding an id means walking the values.
    for (const auto& [rid, known] : ids) {
      if (known == id) return rid;
    }
    // Entries are not removed, so size + 1 is still free: the first id gets 1, the second 2. That
    // leaves 0, the default in the argument structs, without an icon.
    const auto rid = static_cast<std::uint32_t>(ids.size() + 1);
    ids.emplace(rid, id);
    return rid;
  }
};

struct ByIdArgs {
  std::string id;
};
struct VisibleArgs {
  std::uint32_t rid = 0;
  bool visible = false;
};
struct TitleArgs {
  std::uint32_t rid = 0;
  std::optional<std::string> title;
};

const auto by_id_args = std::tuple{arg("id", &ByIdArgs::id, read_string)};
const auto visible_args =
    std::tuple{arg("rid", &VisibleArgs::rid, read_u32), arg("visible", &VisibleArgs::visible, read_bool)};
const auto title_args =
    std::tuple{arg("rid", &TitleArgs::rid, read_u32), optional_arg("title", &TitleArgs::title, read_string)};

// The icon behind a number, or the rejection.
std::optional<std::string> icon_of(const Handles& handles, const Trays& trays, std::uint32_t rid, Invocation& call) {
  const auto it = handles.ids.find(rid);
  // A number outlives its icon, so the platform is asked again on each call. If an icon with the
  // same id comes back, the old number works again.
  if (it == handles.ids.end() || !trays.has_tray(it->second)) {
    call.reject("tray icon not found: " + std::to_string(rid));
    return std::nullopt;
  }
  return it->second;
}

void answer(Invocation& call, bool done) {
  if (done) {
    call.resolve();
  } else {
    call.reject("the tray icon refused the change");
  }
}

}  // namespace

Plugin plugin() {
  auto handles = std::make_shared<Handles>();
  Plugin p;
  p.name = "tray";
  p.commands = {
      {"get_by_id",
       [handles](Invocation& call, const CommandContext& context) {
         ByIdArgs args;
         if (auto fault = read_args(call.payload(), "get_by_id", by_id_args, args)) return call.reject(*fault);
         // Checked before number_of, so that ids without an icon take no entry in the table.
         if (!context.app.platform().has_tray(args.id)) return call.resolve(nullptr);
         call.resolve(handles->number_of(args.id));
       }},
      {"set_visible",
       [handles](Invocation& call, const CommandContext& context) {
         VisibleArgs args;
         if (auto fault = read_args(call.payload(), "set_visible", visible_args, args)) return call.reject(*fault);
         Trays& trays = context.app.platform();
         if (const auto id = icon_of(*handles, trays, args.rid, call)) {
           answer(call, trays.set_tray_visible(*id, args.visible));
         }
       }},
      {"set_title",
       [handles](Invocation& call, const CommandContext& context) {
         TitleArgs args;
         if (auto fault = read_args(call.payload(), "set_title", title_args, args)) return call.reject(*fault);
         Trays& trays = context.app.platform();
         if (const auto id = icon_of(*handles, trays, args.rid, call)) {
           answer(call, trays.set_tray_title(*id, args.title.value_or("")));
         }
       }},
  };
  return p;
}

}  // namespace shell::tray
