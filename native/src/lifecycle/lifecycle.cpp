/*
 * Registers this area in one call: two sets of page commands go into the table, then the event
 * handlers take over the services by move.
 */
#include "lifecycle/lifecycle.h"

#include <utility>

#include "lifecycle/autostart.h"
#include "lifecycle/system_settings.h"

namespace zarevo {

void fill_lifecycle(CommandTable& table, shell::App& app, EventServices services,
                    const std::shared_ptr<const shell::autostart::AutoStart>& autostart) {
  fill_autostart_commands(table, app, autostart);
  fill_system_settings_commands(table, app);
  install_event_handlers(app, std::move(services));
}

}  // namespace zarevo
