/*
 * Answers a page's calls about windows: reading or setting the theme, hiding, dragging, two window
 * properties, visibility and the current monitor. Each command runs through facet_command, which
 * settles the window from the `label` argument or the caller, rejects a malformed or unknown one,
 * and only then calls the command's lambda with the side of the platform it works on. Lambdas that
 * change something end in answer, which turns the platform's yes or no into the page's result; the
 * queries resolve with their value directly. Nothing is remembered between calls.
 */
#include "shell/plugins/window.h"

#include <optional>
#include <string>

#include "../theme_choice.h"
#include "shell/app.h"

namespace shell::window {

namespace {

// Null both for a payload that is not JSON and for JSON that is not an object, so callers treat
// either as "no arguments". The pointer leads into the call's payload and is good only as long as
// that is.
const Json* args_of(const Invocation& call) {
  const Json* args = std::get_if<Json>(&call.payload());
  return args && args->is_object() ? args : nullptr;
}

// The window a call acts on: the one it names, else the caller's own. None when `label` is
// there but no text.
std::optional<std::string> target(const Invocation& call) {
  const Json* args = args_of(call);
  // A null label counts as not given: {"label": null} means the caller's own window, while
  // {"label": 5} is refused.
  if (!args || !args->contains("label") || (*args)["label"].is_null()) return call.caller().window;
  if (!(*args)["label"].is_string()) return std::nullopt;
  return (*args)["label"].get<std::string>();
}

// Takes a real boolean only; 1 or "true" gives nothing, and the command then rejects the call.
std::optional<bool> flag(const Invocation& call) {
  const Json* args = args_of(call);
  if (!args || !args->contains("value") || !(*args)["value"].is_boolean()) return std::nullopt;
  return (*args)["value"].get<bool>();
}

// One body serves both facets, as the platform converts to whichever one run asks for. Because run
// is a plain function pointer, the command lambdas cannot capture anything. name is kept as a
// pointer and must be a string literal.
template <class Facet>
PluginCommand facet_command(const char* name, void (*run)(Invocation&, Facet&, const std::string& label)) {
  return {name, [name, run](Invocation& call, const CommandContext& context) {
            const auto label = target(call);
            if (!label) {
              call.reject(std::string("invalid args `label` for command `") + name + "`: expected a window label");
              return;
            }
            if (!context.app.platform().has_window(*label)) {
              call.reject("window not found: " + *label);
              return;
            }
            run(call, context.app.platform(), *label);
          }};
}

// One overload per facet, so that a lambda names the facet it needs.
PluginCommand command(const char* name, void (*run)(Invocation&, Windows&, const std::string& label)) {
  return facet_command(name, run);
}
// A lambda converts to just one of the two pointer types, so its second parameter alone selects
// the overload.
PluginCommand command(const char* name, void (*run)(Invocation&, Screens&, const std::string& label)) {
  return facet_command(name, run);
}

// As pages know a monitor: physical pixels, and its scale.
Json monitor_json(const std::optional<Monitor>& monitor) {
  // No monitor becomes null for the page rather than an error.
  if (!monitor) return nullptr;
  return {{"name", monitor->name ? Json(*monitor->name) : Json(nullptr)},
          {"position", {{"x", monitor->x}, {"y", monitor->y}}},
          {"size", {{"width", monitor->width}, {"height", monitor->height}}},
          {"scaleFactor", monitor->scale_factor}};
}

void answer(Invocation& call, bool done, const std::string& label) {
  if (done) {
    call.resolve();
  } else {
    call.reject("the window " + label + " refused the change");
  }
}

}  // namespace

Plugin plugin() {
  Plugin p;
  p.name = "window";
  p.commands = {
      command("theme",
              [](Invocation& call, Windows& windows, const std::string& label) {
                // Anything other than Dark is answered as "light", so the page gets one of two
                // words.
                const auto theme = windows.theme(label);
                call.resolve(theme == Theme::Dark ? "dark" : "light");
              }),
      command("set_theme",
              [](Invocation& call, Windows& windows, const std::string& label) {
                const Json* args = args_of(call);
                // A missing value is passed on as null, so leaving it out and sending null mean
                // the same.
                const auto theme = theme_choice(args && args->contains("value") ? (*args)["value"] : Json(nullptr));
                if (!theme.valid) {
                  call.reject(std::string("invalid args `value` for command `set_theme`: ") + kThemeChoiceExpected);
                  return;
                }
                answer(call, windows.set_theme(label, theme.theme), label);
              }),
      command("hide", [](Invocation& call, Windows& windows,
                         const std::string& label) { answer(call, windows.hide(label), label); }),
      command("set_closable",
              [](Invocation& call, Windows& windows, const std::string& label) {
                const auto value = flag(call);
                // reject returns nothing, so this both answers the call and leaves the lambda
                // before *value is read.
                if (!value) return call.reject("invalid args `value` for command `set_closable`: expected a boolean");
                answer(call, windows.set_closable(label, *value), label);
              }),
      command("set_resizable",
              [](Invocation& call, Windows& windows, const std::string& label) {
                const auto value = flag(call);
                if (!value) return call.reject("invalid args `value` for command `set_resizable`: expected a boolean");
                answer(call, windows.set_resizable(label, *value), label);
              }),
      command("start_dragging", [](Invocation& call, Windows& windows,
                                   const std::string& label) { answer(call, windows.start_dragging(label), label); }),
      command("is_visible", [](Invocation& call, Windows& windows,
                               const std::string& label) { call.resolve(windows.is_visible(label).value_or(false)); }),
      command("current_monitor",
              [](Invocation& call, Screens& screens, const std::string& label) {
                call.resolve(monitor_json(screens.window_monitor(label)));
              }),
  };
  return p;
}

}  // namespace shell::window
