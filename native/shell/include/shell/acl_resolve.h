#pragma once

// Build-time resolution of permission sets into an AccessTable. The application's files and
// build settings are inputs; nothing here knows an application. The tool resolve_acl runs it
// during the build and compiles the result in (acl.cmake); nothing read at run time can move a
// grant.

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "shell/acl.h"
#include "shell/json.h"

namespace shell {

// Owner key of the application's own permissions. Capabilities name those without a prefix
// ("app-commands"), plugin ones as "<plugin key>:<identifier>" ("core:window:allow-hide").
inline constexpr std::string_view app_manifest_key = "__app-acl__";

struct CommandPermission {
  std::string identifier;
  std::string description;
  std::vector<std::string> allow;  // command names
  std::vector<std::string> deny;
};

struct PermissionGroup {
  std::string identifier;
  std::string description;
  // Permission or group identifiers, in order: "allow-x" in the same manifest,
  // "<key>:<identifier>" in another one.
  std::vector<std::string> permissions;
};

struct PermissionManifest {
  std::string key;                               // "__app-acl__", "core:window", "dialog"
  std::string plugin;                            // plugin name in command keys ("window"); empty: the application's own
  std::optional<PermissionGroup> default_group;  // named "<key>:default"
  std::map<std::string, CommandPermission> permissions;
  std::map<std::string, PermissionGroup> groups;
  std::string source;  // where it was read, for messages

  // "name" for the application's own commands, "plugin:<plugin>|name" for a plugin's.
  std::string command_key(std::string_view command) const;
};

using ManifestMap = std::map<std::string, PermissionManifest>;

struct PermissionEntry {
  std::string identifier;
  std::optional<CommandScope> scope;
};

struct AccessCapability {
  std::string identifier;
  std::string description;
  std::vector<std::string> windows;                   // label globs
  std::vector<std::string> webviews;                  // label globs
  bool local = true;                                  // the embedded pages may use it
  std::vector<std::string> remote;                    // address patterns (UrlPattern), in order
  std::optional<std::vector<std::string>> platforms;  // none: every platform
  std::vector<PermissionEntry> permissions;
  std::string source;  // where it was read, for messages
};

// What a build decides: the platform it targets ("linux", "windows", "macOS", ...), the flags
// capabilities may test ("$if"), and the variables their texts may use ("${name}"). A
// variable holds a list of values; most hold one.
struct BuildSettings {
  std::string platform;
  std::set<std::string> flags;
  std::map<std::string, std::vector<std::string>> variables;
};

// Every failure of reading or resolving: the message names the file and the item.
class AclError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Reading. `source` names the input in messages.
Json read_json_file(const std::filesystem::path& path);
BuildSettings parse_build_settings(const Json& json, std::string_view source);

// A plugin's manifest:
//   {"key": "core:window", "plugin": "window",
//    "commands": [...],              // each gets "allow-<kebab>" and "deny-<kebab>"
//    "commands_group": "id",         // optional: a group of all those "allow-" permissions
//    "permissions": [{"identifier", "description", "commands": {"allow": [], "deny": []}}],
//    "groups": [{"identifier", "description", "permissions": []}],
//    "default": {"description", "permissions": []}}
// The application's own file has the same shape without "key" and "plugin".
PermissionManifest parse_manifest(const Json& json, std::string_view source);
PermissionManifest parse_app_manifest(const Json& json, std::string_view source);

// Applies the build settings to a capability document:
//  - an array element {"$if": "flag", "$then": [...], "$else": [...]} becomes the elements of
//    "$then" when the flag is set, else those of "$else" (none when absent);
//  - "${name}" in a text is the variable's value, "${name.scheme}", "${name.authority}"
//    (host[:port]) and "${name.host}" parts of a value written "scheme://host[:port]";
//    "$$" is a "$";
//  - an array element that uses a variable of several values (in its texts, or in the members
//    of an object, but not inside a nested array, whose own elements repeat) is repeated once
//    per value, none for an empty list; anywhere else a variable must have exactly one value.
Json expand_build_variables(const Json& json, const BuildSettings& settings, std::string_view source);

// A capability document after expand_build_variables:
//   {"identifier", "description", "local": true, "windows": [], "webviews": [],
//    "remote": {"urls": []}, "platforms": [], "permissions": ["id" | {"identifier", "allow": [],
//    "deny": []}]}
AccessCapability parse_capability(const Json& json, std::string_view source);

// The resolution: capabilities that apply to the platform, in identifier order; each entry
// expanded (groups recursively, in member order) into grants, one per caller origin (local
// first, then the remote patterns in order); a scoped entry gives every command it reaches a
// new scope id, counting from 1. Checks every manifest first (unknown members, cycles).
AccessTable resolve_access_table(const ManifestMap& manifests, const std::vector<AccessCapability>& capabilities,
                                 std::string_view platform);

// The files of one application and its build settings, read and resolved.
struct AclSources {
  std::optional<std::filesystem::path> app_permissions;
  std::vector<std::filesystem::path> manifests;
  std::vector<std::filesystem::path> capabilities;
};
AccessTable resolve_access_table(const AclSources& sources, const BuildSettings& settings);

// A plain JSON form of a table: for expected-table fixtures, diffs and inspection.
//   {"allowed": {key: [{"origin": "local" | pattern, "windows", "webviews", "scope"?}]},
//    "denied": {...}, "scopes": {"1": {"allow", "deny"}}, "global_scopes": {...},
//    "check_app_commands": true}
Json to_json(const AccessTable& table);

}  // namespace shell
