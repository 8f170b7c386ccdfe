// Reading permission manifests, capabilities and build settings from their JSON documents.
// Every document is checked strictly (unknown keys, wrong types, duplicates): a typo in a
// permission file must stop the build, not quietly grant or drop something.

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include "shell/acl_resolve.h"
#include "shell/origin.h"

namespace shell {
namespace {

// Every refusal goes through here as an AclError reading "<source>: <what>". It never returns, so
// code after a failed check can rely on what was checked.
[[noreturn]] void fail(std::string_view source, const std::string& what) {
  throw AclError(std::string(source) + ": " + what);
}

std::string in_quotes(std::string_view text) {
  return "'" + std::string(text) + "'";
}

void expect_object(const Json& json, std::string_view source, const std::string& what) {
  if (!json.is_object()) fail(source, what + " must be a JSON object");
}

// Call expect_object first: items() also walks arrays, giving their indexes as keys, which would
// turn a wrong type into a misleading "unknown key" message.
void only_keys(const Json& json, std::initializer_list<std::string_view> keys, std::string_view source,
               const std::string& what) {
  for (const auto& [key, value] : json.items()) {
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) fail(source, what + ": unknown key " + in_quotes(key));
  }
}

std::string text_of(const Json& json, std::string_view source, const std::string& what) {
  if (!json.is_string()) fail(source, what + " must be a text");
  return json.get<std::string>();
}

// Only an absent key gives nothing. A key that is present with null or another type is refused,
// because text_of accepts strings alone.
std::optional<std::string> optional_text(const Json& object, const char* key, std::string_view source,
                                         const std::string& what) {
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  return text_of(*it, source, what + " \"" + key + "\"");
}

// An empty text counts as missing, so callers may use the result as a name without testing it
// again.
std::string required_text(const Json& object, const char* key, std::string_view source, const std::string& what) {
  auto value = optional_text(object, key, source, what);
  if (!value || value->empty()) fail(source, what + ": \"" + key + "\" is missing or empty");
  return *value;
}

// An absent key and an empty array both give an empty list, so a caller that needs the key to be
// present must test for it separately. Order and repeated items are kept.
std::vector<std::string> texts(const Json& object, const char* key, std::string_view source, const std::string& what) {
  std::vector<std::string> out;
  auto it = object.find(key);
  if (it == object.end()) return out;
  const std::string where = what + " \"" + key + "\"";
  if (!it->is_array()) fail(source, where + " must be an array of texts");
  for (const Json& item : *it) {
    out.push_back(text_of(item, source, where + " item"));
    if (out.back().empty()) fail(source, where + " holds an empty text");
  }
  return out;
}

// Returns a reference into the document, or to a static empty array when the key is absent, so
// callers can loop over the result directly. The document must outlive the reference.
const Json& array_at(const Json& object, const char* key, std::string_view source, const std::string& what) {
  static const Json empty = Json::array();
  auto it = object.find(key);
  if (it == object.end()) return empty;
  if (!it->is_array()) fail(source, what + " \"" + key + "\" must be an array");
  return *it;
}

// False for an empty text, which std::all_of alone would accept.
bool all_chars(std::string_view text, bool (*ok)(char)) {
  return !text.empty() && std::all_of(text.begin(), text.end(), ok);
}

bool is_lower_or_digit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// snake_case command names: they become parts of command keys and of kebab identifiers.
void check_command_name(std::string_view name, std::string_view source) {
  // The order of the two tests matters: all_chars refuses an empty name, so front() is reached
  // only when there is a first character. "read_file" passes; "_read", "2read" and "readFile" do
  // not.
  if (!all_chars(name, [](char c) { return is_lower_or_digit(c) || c == '_'; }) ||
      !(name.front() >= 'a' && name.front() <= 'z'))
    fail(source, "command name " + in_quotes(name) + " is not snake_case");
}

// Kebab-case permission and group identifiers; a ':' would make references ambiguous.
void check_identifier(std::string_view id, std::string_view source) {
  if (!all_chars(id, [](char c) { return is_lower_or_digit(c) || c == '-' || c == '_'; }))
    fail(source, "identifier " + in_quotes(id) + " must be lower-case letters, digits, '-', '_'");
}

// Command names hold no '-', so two different commands can never end up with the same kebab form.
std::string kebab(std::string_view command) {
  std::string out(command);
  std::replace(out.begin(), out.end(), '_', '-');
  return out;
}

// The name "default" is reserved for the manifest's default group. The identifier is copied before
// the permission is moved, since it serves as the map key and is still needed for the message.
// emplace does not overwrite, so a repeated identifier shows up as a failed insertion.
void add_permission(PermissionManifest& m, CommandPermission p) {
  if (p.identifier == "default") fail(m.source, "a permission may not be named 'default'");
  const std::string id = p.identifier;
  if (!m.permissions.emplace(id, std::move(p)).second)
    fail(m.source, "permission " + in_quotes(id) + " is declared twice");
}

void add_group(PermissionManifest& m, PermissionGroup g) {
  if (g.identifier == "default") fail(m.source, "the default group is written as \"default\", not as a group");
  // Permissions and groups share one set of names. The clash is looked for only when a group is
  // added, so all permissions must already be in the manifest by then.
  if (m.permissions.count(g.identifier) != 0)
    fail(m.source, in_quotes(g.identifier) + " is both a permission and a group");
  const std::string id = g.identifier;
  if (!m.groups.emplace(id, std::move(g)).second) fail(m.source, "group " + in_quotes(id) + " is declared twice");
}

// Reads both ordinary groups and the default group. The default one (`named` false) may not carry
// an "identifier" and always gets the name "default".
PermissionGroup read_group(const Json& json, std::string_view source, const std::string& what, bool named) {
  expect_object(json, source, what);
  PermissionGroup g;
  if (named) {
    only_keys(json, {"identifier", "description", "permissions"}, source, what);
    g.identifier = required_text(json, "identifier", source, what);
    check_identifier(g.identifier, source);
  } else {
    only_keys(json, {"description", "permissions"}, source, what);
    g.identifier = "default";
  }
  const std::string where = what + " " + in_quotes(g.identifier);
  g.description = optional_text(json, "description", source, where).value_or("");
  // texts() would turn a missing key into an empty list, so absence is refused here; an explicit
  // empty array is accepted.
  if (!json.contains("permissions")) fail(source, where + " has no \"permissions\"");
  g.permissions = texts(json, "permissions", source, where);
  return g;
}

// Builds a manifest in a fixed order: key and plugin, permissions generated from "commands",
// written permissions, then groups and the default group. The order lets generated and written
// permissions collide in add_permission, and lets add_group see every permission. With `app` set
// the key is fixed, and "key" and "plugin" are refused as unknown.
PermissionManifest read_manifest(const Json& json, std::string_view source, bool app) {
  expect_object(json, source, "a permission manifest");
  PermissionManifest m;
  m.source = std::string(source);
  if (app) {
    only_keys(json, {"$schema", "description", "commands", "commands_group", "permissions", "groups", "default"},
              source, "the application's permission file");
    m.key = std::string(app_manifest_key);
  } else {
    only_keys(
        json,
        {"$schema", "key", "plugin", "description", "commands", "commands_group", "permissions", "groups", "default"},
        source, "the permission manifest");
    m.key = required_text(json, "key", source, "the permission manifest");
    if (m.key == app_manifest_key) fail(source, "a plugin may not use the application's key");
    m.plugin = optional_text(json, "plugin", source, "the permission manifest").value_or("");
    // Both characters are separators in command_key, so a plugin name holding one would make the
    // resulting key ambiguous.
    if (!m.plugin.empty() && m.plugin.find_first_of(":|") != std::string::npos)
      fail(source, "plugin name " + in_quotes(m.plugin) + " may not hold ':' or '|'");
  }
  // Called only for its type check; the description itself is not kept.
  optional_text(json, "description", source, "the manifest");

  // Every command gets the pair "allow-<kebab>" / "deny-<kebab>".
  std::vector<std::string> commands = texts(json, "commands", source, "the manifest");
  std::vector<std::string> seen;
  for (const std::string& command : commands) {
    check_command_name(command, source);
    // add_permission would refuse the repeat as well, but its message would name the generated
    // permission instead of the command the author listed twice.
    if (std::find(seen.begin(), seen.end(), command) != seen.end())
      fail(source, "command " + in_quotes(command) + " is listed twice");
    seen.push_back(command);
    // For "read_file" this adds "allow-read-file", which allows read_file, and the next line adds
    // "deny-read-file", which denies it. The command lists keep the snake_case name, because
    // command keys are built from it.
    add_permission(m, {"allow-" + kebab(command), "", {command}, {}});
    add_permission(m, {"deny-" + kebab(command), "", {}, {command}});
  }

  for (const Json& item : array_at(json, "permissions", source, "the manifest")) {
    const std::string what = "a permission";
    expect_object(item, source, what);
    only_keys(item, {"identifier", "description", "commands"}, source, what);
    CommandPermission p;
    p.identifier = required_text(item, "identifier", source, what);
    check_identifier(p.identifier, source);
    const std::string where = "permission " + in_quotes(p.identifier);
    p.description = optional_text(item, "description", source, where).value_or("");
    auto cmds = item.find("commands");
    if (cmds == item.end()) fail(source, where + " has no \"commands\"");
    expect_object(*cmds, source, where + " \"commands\"");
    only_keys(*cmds, {"allow", "deny"}, source, where + " \"commands\"");
    p.allow = texts(*cmds, "allow", source, where);
    p.deny = texts(*cmds, "deny", source, where);
    // Names written by hand get the same check as those under "commands", but they need not be
    // listed there.
    for (const auto* list : {&p.allow, &p.deny})
      for (const std::string& c : *list) check_command_name(c, source);
    add_permission(m, std::move(p));
  }

  if (auto group = optional_text(json, "commands_group", source, "the manifest")) {
    check_identifier(*group, source);
    // Collects only the generated "allow-" permissions of the listed commands; denials and
    // hand-written permissions stay out. With no commands the group exists but is empty.
    PermissionGroup g{*group, "", {}};
    for (const std::string& command : commands) g.permissions.push_back("allow-" + kebab(command));
    add_group(m, std::move(g));
  }
  for (const Json& item : array_at(json, "groups", source, "the manifest"))
    add_group(m, read_group(item, source, "a group", true));
  // Stored directly, because add_group refuses the name "default".
  if (auto d = json.find("default"); d != json.end())
    m.default_group = read_group(*d, source, "the default group", false);

  // Without a plugin, command_key gives a bare name, the form used for application commands. Such
  // a manifest may therefore hold groups and permissions with empty command lists, but none that
  // names a command.
  if (m.plugin.empty() && !app) {
    for (const auto& [id, p] : m.permissions)
      if (!p.allow.empty() || !p.deny.empty())
        fail(source, "permission " + in_quotes(id) + " names commands but the manifest has no plugin");
  }
  return m;
}

// Expects "allow" and "deny", where present, to be arrays already; parse_capability checks that
// first. The items are copied as they stand, whatever their JSON type, as their meaning is not
// judged here.
CommandScope read_scope(const Json& entry) {
  CommandScope scope;
  for (const char* key : {"allow", "deny"}) {
    auto it = entry.find(key);
    if (it == entry.end()) continue;
    auto& list = std::string_view(key) == "allow" ? scope.allow : scope.deny;
    for (const Json& value : *it) list.push_back(value);
  }
  return scope;
}

}  // namespace

// The plugin "fs" with the command "read_file" gives "plugin:fs|read_file"; an empty plugin gives
// "read_file". decide in acl.cpp tells the two kinds apart by the "plugin:" prefix.
std::string PermissionManifest::command_key(std::string_view command) const {
  if (plugin.empty()) return std::string(command);
  return "plugin:" + plugin + "|" + std::string(command);
}

// An unreadable file and malformed JSON both end as an AclError naming the path, so callers have a
// single error type to handle.
Json read_json_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(path.string(), "cannot be read");
  std::stringstream buffer;
  buffer << in.rdbuf();
  try {
    return Json::parse(buffer.str());
  } catch (const Json::parse_error& e) {
    fail(path.string(), std::string("malformed JSON: ") + e.what());
  }
}

BuildSettings parse_build_settings(const Json& json, std::string_view source) {
  expect_object(json, source, "build settings");
  only_keys(json, {"$schema", "platform", "flags", "variables"}, source, "build settings");
  BuildSettings s;
  s.platform = required_text(json, "platform", source, "build settings");
  for (std::string& flag : texts(json, "flags", source, "build settings")) s.flags.insert(std::move(flag));
  if (auto vars = json.find("variables"); vars != json.end()) {
    expect_object(*vars, source, "\"variables\"");
    for (const auto& [name, value] : vars->items()) {
      // The entry is created before its values are read, so a variable given as an empty array is
      // still known, with no values. A single text such as "x" becomes a list of one. Unlike
      // texts(), this accepts empty texts.
      auto& values = s.variables[name];
      const std::string what = "variable " + in_quotes(name);
      if (value.is_array()) {
        for (const Json& v : value) values.push_back(text_of(v, source, what + " item"));
      } else {
        values.push_back(text_of(value, source, what));
      }
    }
  }
  return s;
}

PermissionManifest parse_manifest(const Json& json, std::string_view source) {
  return read_manifest(json, source, false);
}

PermissionManifest parse_app_manifest(const Json& json, std::string_view source) {
  return read_manifest(json, source, true);
}

// Checks the shape of one capability and stops at the first fault. Whether the permissions it
// names exist is not looked at here.
AccessCapability parse_capability(const Json& json, std::string_view source) {
  expect_object(json, source, "a capability");
  only_keys(
      json,
      {"$schema", "identifier", "description", "local", "windows", "webviews", "remote", "platforms", "permissions"},
      source, "the capability");
  AccessCapability c;
  c.source = std::string(source);
  c.identifier = required_text(json, "identifier", source, "the capability");
  const std::string what = "capability " + in_quotes(c.identifier);
  c.description = optional_text(json, "description", source, what).value_or("");
  // An absent "local" leaves the member's default in place.
  if (auto local = json.find("local"); local != json.end()) {
    if (!local->is_boolean()) fail(source, what + " \"local\" must be true or false");
    c.local = local->get<bool>();
  }
  c.windows = texts(json, "windows", source, what);
  c.webviews = texts(json, "webviews", source, what);

  if (auto remote = json.find("remote"); remote != json.end()) {
    expect_object(*remote, source, what + " \"remote\"");
    only_keys(*remote, {"urls"}, source, what + " \"remote\"");
    for (std::string& url : texts(*remote, "urls", source, what + " \"remote\"")) {
      // The parsed pattern is thrown away and the text kept; origin_matches in acl.cpp parses the
      // text again for each request. Checking here makes a bad pattern stop the reading instead of
      // silently granting nothing later.
      if (!UrlPattern::parse(url)) fail(source, what + ": invalid remote address pattern " + in_quotes(url));
      c.remote.push_back(std::move(url));
    }
  }

  // Absence leaves the member unset, which stays distinct from an empty list. Names are compared
  // exactly, so "macos" is refused while "macOS" passes.
  if (json.contains("platforms")) {
    static constexpr std::string_view known[] = {"linux", "macOS", "windows", "android", "iOS"};
    c.platforms = texts(json, "platforms", source, what);
    for (const std::string& p : *c.platforms)
      if (std::find(std::begin(known), std::end(known), p) == std::end(known))
        fail(source, what + ": unknown platform " + in_quotes(p));
  }

  // An entry is either a bare identifier or an object that can add a scope to it.
  for (const Json& item : array_at(json, "permissions", source, what)) {
    PermissionEntry entry;
    if (item.is_string()) {
      entry.identifier = item.get<std::string>();
    } else {
      expect_object(item, source, what + " permission entry");
      only_keys(item, {"identifier", "allow", "deny"}, source, what + " permission entry");
      entry.identifier = required_text(item, "identifier", source, what + " permission entry");
      // The contains() test must come first: `item` is const, and indexing a const object with an
      // absent key is undefined.
      for (const char* key : {"allow", "deny"})
        if (item.contains(key) && !item[key].is_array())
          fail(source, what + " entry " + in_quotes(entry.identifier) + ": \"" + key + "\" must be an array");
      // The presence of a key decides, not its content: "allow": [] still sets a scope, though an
      // empty one, while an entry with neither key gets none.
      if (item.contains("allow") || item.contains("deny")) entry.scope = read_scope(item);
    }
    // Only the bare text form can be empty at this point, since required_text has already refused
    // an empty identifier in an object.
    if (entry.identifier.empty()) fail(source, what + " has an empty permission entry");
    c.permissions.push_back(std::move(entry));
  }
  return c;
}

}  // namespace shell
