/*
 * Opens an address from a page with the desktop's default handler, after checking that it is of a
 * kind a page may open. The command reads the arguments, turns down a chosen program, asks
 * `refusal` for a reason and, if there is none, hands the address to the platform, whose callback
 * answers the call.
 */
#include "shell/plugins/shell.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <tuple>

#include "../../core/page_scripts.h"
#include "shell/app.h"
#include "shell/args.h"

namespace shell::opener {

namespace {

// The refusal text below spells these out by hand, so a change here needs one there.
constexpr std::array<std::string_view, 4> kSchemes = {"http", "https", "mailto", "tel"};

// Takes ownership of the error: the text is copied before the free, and the caller must not use
// the pointer again.
std::string take_message(GError* error) {
  std::string text = error->message;
  g_error_free(error);
  return text;
}

// Some mail programs attach the file a mailto address names: a page must not pick our files.
bool asks_for_attachment(GUri* uri) {
  const char* query = g_uri_get_query(uri);
  if (!query) return false;
  GHashTable* params = g_uri_parse_params(query, -1, "&", G_URI_PARAMS_CASE_INSENSITIVE, nullptr);
  if (!params) return true;  // cannot tell what it asks for
  // The table ignores case, so "?subject=x&Attach=f" is caught as well.
  const bool attaches = g_hash_table_contains(params, "attach") || g_hash_table_contains(params, "attachment");
  g_hash_table_unref(params);
  return attaches;
}

struct OpenArgs {
  std::string path;
};

const auto open_args = std::tuple{arg("path", &OpenArgs::path, read_string)};

}  // namespace

std::optional<std::string> refusal(std::string_view address) {
  if (address.empty()) return "no address";
  // Unsigned matters: as a signed char the UTF-8 byte 0xC3 would be -61, below 0x20, and count as
  // a control character.
  for (const unsigned char c : address) {
    if (c < 0x20 || c == 0x7f) return "the address holds control characters";
  }
  const std::string text(address);
  if (!g_uri_peek_scheme(text.c_str())) return "not an absolute address";
  GError* error = nullptr;
  // The query stays encoded, so that its parameters are read as the handler will read them.
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED_QUERY, &error);
  if (!uri) return take_message(error);
  const std::string scheme = g_uri_get_scheme(uri);
  std::optional<std::string> reason;
  const auto known = std::find_if(kSchemes.begin(), kSchemes.end(), [&](std::string_view s) {
    return g_ascii_strcasecmp(scheme.c_str(), std::string(s).c_str()) == 0;
  });
  if (known == kSchemes.end()) {
    reason = "the scheme \"" + scheme + "\" is not one of http, https, mailto and tel";
  } else if (*known == "http" || *known == "https") {
    // The host belongs to `uri`, and a web address can parse with an empty one, so both null and
    // "" are refused.
    const char* host = g_uri_get_host(uri);
    if (!host || !*host) reason = "the address has no host";
  } else if (*known == "mailto" && asks_for_attachment(uri)) {
    reason = "mail addresses that attach files are not opened";
  }
  g_uri_unref(uri);
  return reason;
}

Plugin plugin() {
  Plugin p;
  p.name = "shell";
  p.script = page_script_sources().at("shell");
  p.commands = {
      {"open",
       [](Invocation& call, const CommandContext& context) {
         OpenArgs args;
         if (auto fault = read_args(call.payload(), "open", open_args, args)) return call.reject(std::move(*fault));
         // A program of the page's choosing would run whatever the page likes.
         const Json* body = std::get_if<Json>(&call.payload());
         if (body && body->is_object() && body->contains("with") && !(*body)["with"].is_null()) {
           return call.reject(invalid_args("with", "open", "addresses open only with the desktop's default handler"));
         }
         if (auto reason = refusal(args.path)) return call.reject("not opening " + args.path + ": " + *reason);
         // The callback may come after this function has returned, so the call moves to shared
         // storage that the callback keeps alive. `call` must not be used past this line.
         auto pending = std::make_shared<Invocation>(std::move(call));
         context.app.platform().open_uri(args.path, [pending, path = args.path](std::optional<std::string> error) {
           if (error) {
             pending->reject("cannot open " + path + ": " + *error);
           } else {
             pending->resolve();
           }
         });
       }},
  };
  return p;
}

}  // namespace shell::opener
