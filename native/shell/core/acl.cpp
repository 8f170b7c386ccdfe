/*
 * Decides whether a caller may run a command, using a resolved access table. A grant counts when
 * its origin fits the caller and one of its webview or window patterns matches the caller's label.
 * One entry point answers for a single command key and gathers the scopes of the matching grants;
 * the other only asks whether some key is open to the caller.
 */
#include "shell/acl.h"

#include <algorithm>

namespace shell {
namespace {

bool any_glob_matches(const std::vector<std::string>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) { return glob_match(p, label); });
}

bool origin_matches(const CallerOrigin& origin, const AccessRequest& request, const std::optional<Address>& address) {
  if (origin.local) return request.local;
  // Local and remote grants never cover each other, and a remote caller without a usable address
  // matches no pattern.
  if (request.local || !address) return false;
  // Patterns were checked when the table was resolved; one that does not parse grants nothing.
  auto pattern = UrlPattern::parse(origin.pattern);
  return pattern && pattern->matches(*address);
}

}  // namespace

AccessDecision decide(const AccessTable& table, const AccessRequest& request) {
  AccessDecision decision;
  // This exit comes before the denied list, so with the check off an application command is
  // allowed even if listed there, and carries no scopes.
  if (!table.check_app_commands && !request.key.starts_with("plugin:")) {
    decision.allowed = true;
    return decision;
  }
  if (table.denied.find(std::string(request.key)) != table.denied.end()) {
    decision.denied = true;
    return decision;
  }
  auto entry = table.allowed.find(std::string(request.key));
  if (entry == table.allowed.end()) return decision;

  const std::optional<Address> address = request.local ? std::nullopt : address_of(request.url);
  bool matched = false;
  std::vector<const CommandScope*> scopes;
  for (const ResolvedGrant& grant : entry->second) {
    if (!origin_matches(grant.origin, request, address)) continue;
    if (!any_glob_matches(grant.webviews, request.webview) && !any_glob_matches(grant.windows, request.window))
      continue;
    matched = true;
    if (!grant.scope) continue;
    auto scope = table.scopes.find(*grant.scope);
    if (scope == table.scopes.end()) return AccessDecision{};  // a broken table grants nothing
    // Grants may share a scope; comparing addresses keeps it once. The pointers lead into the
    // table, which must outlive the decision.
    if (std::find(scopes.begin(), scopes.end(), &scope->second) == scopes.end()) scopes.push_back(&scope->second);
  }
  decision.allowed = matched;
  if (matched) decision.scopes = std::move(scopes);
  return decision;
}

bool may_call_anything(const AccessTable& table, const AccessRequest& request) {
  const std::optional<Address> address = request.local ? std::nullopt : address_of(request.url);
  for (const auto& [key, grants] : table.allowed) {
    // A denied key is skipped, as decide refuses it whatever its grants.
    if (table.denied.contains(key)) continue;
    for (const ResolvedGrant& grant : grants) {
      if (!origin_matches(grant.origin, request, address)) continue;
      if (any_glob_matches(grant.webviews, request.webview) || any_glob_matches(grant.windows, request.window))
        return true;
    }
  }
  return false;
}

}  // namespace shell
