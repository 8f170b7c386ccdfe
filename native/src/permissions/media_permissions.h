#pragma once

// The site's microphone: which page may have it, the user's remembered choice per origin,
// and the question that asks for it.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_table.h"
#include "shell/app.h"
#include "shell/json.h"
#include "shell/permission.h"
#include "shell/plugins/store.h"

namespace zarevo {

inline constexpr const char* kPermissionStoreName = "media-permissions.json";
inline constexpr std::string_view kMicrophone = "microphone";

// <user data folder>/com.zarevo-plus/permissions, private to the user.
std::filesystem::path permission_folder();

// "scheme://host[:port]" as one spelling, or empty for an address without an origin: the
// engine's origin texts and the build's base address are compared in this form.
std::string normal_origin(std::string_view origin);

// (origin, kind) → allowed or denied, saved at every change. The file is one JSON object:
// {"<origin>": {"<kind>": "allowed" | "denied"}}; a value of any other form counts as no choice.
class PermissionStore {
public:
  explicit PermissionStore(std::shared_ptr<shell::store::Stores> stores);

  std::optional<bool> get(std::string_view origin, std::string_view kind) const;
  // The error text when the file could not be written; the choice then holds for this run.
  std::optional<std::string> set(std::string_view origin, std::string_view kind, bool allowed);
  std::optional<std::string> erase(std::string_view origin, std::string_view kind);

private:
  std::shared_ptr<shell::store::Store> store() const;
  std::shared_ptr<shell::store::Stores> stores_;
};

enum class Decision { Allow, Deny, Ask };

// Only the site's own origin in main may have the microphone alone, by the user's choice;
// the device list follows that choice and is never asked for. Everything else is refused
// without a question.
Decision decide(const shell::PermissionRequest& request, std::string_view site_origin,
                std::optional<bool> stored_microphone);
shell::PermissionState query_state(const shell::PermissionRequest& request, std::string_view site_origin,
                                   std::optional<bool> stored_microphone);

struct PermissionServices {
  std::string site_origin;               // web_server_url()
  std::function<shell::Json()> i18n;     // load_i18n
  std::function<void(std::string)> log;  // where a store that cannot be written is reported
};

// Decides the pages' device requests and permission queries for `app`, asking the user over
// main when the site's microphone has no remembered choice.
class MediaPermissions {
public:
  MediaPermissions(shell::App& app, PermissionStore& store, PermissionServices services);
  ~MediaPermissions();
  MediaPermissions(const MediaPermissions&) = delete;
  MediaPermissions& operator=(const MediaPermissions&) = delete;

  // Forgets the site's microphone choice: its next request asks again.
  void reset_site_microphone();

private:
  struct State;
  std::shared_ptr<State> state_;
};

// Fills reset_microphone_permission.
void fill_permissions(CommandTable& table, shell::App& app, MediaPermissions& permissions);

}  // namespace zarevo
