// The plain JSON form of an access table (see acl_resolve.h).

#include "shell/acl_resolve.h"

namespace shell {
namespace {

// Keeps the grants of a key in table order. A local origin is written as the word "local" and a
// remote one as its pattern text.
Json grants_json(const std::map<std::string, std::vector<ResolvedGrant>>& grants) {
  Json out = Json::object();
  for (const auto& [key, list] : grants) {
    Json items = Json::array();
    for (const ResolvedGrant& g : list) {
      Json item = {{"origin", g.origin.local ? std::string("local") : g.origin.pattern},
                   {"windows", g.windows},
                   {"webviews", g.webviews}};
      // The member is left out for a grant without a scope, so its absence means "none" rather
      // than null.
      if (g.scope) item["scope"] = *g.scope;
      items.push_back(std::move(item));
    }
    out[key] = std::move(items);
  }
  return out;
}

Json scope_json(const CommandScope& scope) {
  return {{"allow", scope.allow}, {"deny", scope.deny}};
}

}  // namespace

Json to_json(const AccessTable& table) {
  Json scopes = Json::object();
  // Object keys must be text, so the id 7 is written as "7" here, while a grant's "scope" holds
  // the id itself; matching the two needs that conversion.
  for (const auto& [id, scope] : table.scopes) scopes[std::to_string(id)] = scope_json(scope);
  Json global = Json::object();
  for (const auto& [key, scope] : table.global_scopes) global[key] = scope_json(scope);
  return {{"allowed", grants_json(table.allowed)},
          {"denied", grants_json(table.denied)},
          {"scopes", std::move(scopes)},
          {"global_scopes", std::move(global)},
          {"check_app_commands", table.check_app_commands}};
}

}  // namespace shell
