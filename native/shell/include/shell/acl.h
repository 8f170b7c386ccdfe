#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/json.h"
#include "shell/origin.h"

namespace shell {

// Either the embedded pages, or a remote address pattern.
struct CallerOrigin {
  bool local = false;
  std::string pattern;  // remote only, as written in the capability
  bool operator==(const CallerOrigin&) const = default;
};

struct ResolvedGrant {
  CallerOrigin origin;
  std::vector<std::string> windows;   // label globs
  std::vector<std::string> webviews;  // label globs
  std::optional<std::uint32_t> scope;
  bool operator==(const ResolvedGrant&) const = default;
};

struct CommandScope {
  std::vector<Json> allow;
  std::vector<Json> deny;
  bool operator==(const CommandScope&) const = default;
};

struct AccessTable {
  std::map<std::string, std::vector<ResolvedGrant>> allowed;
  std::map<std::string, std::vector<ResolvedGrant>> denied;
  std::map<std::uint32_t, CommandScope> scopes;
  std::map<std::string, CommandScope> global_scopes;
  // The application's own commands (keys without "plugin:") are checked like plugin commands.
  bool check_app_commands = true;
  bool operator==(const AccessTable&) const = default;
};

struct AccessRequest {
  std::string_view key;      // "name" or "plugin:<plugin>|<command>"
  std::string_view window;   // caller's window label
  std::string_view webview;  // caller's web view label
  bool local = false;        // caller's frame shows the embedded pages
  std::string_view url;      // caller's frame address (remote callers)
};

struct AccessDecision {
  bool allowed = false;
  bool denied = false;                      // refused because the key is in the denied map, whoever calls
  std::vector<const CommandScope*> scopes;  // of every matching grant that has one, each once
};

// Denied map at all: refused. Else the allowed grants whose origin matches (local pages, or
// the frame's address against the remote pattern) and whose web view or window label globs
// match the caller's; none: refused, some: allowed with their scopes.
AccessDecision decide(const AccessTable& table, const AccessRequest& request);

// Whether the caller could be granted any command at all (the request's key is not looked at):
// a caller that cannot is refused before its message is read.
bool may_call_anything(const AccessTable& table, const AccessRequest& request);

}  // namespace shell
