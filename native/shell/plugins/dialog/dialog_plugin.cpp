// The page commands of the "dialog" plugin and its page script.

#include <glib.h>

#include <array>
#include <memory>
#include <tuple>

#include "../../core/page_scripts.h"
#include "shell/app.h"
#include "shell/args.h"
#include "shell/plugins/dialog.h"

namespace shell::dialog {

namespace {

// An empty optional is an argument the page left out; message() puts the default in its place.
struct MessageArgs {
  std::string message;
  std::optional<std::string> title;
  std::optional<MessageKind> kind;
  std::optional<MessageButtons> buttons;
  std::optional<std::string> ok_label;
  std::optional<std::string> cancel_label;
};

struct SaveArgs {
  std::optional<std::string> title;
  std::optional<std::string> file_name;
  std::optional<std::vector<FileFilter>> filters;
};

struct OpenArgs {
  std::optional<std::string> title;
  std::optional<bool> multiple;
  std::optional<bool> directory;
  std::optional<std::vector<FileFilter>> filters;
};

// The position of a name is cast to its enumerator, so both lists must keep the order of
// MessageKind and MessageButtons. "warning" is found at index 1 and becomes MessageKind(1).
constexpr std::array<std::string_view, 3> kKinds = {"info", "warning", "error"};
constexpr std::array<std::string_view, 2> kButtons = {"Ok", "OkCancel"};

// `out` is written only after the name was found, so a fault leaves it as it was.
Fault read_kind(const Json& value, MessageKind& out) {
  std::size_t index = 0;
  if (auto fault = read_unit_variant(value, kKinds, index)) return fault;
  out = static_cast<MessageKind>(index);
  return {};
}

Fault read_buttons(const Json& value, MessageButtons& out) {
  std::size_t index = 0;
  if (auto fault = read_unit_variant(value, kButtons, index)) return fault;
  out = static_cast<MessageButtons>(index);
  return {};
}

// An extension becomes part of a file pattern: letters, digits and a few marks, nothing
// that a pattern would read as a wildcard.
Fault read_extension(const Json& value, std::string& out) {
  if (auto fault = read_string(value, out)) return fault;
  // "tar.gz" passes because the dot is allowed; "*" and the empty string are refused.
  const bool plain = !out.empty() && out.find_first_not_of(
                                         "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                         "0123456789_+-.") == std::string::npos;
  if (!plain) return invalid_value(value, "an extension of letters, digits, '_', '+', '-' and '.'");
  return {};
}

constexpr auto kFilter =
    record("FileFilter", field("name", &FileFilter::name, read_string),
           field("extensions", &FileFilter::extensions, read_sequence<std::string, read_extension>));

// Gives the record the shape of a plain reader function, which read_sequence takes as a template
// argument.
Fault read_filter(const Json& value, FileFilter& out) {
  return read_record(kFilter, value, out);
}

// These tables tie the names the page uses to the struct members, such as "okLabel" to ok_label.
// Only `message` is required.
const auto message_args = std::tuple{
    arg("message", &MessageArgs::message, read_string),
    optional_arg("title", &MessageArgs::title, read_string),
    optional_arg("kind", &MessageArgs::kind, read_kind),
    optional_arg("buttons", &MessageArgs::buttons, read_buttons),
    optional_arg("okLabel", &MessageArgs::ok_label, read_string),
    optional_arg("cancelLabel", &MessageArgs::cancel_label, read_string),
};
const auto save_args = std::tuple{
    optional_arg("title", &SaveArgs::title, read_string),
    optional_arg("fileName", &SaveArgs::file_name, read_string),
    optional_arg("filters", &SaveArgs::filters, read_sequence<FileFilter, read_filter>),
};
const auto open_args = std::tuple{
    optional_arg("title", &OpenArgs::title, read_string),
    optional_arg("multiple", &OpenArgs::multiple, read_bool),
    optional_arg("directory", &OpenArgs::directory, read_bool),
    optional_arg("filters", &OpenArgs::filters, read_sequence<FileFilter, read_filter>),
};

// The call, kept until the dialog answers it.
using Held = std::shared_ptr<Invocation>;
// Moves the call out of the handler's hands, so the handler must not touch `call` afterwards.
// Copies of a callback that captures the result share the one call.
Held hold(Invocation& call) {
  return std::make_shared<Invocation>(std::move(call));
}

// A path goes to the page as JSON text, which has no room for bytes that are not UTF-8.
Fault page_path(const std::string& path) {
  if (g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr)) return {};
  // The display name replaces bytes that cannot be shown, so the fault text can itself go to the
  // page. GLib allocates it, hence the g_free once it is copied.
  gchar* shown = g_filename_display_name(path.c_str());
  std::string text = "the chosen path ";
  text += quote(shown);
  g_free(shown);
  return text + " is not valid UTF-8 and cannot be handed to the page";
}

void message(Invocation& call, const CommandContext& context) {
  MessageArgs args;
  if (auto fault = read_args(call.payload(), "message", message_args, args)) return call.reject(std::move(*fault));
  MessageDialog dialog;
  // The parent window is read from the call here, before hold() empties it further down.
  dialog.parent = call.caller().window;
  dialog.title = args.title.value_or("");
  // A title that is missing and one given as "" both end up as the product name.
  if (dialog.title.empty()) dialog.title = context.app.config().product_name;
  dialog.text = std::move(args.message);
  dialog.kind = args.kind.value_or(MessageKind::Info);
  dialog.buttons = args.buttons.value_or(MessageButtons::Ok);
  dialog.ok_label = args.ok_label.value_or("");
  dialog.cancel_label = args.cancel_label.value_or("");
  // The handler returns with the call still open; the dialog's callback settles it with whether
  // the user agreed.
  context.app.platform().show_message(dialog, [held = hold(call)](bool ok) { held->resolve(ok); });
}

void save(Invocation& call, const CommandContext& context) {
  SaveArgs args;
  if (auto fault = read_args(call.payload(), "save", save_args, args)) return call.reject(std::move(*fault));
  FileDialog dialog;
  dialog.parent = call.caller().window;
  dialog.title = args.title.value_or("");
  // The page may only propose a name, not a folder: "../../a.txt" becomes "a.txt", and a name
  // ending in a slash becomes empty.
  dialog.file_name = base_name(args.file_name.value_or(""));
  dialog.filters = std::move(args.filters).value_or(std::vector<FileFilter>{});
  context.app.platform().show_save_dialog(dialog, [held = hold(call)](std::optional<std::string> path) {
    // No path means that the user chose nothing, which the page sees as null and not as an error.
    if (!path) return held->resolve(nullptr);
    if (auto fault = page_path(*path)) return held->reject(std::move(*fault));
    held->resolve(std::move(*path));
  });
}

void open(Invocation& call, const CommandContext& context) {
  OpenArgs args;
  if (auto fault = read_args(call.payload(), "open", open_args, args)) return call.reject(std::move(*fault));
  FileDialog dialog;
  dialog.parent = call.caller().window;
  dialog.title = args.title.value_or("");
  dialog.multiple = args.multiple.value_or(false);
  dialog.directory = args.directory.value_or(false);
  dialog.filters = std::move(args.filters).value_or(std::vector<FileFilter>{});
  // The callback can run after `dialog` is gone, so it carries its own copy of the flag.
  const bool multiple = dialog.multiple;
  context.app.platform().show_open_dialog(dialog, [held = hold(call), multiple](std::vector<std::string> paths) {
    if (paths.empty()) return held->resolve(nullptr);
    // One path that cannot be handed over rejects the whole choice, so the page does not take a
    // shortened list for the full one.
    for (const auto& path : paths) {
      if (auto fault = page_path(path)) return held->reject(std::move(*fault));
    }
    // The shape follows what was asked, not how many were chosen: a single "/a" is ["/a"] with
    // `multiple` and "/a" without. front() is valid because the empty list was answered above.
    held->resolve(multiple ? Json(paths) : Json(paths.front()));
  });
}

}  // namespace

Plugin plugin() {
  Plugin p;
  p.name = "dialog";
  p.script = page_script_sources().at("dialog");
  p.commands = {{"message", message}, {"save", save}, {"open", open}};
  return p;
}

}  // namespace shell::dialog
