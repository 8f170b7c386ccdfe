/*
 * Serves page commands that tell about the running application or set its theme. plugin() pairs
 * each command name with a handler; the config texts share one handler that differs only in its
 * reader, and commands with nothing to tell share answer_null. The handlers keep no state and
 * settle their call before they return.
 */
#include "shell/plugins/app.h"

#include <optional>
#include <string>

#include "../theme_choice.h"
#include "shell/app.h"

namespace shell::app {

namespace {

using Read = std::string (*)(const AppConfig&);

PluginCommand config_text(const char* name, Read read) {
  return {name, [read](Invocation& call, const CommandContext& context) { call.resolve(read(context.app.config())); }};
}

void answer_null(Invocation& call, const CommandContext&) {
  call.resolve();
}

void set_app_theme(Invocation& call, const CommandContext& context) {
  const Json* args = std::get_if<Json>(&call.payload());
  // A payload that is not JSON, is not an object or lacks `theme` is read as null, so theme_choice
  // alone decides what a missing theme means.
  const Json theme = args && args->is_object() && args->contains("theme") ? (*args)["theme"] : Json(nullptr);
  const auto chosen = theme_choice(theme);
  if (!chosen.valid) {
    call.reject(std::string("invalid args `theme` for command `set_app_theme`: ") + kThemeChoiceExpected);
    return;
  }
  context.app.platform().set_app_theme(chosen.theme);
  call.resolve();
}

void default_window_icon(Invocation& call, const CommandContext& context) {
  const auto icon = context.app.platform().default_window_icon();
  // A platform without a default icon is no failure: the call resolves with no value.
  if (!icon) return call.resolve();
  call.resolve(Json{{"width", icon->width}, {"height", icon->height}, {"rgba", icon->rgba}});
}

}  // namespace

Plugin plugin() {
  Plugin p;
  p.name = "app";
  p.commands = {
      config_text("version", [](const AppConfig& c) { return c.version; }),
      config_text("name", [](const AppConfig& c) { return c.product_name; }),
      config_text("identifier", [](const AppConfig& c) { return c.identifier; }),
      {"shell_version", [](Invocation& call, const CommandContext&) { call.resolve(kShellVersion); }},
      {"bundle_type", answer_null},
      {"supports_multiple_windows", [](Invocation& call, const CommandContext&) { call.resolve(true); }},
      {"default_window_icon", default_window_icon},
      {"set_app_theme", set_app_theme},
      {"register_listener", answer_null},
      {"remove_listener", answer_null},
  };
  return p;
}

}  // namespace shell::app
