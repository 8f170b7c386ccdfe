// The resolution of permission sets into an access table.

#include "shell/acl_resolve.h"

#include <algorithm>

namespace shell {
namespace {

[[noreturn]] void fail(std::string_view source, const std::string& what) {
  throw AclError(std::string(source) + ": " + what);
}

std::string in_quotes(std::string_view text) {
  return "'" + std::string(text) + "'";
}

// What an identifier names: a permission or a group (the default group included) of a manifest.
struct Target {
  // find() sets either permission or group, not both. The pointers lead into the ManifestMap, so a
  // Target is good only while that map stands unchanged.
  const PermissionManifest* manifest = nullptr;
  const CommandPermission* permission = nullptr;
  const PermissionGroup* group = nullptr;
  std::string name;  // "<key>:<identifier>", or the bare identifier for the application's
};

class Lookup {
public:
  explicit Lookup(const ManifestMap& manifests) : manifests_(manifests) {}

  // "x" names x in `context` (the application's manifest for capabilities); "k:x" names x in
  // manifest k, which may itself hold ':' ("core:window:allow-hide").
  std::optional<Target> find(std::string_view id, const PermissionManifest* context, std::string& why) const {
    std::string_view key;
    std::string_view name = id;
    const PermissionManifest* m = context;
    // The last colon splits, since a key may hold colons itself: "core:window:allow-hide" gives
    // the key "core:window" and the name "allow-hide". An identifier with a key leaves `context`
    // out of account.
    if (const auto colon = id.rfind(':'); colon != std::string_view::npos) {
      key = id.substr(0, colon);
      name = id.substr(colon + 1);
      auto it = manifests_.find(std::string(key));
      if (it == manifests_.end()) {
        why = "no permission manifest " + in_quotes(key);
        return std::nullopt;
      }
      m = &it->second;
    } else if (m == nullptr) {
      why = "no application permissions were given";
      return std::nullopt;
    }
    Target t;
    t.manifest = m;
    t.name = m->key == app_manifest_key ? std::string(name) : m->key + ":" + std::string(name);
    // "default" is tried before the maps, so an entry of that name in them is not reached from
    // here. After it, permissions go before groups, which decides when both hold the same name.
    if (name == "default") {
      if (!m->default_group) {
        why = in_quotes(m->key) + " has no default group";
        return std::nullopt;
      }
      t.group = &*m->default_group;
    } else if (auto p = m->permissions.find(std::string(name)); p != m->permissions.end()) {
      t.permission = &p->second;
    } else if (auto g = m->groups.find(std::string(name)); g != m->groups.end()) {
      t.group = &g->second;
    } else {
      why = in_quotes(m->key) + " has no permission or group " + in_quotes(name);
      return std::nullopt;
    }
    return t;
  }

  // Every group of every manifest: members exist, and no group reaches itself.
  void check_groups() const {
    std::vector<const PermissionGroup*> done;
    for (const auto& [key, m] : manifests_) {
      if (m.default_group) visit(m, *m.default_group, {}, done);
      for (const auto& [id, g] : m.groups) visit(m, g, {}, done);
    }
  }

private:
  // `path` is passed by value: it holds just the groups from the start of the walk down to this
  // one, and a branch leaves nothing behind for its siblings. Two groups may therefore share a
  // member group without that counting as a cycle.
  void visit(const PermissionManifest& m, const PermissionGroup& g, std::vector<const PermissionGroup*> path,
             std::vector<const PermissionGroup*>& done) const {
    if (std::find(done.begin(), done.end(), &g) != done.end()) return;
    path.push_back(&g);
    for (const std::string& member : g.permissions) {
      std::string why;
      auto t = find(member, &m, why);
      if (!t)
        fail(m.source, "group " + in_quotes(g.identifier) + ": unknown member " + in_quotes(member) + " (" + why + ")");
      if (!t->group) continue;
      // `g` is in the path already, so a group naming itself is caught too. With a holding b and b
      // holding a, the path is a, b when a turns up again, and the message reads "a -> b -> a".
      if (std::find(path.begin(), path.end(), t->group) != path.end()) {
        std::string cycle;
        for (const PermissionGroup* step : path) cycle += step->identifier + " -> ";
        fail(m.source, "groups form a cycle: " + cycle + t->group->identifier);
      }
      // The member's own manifest goes along, because its bare member names are looked up there.
      visit(*t->manifest, *t->group, path, done);
    }
    done.push_back(&g);
  }

  const ManifestMap& manifests_;
};

class Resolver {
public:
  // check_groups() must pass before any capability is resolved: apply() follows groups with no
  // guard against cycles or missing members. Without an application manifest app_ stays null, and
  // identifiers without a key are refused.
  Resolver(const ManifestMap& manifests, AccessTable& table) : lookup_(manifests), table_(table) {
    auto app = manifests.find(std::string(app_manifest_key));
    app_ = app == manifests.end() ? nullptr : &app->second;
    table_.check_app_commands = app_ != nullptr;
    lookup_.check_groups();
  }

  void capability(const AccessCapability& c) {
    std::vector<CallerOrigin> origins;
    if (c.local) origins.push_back({true, ""});
    for (const std::string& pattern : c.remote) origins.push_back({false, pattern});
    for (const PermissionEntry& entry : c.permissions) {
      std::string why;
      auto target = lookup_.find(entry.identifier, app_, why);
      if (!target)
        fail(c.source, "capability " + in_quotes(c.identifier) + ": unknown permission " + in_quotes(entry.identifier) +
                           " (" + why + ")");
      apply(*target, c, origins, entry.scope);
    }
  }

private:
  // A group is unfolded down to its permissions, and the entry's scope is carried unchanged to
  // each of them. Members are looked up in the group's manifest rather than the application's,
  // just as check_groups() did.
  void apply(const Target& t, const AccessCapability& c, const std::vector<CallerOrigin>& origins,
             const std::optional<CommandScope>& scope) {
    if (t.group) {
      for (const std::string& member : t.group->permissions) {
        std::string why;
        apply(*lookup_.find(member, t.manifest, why), c, origins, scope);  // checked already
      }
      return;
    }
    for (const std::string& command : t.permission->allow)
      grant(table_.allowed[t.manifest->command_key(command)], c, origins, scope);
    for (const std::string& command : t.permission->deny)
      grant(table_.denied[t.manifest->command_key(command)], c, origins, scope);
  }

  // Ids start at 1, and each call with a scope stores its own copy, shared by the origins. For a
  // scoped entry whose permission allows two commands, with a local and one remote origin, the
  // first command gets two grants with scope 1 and the second two with scope 2.
  void grant(std::vector<ResolvedGrant>& grants, const AccessCapability& c, const std::vector<CallerOrigin>& origins,
             const std::optional<CommandScope>& scope) {
    std::optional<std::uint32_t> id;
    if (scope) {
      id = ++last_scope_;
      table_.scopes.emplace(*id, *scope);
    }
    for (const CallerOrigin& origin : origins) grants.push_back({origin, c.windows, c.webviews, id});
  }

  Lookup lookup_;
  AccessTable& table_;
  const PermissionManifest* app_ = nullptr;
  std::uint32_t last_scope_ = 0;
};

// No platform list means all platforms, while a list that is present but empty matches none.
bool applies(const AccessCapability& c, std::string_view platform) {
  return !c.platforms || std::find(c.platforms->begin(), c.platforms->end(), platform) != c.platforms->end();
}

}  // namespace

AccessTable resolve_access_table(const ManifestMap& manifests, const std::vector<AccessCapability>& capabilities,
                                 std::string_view platform) {
  std::vector<const AccessCapability*> order;
  // Identifiers must be unique over the whole list, before platforms are looked at: two
  // capabilities for different platforms cannot share one.
  for (const AccessCapability& c : capabilities) {
    for (const AccessCapability* other : order)
      if (other->identifier == c.identifier)
        fail(c.source, "capability " + in_quotes(c.identifier) + " is also defined in " + other->source);
    order.push_back(&c);
  }
  // Scope ids are handed out and grants appended in this order, so neither depends on the order
  // the capabilities were given in.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto* a, const auto* b) { return a->identifier < b->identifier; });

  AccessTable table;
  Resolver resolver(manifests, table);
  for (const AccessCapability* c : order)
    if (applies(*c, platform)) resolver.capability(*c);
  return table;
}

AccessTable resolve_access_table(const AclSources& sources, const BuildSettings& settings) {
  ManifestMap manifests;
  auto add = [&](PermissionManifest m) {
    // Copied out first, as the error message needs both after `m` has been moved from.
    const std::string key = m.key;
    const std::string source = m.source;
    if (!manifests.emplace(key, std::move(m)).second)
      fail(source, "permission manifest " + in_quotes(key) + " is given twice");
  };
  if (sources.app_permissions) {
    const std::string source = sources.app_permissions->string();
    add(parse_app_manifest(read_json_file(*sources.app_permissions), source));
  }
  for (const auto& path : sources.manifests) add(parse_manifest(read_json_file(path), path.string()));

  std::vector<AccessCapability> capabilities;
  for (const auto& path : sources.capabilities) {
    const std::string source = path.string();
    // Expansion comes before parsing, so the parser is given plain elements with no "$if" left.
    capabilities.push_back(parse_capability(expand_build_variables(read_json_file(path), settings, source), source));
  }
  return resolve_access_table(manifests, capabilities, settings.platform);
}

}  // namespace shell
