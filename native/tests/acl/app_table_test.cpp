// The application's permission files, resolved with fixed build settings: which commands each
// kind of caller gets in which windows, counted grant by grant, in a development-built table and
// what of it a release table keeps.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "shell/acl_resolve.h"

namespace acl_test {
// The table made ahead of the test run; CompiledTableIsTheResolvedOne compares it with one
// resolved from the files.
const shell::AccessTable& compiled_app_table();
}

namespace shell {
namespace {

// Both directories are macros set by the build: this one leads to the permission and capability
// files, the next to the fixed build settings.
const std::filesystem::path app_dir = ACL_NATIVE_DIR;
const std::filesystem::path data_dir = ACL_TEST_DATA;

// Gathers the input of every resolution below, so the tests differ only in the build settings they
// pass.
AclSources app_sources() {
  AclSources s;
  s.app_permissions = app_dir / "permissions" / "commands.json";
  for (const auto& entry : std::filesystem::directory_iterator(app_dir / "shell" / "permissions"))
    s.manifests.push_back(entry.path());
  // A directory iterator promises no order; sorting gives the resolver the same sequence on every
  // machine.
  std::sort(s.manifests.begin(), s.manifests.end());
  for (const char* c : {"windows", "translation-webview"})
    s.capabilities.push_back(app_dir / "capabilities" / (std::string(c) + ".json"));
  return s;
}

// Resolves afresh on each call from the JSON files, with `dev` choosing only the settings file.
// The tests can therefore hold two tables side by side without sharing anything.
AccessTable app_table(bool dev) {
  const auto file = data_dir / (dev ? "app-dev.settings.json" : "app.settings.json");
  return resolve_access_table(app_sources(), parse_build_settings(read_json_file(file), "s"));
}

// Compared as a whole vector with the allow list of each scope, so the order here counts as much
// as the addresses.
const std::vector<std::string> update_addresses = {"https://dev-update.zarevo.com/**",
                                                   "https://test-update.zarevo.com/**",
                                                   "https://stg-update.zarevo.com/**", "https://update.zarevo.com/**"};

// The order is that of the grants within a block. The first two patterns stay in both builds; the
// four from index 2 on are the development origins, and WithoutDevelopmentOriginsOnlyThoseGrantsGo
// splits the list at that index.
const std::vector<std::string> remote_dev_on = {"https://didu.zarevo.com/**", "https://*.didu.zarevo.com/**",
                                                "http://localhost:3000/**",   "http://local.didu.zarevo.com:3000/**",
                                                "https://localhost:8443/**",  "https://local.didu.zarevo.com:8443/**"};

// Compared in full, order included, with the windows of each grant in a block. A new pattern also
// changes the label count, where the 19 in kLabels is written out by hand.
const std::vector<std::string> window_patterns = {"account",
                                                  "auto-start-alert",
                                                  "capture-*",
                                                  "error",
                                                  "exit",
                                                  "global-shortcut-auth",
                                                  "history",
                                                  "info",
                                                  "main",
                                                  "microphone-auth",
                                                  "mini",
                                                  "popup",
                                                  "realtime-translator",
                                                  "realtime-translator-language",
                                                  "realtime-translator-settings",
                                                  "screen-capture-auth",
                                                  "setting",
                                                  "website-language",
                                                  "welcome"};

// Full keys as the table spells them, plugin and command joined by a bar. These four are examined
// apart because they also carry grants for the translation views.
const std::set<std::string> event_commands = {"plugin:event|emit", "plugin:event|emit_to", "plugin:event|listen",
                                              "plugin:event|unlisten"};

// One block of "windows" grants: own pages, then the remote patterns in order.
void expect_windows_block(const std::vector<ResolvedGrant>& grants, std::size_t at,
                          const std::vector<std::string>& remote, std::optional<std::uint32_t> scope,
                          const std::string& key) {
  // Guards the indexing below: a second block at 7 with six remote patterns needs 7 + 1 + 6 = 14
  // grants. A failed ASSERT leaves only this helper, and the calling test goes on.
  ASSERT_GE(grants.size(), at + 1 + remote.size()) << key;
  EXPECT_TRUE(grants[at].origin.local) << key;
  // Index 0 is the grant for the own pages and has no pattern, so remote pattern i - 1 belongs to
  // grant i. The checks on windows, webviews and scope apply to all of them.
  for (std::size_t i = 0; i <= remote.size(); ++i) {
    const ResolvedGrant& g = grants[at + i];
    if (i > 0) {
      EXPECT_FALSE(g.origin.local) << key;
      EXPECT_EQ(g.origin.pattern, remote[i - 1]) << key;
    }
    EXPECT_EQ(g.windows, window_patterns) << key;
    EXPECT_TRUE(g.webviews.empty()) << key;
    EXPECT_EQ(g.scope, scope) << key;
  }
}

// Sums over a whole table; `remote` counts the grants that are not for the own pages, so it is a
// part of `grants`.
struct Totals {
  std::size_t grants = 0, labels = 0, remote = 0;
};

// Counts allowed and denied grants together, which is why the expected figures include the blocks
// of the denied commands.
Totals totals(const AccessTable& t) {
  Totals out;
  for (const auto* map : {&t.allowed, &t.denied})
    for (const auto& [key, grants] : *map)
      for (const ResolvedGrant& g : grants) {
        ++out.grants;
        // A label counts once for each grant naming it, so one block over 19 patterns adds 7 * 19
        // = 133.
        out.labels += g.windows.size() + g.webviews.size();
        if (!g.origin.local) ++out.remote;
      }
  return out;
}

// 54 own commands and 106 plugin commands are allowed; the two maximize commands are denied.
// A "windows" grant block is seven grants (the own pages and six remote patterns) over the 19
// window patterns; the event commands add three grants for the two translation views.
constexpr std::size_t kOwnCommands = 54;
constexpr std::size_t kPluginCommands = 106;
// 54 + 106 = 160 keys in the allowed map.
constexpr std::size_t kAllowed = kOwnCommands + kPluginCommands;
constexpr std::size_t kEventGrants = std::size_t{4} * 3;  // four event commands, three grants each
// One block for each allowed command, a second one for dialog|message, updater|check and
// http|fetch, and one for each denied command.
constexpr std::size_t kBlocks = kAllowed + 3 + 2;
// There are 160 + 3 + 2 = 165 blocks, so 165 * 7 + 12 = 1167 grants.
constexpr std::size_t kGrants = kBlocks * 7 + kEventGrants;
// 1155 block grants over 19 patterns give 21945 labels, and the 12 event grants name two views
// each: 21969 in all.
constexpr std::size_t kLabels = kBlocks * 7 * 19 + kEventGrants * 2;
// Six of the seven grants in a block are remote, 990 together; each event command adds its http
// and https patterns, 8 more, for 998.
constexpr std::size_t kRemote = kBlocks * 6 + std::size_t{4} * 2;

// Goes from the general to the particular: map sizes, own commands, plain blocks, then each group
// that departs from the plain block, and last the totals, which would show a surplus grant that no
// single check looks at.
TEST(AclAppTable, EveryGrantOfADevelopmentBuiltTable) {
  const AccessTable t = app_table(true);
  EXPECT_TRUE(t.check_app_commands);
  EXPECT_EQ(t.allowed.size(), kAllowed);
  EXPECT_EQ(t.denied.size(), 2u);
  EXPECT_TRUE(t.global_scopes.empty());

  const auto app_commands = read_json_file(app_dir / "permissions" / "commands.json")["commands"];
  ASSERT_EQ(app_commands.size(), kOwnCommands);
  std::size_t own = 0;
  // Own commands are the keys without the "plugin:" prefix. This count and the lookup of each
  // listed name together rule out both a missing command and an extra one.
  for (const auto& [key, grants] : t.allowed) own += key.starts_with("plugin:") ? 0 : 1;
  EXPECT_EQ(own, kOwnCommands);
  for (const Json& c : app_commands) EXPECT_EQ(t.allowed.count(c.get<std::string>()), 1u) << c;

  std::size_t seven = 0;
  for (const auto& [key, grants] : t.allowed) {
    const bool unscoped = std::all_of(grants.begin(), grants.end(), [](const ResolvedGrant& g) { return !g.scope; });
    // Only the plain shape is counted: exactly seven grants, none scoped. Commands of another
    // shape are left to the checks further down, and the count after the loop shows how many there
    // must be.
    if (grants.size() == 7 && unscoped) {
      ++seven;
      expect_windows_block(grants, 0, remote_dev_on, std::nullopt, key);
    }
  }
  // All but the event commands, the two with a second block, and the five fetch commands.
  EXPECT_EQ(seven, kAllowed - 4 - 2 - 5);

  for (const std::string& key : event_commands) {
    const auto& g = t.allowed.at(key);
    // Three grants for the translation views and one block of seven. The views' grants come first,
    // so the block is expected to start at index 3.
    ASSERT_EQ(g.size(), 10u) << key;
    EXPECT_TRUE(g[0].origin.local);
    EXPECT_EQ(g[1].origin.pattern, "http://**");
    EXPECT_EQ(g[2].origin.pattern, "https://**");
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(g[i].windows, (std::vector<std::string>{"original", "translate"}));
      EXPECT_TRUE(g[i].webviews.empty());
      EXPECT_FALSE(g[i].scope);
    }
    expect_windows_block(g, 3, remote_dev_on, std::nullopt, key);
  }

  // Two blocks that are alike and both unscoped: the resolver keeps the repetition instead of
  // merging it, and the totals count it twice.
  for (const char* key : {"plugin:dialog|message", "plugin:updater|check"}) {
    const auto& g = t.allowed.at(key);
    ASSERT_EQ(g.size(), 14u) << key;
    expect_windows_block(g, 0, remote_dev_on, std::nullopt, key);
    expect_windows_block(g, 7, remote_dev_on, std::nullopt, key);
  }

  const auto& fetch = t.allowed.at("plugin:http|fetch");
  ASSERT_EQ(fetch.size(), 14u);
  expect_windows_block(fetch, 0, remote_dev_on, std::nullopt, "fetch");
  // The second block carries scope 1 while the first has none, so the two differ in nothing but
  // the scope.
  expect_windows_block(fetch, 7, remote_dev_on, 1u, "fetch");
  // Scope numbers continue in the order of this list, from 2 for fetch_cancel to 5 for
  // fetch_cancel_body. Reordering the list would therefore break the check.
  std::uint32_t id = 2;
  for (const char* key : {"plugin:http|fetch_cancel", "plugin:http|fetch_send", "plugin:http|fetch_read_body",
                          "plugin:http|fetch_cancel_body"}) {
    ASSERT_EQ(t.allowed.at(key).size(), 7u) << key;
    expect_windows_block(t.allowed.at(key), 0, remote_dev_on, id++, key);
  }

  ASSERT_EQ(t.scopes.size(), 5u);
  // The five scopes are separate entries with equal content: the four update addresses in order
  // and an empty deny list.
  for (std::uint32_t s = 1; s <= 5; ++s) {
    std::vector<Json> allow;
    allow.reserve(update_addresses.size());
    for (const std::string& a : update_addresses) allow.push_back({{"url", a}});
    EXPECT_EQ(t.scopes.at(s).allow, allow) << s;
    EXPECT_TRUE(t.scopes.at(s).deny.empty()) << s;
  }

  for (const char* key : {"plugin:window|internal_toggle_maximize", "plugin:window|toggle_maximize"}) {
    ASSERT_EQ(t.denied.at(key).size(), 7u) << key;
    expect_windows_block(t.denied.at(key), 0, remote_dev_on, std::nullopt, key);
  }
  // One command stands in both maps, so denying it does not remove its allowed entry, while the
  // other is found only among the denied. The allowed total of 160 relies on that difference.
  EXPECT_EQ(t.allowed.count("plugin:window|internal_toggle_maximize"), 1u);
  EXPECT_EQ(t.allowed.count("plugin:window|toggle_maximize"), 0u);

  const Totals n = totals(t);
  EXPECT_EQ(n.grants, kGrants);
  EXPECT_EQ(n.labels, kLabels);
  EXPECT_EQ(n.remote, kRemote);
}

// Compares sets of names, so a failure shows which command appeared or vanished, where a count
// would tell only that something changed.
TEST(AclAppTable, AllowedPluginCommandsAreExactlyTheListedOnes) {
  const std::map<std::string, std::vector<std::string>> expected = {
      {"app",
       {"bundle_type", "default_window_icon", "identifier", "name", "register_listener", "remove_listener",
        "set_app_theme", "shell_version", "supports_multiple_windows", "version"}},
      {"autostart", {"disable", "enable", "is_enabled"}},
      {"deep-link", {"get_current"}},
      {"dialog", {"message", "open", "save"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"http", {"fetch", "fetch_cancel", "fetch_cancel_body", "fetch_read_body", "fetch_send"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"os", {"family", "locale"}},
      {"process", {"exit", "restart"}},
      {"shell", {"open"}},
      {"store", {"get", "load", "save", "set"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template", "set_menu",
        "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
      {"updater", {"check", "download", "download_and_install", "install"}},
      {"window",
       {"activity_name",
        "available_monitors",
        "current_monitor",
        "cursor_position",
        "get_all_windows",
        "hide",
        "inner_position",
        "inner_size",
        "internal_toggle_maximize",
        "is_always_on_top",
        "is_closable",
        "is_decorated",
        "is_enabled",
        "is_focused",
        "is_fullscreen",
        "is_maximizable",
        "is_maximized",
        "is_minimizable",
        "is_minimized",
        "is_resizable",
        "is_visible",
        "monitor_from_point",
        "outer_position",
        "outer_size",
        "primary_monitor",
        "scale_factor",
        "scene_identifier",
        "set_closable",
        "set_resizable",
        "set_theme",
        "start_dragging",
        "theme",
        "title"}},
  };
  std::set<std::string> keys;
  std::size_t count = 0;
  for (const auto& [plugin, commands] : expected)
    for (const std::string& c : commands) {
      keys.insert("plugin:" + plugin + "|" + c);  // NOLINT(performance-inefficient-string-concatenation)
      ++count;
    }
  // Every listed name is counted, duplicates included, whereas the set drops them; a name listed
  // twice would push this count above 106.
  EXPECT_EQ(count, kPluginCommands);
  std::set<std::string> actual;
  // The loop runs over a member of a temporary table, which lives until the loop ends because the
  // range binds directly to that member.
  for (const auto& [key, grants] : app_table(true).allowed)
    if (key.starts_with("plugin:")) actual.insert(key);
  EXPECT_EQ(actual, keys);
  // The release table keeps all 160 commands; what it loses is grants within them.
  EXPECT_EQ(app_table(false).allowed.size(), kAllowed);
}

// Removes the development grants from the development-built table by hand and expects the release
// table to equal the remainder, command by command and in the same order.
TEST(AclAppTable, WithoutDevelopmentOriginsOnlyThoseGrantsGo) {
  const AccessTable on = app_table(true);
  const AccessTable off = app_table(false);
  const std::set<std::string> dev(remote_dev_on.begin() + 2, remote_dev_on.end());
  const auto is_dev = [&](const ResolvedGrant& g) { return !g.origin.local && dev.count(g.origin.pattern) != 0; };

  Totals expected;
  std::size_t dev_grants = 0;
  for (const auto& [on_map, off_map] : {std::pair{&on.allowed, &off.allowed}, std::pair{&on.denied, &off.denied}}) {
    // Equal sizes are required first: no command may lose its entry altogether, and an extra one
    // in the release table would escape the loop, which visits only the keys of the other.
    ASSERT_EQ(on_map->size(), off_map->size());
    for (const auto& [key, grants] : *on_map) {
      std::vector<ResolvedGrant> kept;
      for (const ResolvedGrant& g : grants) {
        if (is_dev(g)) {
          ++dev_grants;
          continue;
        }
        kept.push_back(g);
        ++expected.grants;
        expected.labels += g.windows.size() + g.webviews.size();
        if (!g.origin.local) ++expected.remote;
      }
      EXPECT_EQ(off_map->at(key), kept) << key;
    }
  }
  EXPECT_EQ(off.scopes, on.scopes);

  // Each "windows" block loses the four grants of the development origins.
  EXPECT_EQ(dev_grants, 4 * kBlocks);
  const Totals n = totals(off);
  EXPECT_EQ(n.grants, expected.grants);
  // The sums are checked twice, against the filtered table and against the constants: 1167 - 660 =
  // 507 grants.
  EXPECT_EQ(n.grants, kGrants - 4 * kBlocks);
  EXPECT_EQ(n.labels, expected.labels);
  // Each lost grant named 19 patterns, so 21969 - 12540 = 9429 labels remain.
  EXPECT_EQ(n.labels, kLabels - 4 * kBlocks * window_patterns.size());
  EXPECT_EQ(n.remote, expected.remote);
  // Every lost grant was remote: 998 - 660 = 338.
  EXPECT_EQ(n.remote, kRemote - 4 * kBlocks);
}

TEST(AclAppTable, TestBuildOriginKeepsSchemeAndPortForSubdomains) {
  BuildSettings s = parse_build_settings(read_json_file(data_dir / "app.settings.json"), "s");
  // Replaces the origin from the settings file with one that has a plain http scheme, a numeric
  // host and a port, so each part can be followed into the patterns.
  s.variables["web_origin"] = {"http://127.0.0.1:47810"};
  const AccessTable t = resolve_access_table(app_sources(), s);
  const auto& g = t.allowed.at("main_create");
  // One grant for the own pages and two made from the single origin: the address itself, and the
  // same with "*." put before the host while scheme and port stay in place.
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[1].origin.pattern, "http://127.0.0.1:47810/**");
  EXPECT_EQ(g[2].origin.pattern, "http://*.127.0.0.1:47810/**");
}

TEST(AclAppTable, CompiledTableIsTheResolvedOne) {
  // Compares whole tables, scopes and denied commands included, so a change in the permission
  // files that did not reach the compiled table fails here.
  EXPECT_EQ(acl_test::compiled_app_table(), app_table(true));
}

TEST(AclAppTable, NothingOfMacOsOnLinux) {
  BuildSettings s = parse_build_settings(read_json_file(data_dir / "app.settings.json"), "s");
  // Only the platform differs from the ordinary settings, so the empty map shows that the platform
  // alone keeps these capabilities from granting a command.
  s.platform = "macOS";
  EXPECT_TRUE(resolve_access_table(app_sources(), s).allowed.empty());
}

}  // namespace
}  // namespace shell
