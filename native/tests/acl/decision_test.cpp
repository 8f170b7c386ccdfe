// The access decision over the application's real table: every allowed command key, every
// window label of the capabilities and run-time-like ones, and callers of every kind of
// origin, in a development-built table and a release one. The expected outcome comes from
// the access rules written out below, not from the table.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "shell/acl_resolve.h"

namespace shell {
namespace {

// The build has to define both macros. These paths are set up before any test runs, so app_table
// may be called from a test body but not from another file's static initialiser.
const std::filesystem::path app_dir = ACL_NATIVE_DIR;
const std::filesystem::path data_dir = ACL_TEST_DATA;

// Gives one of two tables that live until the program ends. That lifetime matters: a decision
// points at scopes inside its table, and scope_ids finds them again by address.
const AccessTable& app_table(bool dev) {
  static const auto resolve = [](bool d) {
    AclSources s;
    s.app_permissions = app_dir / "permissions" / "commands.json";
    // Every entry in the folder counts as a manifest, whatever its extension, so a stray file
    // there becomes input too. The order of a directory listing is unspecified, so the outcome
    // must not depend on it.
    for (const auto& e : std::filesystem::directory_iterator(app_dir / "shell" / "permissions"))
      s.manifests.push_back(e.path());
    for (const char* c : {"windows", "translation-webview"})
      s.capabilities.push_back(app_dir / "capabilities" / (std::string(c) + ".json"));
    // The settings file is the one input that differs between the two tables; permissions,
    // manifests and capabilities are shared.
    const auto file = data_dir / (d ? "app-dev.settings.json" : "app.settings.json");
    return resolve_access_table(s, parse_build_settings(read_json_file(file), "s"));
  };
  // The first call builds both tables, whichever is asked for. An input that breaks only the
  // release table therefore also fails a test that wanted the development one.
  static const AccessTable dev_table = resolve(true);
  static const AccessTable release_table = resolve(false);
  return dev ? dev_table : release_table;
}

// Set by hand for each caller, so that expected() never has to parse an address and cannot share a
// mistake with the code under test.
enum class Kind {
  local,  // the embedded pages
  web,    // the hosted site: the web host or a subdomain, https, default port
  dev,    // a local development origin: granted in development builds only
  http,   // any other http or https page
  other,  // not http(s), or not an address the parser takes
};

// A null url and an empty one are different callers: null is an embedded page, while "" is a
// remote caller whose address does not parse.
struct Caller {
  const char* url;  // nullptr: the embedded pages
  Kind kind;
};

// Neighbouring rows differ in one part of the address. The site's host over https is web with port
// 443 written out but http with 8443; a name before the @ is user information, so the host after
// it counts. The "local" subdomain is web on the default port, hence granted in release too, and
// dev only on port 8443, or on port 3000 over http.
constexpr Caller callers[] = {
    {nullptr, Kind::local},
    {"https://didu.zarevo.com/", Kind::web},
    {"https://didu.zarevo.com/translate?sl=auto#x", Kind::web},
    {"https://didu.zarevo.com:443/", Kind::web},
    {"HTTPS://DIDU.ZAREVO.COM/", Kind::web},
    {"https://user@didu.zarevo.com/", Kind::web},
    {"https://account.didu.zarevo.com/login", Kind::web},
    {"https://a.b.didu.zarevo.com/", Kind::web},
    {"https://local.didu.zarevo.com/", Kind::web},
    {"https://didu.zarevo.com.evil.net/", Kind::http},
    {"https://evildidu.zarevo.com/", Kind::http},
    {"https://didu.zarevo.com@evil.com/", Kind::http},
    {"http://didu.zarevo.com/", Kind::http},
    {"https://didu.zarevo.com:8443/", Kind::http},
    {"https://didu.zarevo.com./", Kind::http},
    {"https://zarevo.com/", Kind::http},
    {"http://localhost:3000/", Kind::dev},
    {"http://local.didu.zarevo.com:3000/app", Kind::dev},
    {"https://localhost:8443/", Kind::dev},
    {"https://local.didu.zarevo.com:8443/", Kind::dev},
    {"http://localhost:3001/", Kind::http},
    {"http://127.0.0.1:3000/", Kind::http},
    {"https://localhost:3000/", Kind::http},
    {"http://localhost:1420/", Kind::http},
    {"https://example.com/", Kind::http},
    {"http://example.com:8080/", Kind::http},
    {"https://didu.zarevo.com\\@evil.com/", Kind::other},
    {"file:///home/user/page.html", Kind::other},
    {"about:blank", Kind::other},
    {"data:text/html,hi", Kind::other},
    {"", Kind::other},
};

// Written out by hand rather than read from the capability files, so a label dropped there shows
// up as a mismatch. A label added there goes unnoticed until it is added here or in labels(),
// because the matrix tries only these.
const std::set<std::string> app_windows = {"account",
                                           "auto-start-alert",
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

// The 18 application windows plus 15 extra labels, 33 in all. The extras are capture windows, the
// two page windows and near misses: another case, a trailing blank, a missing number, a longer
// word and the empty label.
std::vector<std::string> labels() {
  std::vector<std::string> out(app_windows.begin(), app_windows.end());
  for (const char* l : {"capture-0", "capture-1", "capture-12", "original", "translate", "main2", "Main", "capturex",
                        "capture", "xcapture-0", "welcome ", "original-2", "translated", "unknown", ""})
    out.emplace_back(l);
  return out;
}

// "capture-" has 8 characters, so a size above 8 demands something after the dash, and the search
// from index 8 demands that it be digits only. "capture-12" passes; "capture", "capturex" and
// "xcapture-0" already fail on the prefix. The size check is needed because a bare "capture-"
// would have no offending character to find.
bool is_app_window(const std::string& label) {
  return app_windows.count(label) != 0 || (label.starts_with("capture-") && label.size() > 8 &&
                                           label.find_first_not_of("0123456789", 8) == std::string::npos);
}

// All that the "original" and "translate" windows may call.
const std::set<std::string> event_commands = {"plugin:event|emit", "plugin:event|emit_to", "plugin:event|listen",
                                              "plugin:event|unlisten"};
const std::set<std::string> denied_commands = {"plugin:window|toggle_maximize",
                                               "plugin:window|internal_toggle_maximize"};
// The numbers are the keys of table.scopes in the resolved table. If the resolver numbers its
// scopes differently, this map has to follow.
const std::map<std::string, std::uint32_t> fetch_scopes = {{"plugin:http|fetch", 1},
                                                           {"plugin:http|fetch_cancel", 2},
                                                           {"plugin:http|fetch_send", 3},
                                                           {"plugin:http|fetch_read_body", 4},
                                                           {"plugin:http|fetch_cancel_body", 5}};

// The defaults mean a plain refusal. The denied flag keeps an explicit denial apart from a command
// that simply has no grant for the caller.
struct Expected {
  bool allowed = false;
  bool denied = false;
  std::vector<std::uint32_t> scopes;
};

// Three rules, first match wins: denied commands, application windows, then page windows. For
// example, fetch from a local development origin in "main" is allowed with scope 1 in a
// development table; in a release one origin_ok is false, the label is no page window, and the
// default refusal is returned.
Expected expected(const std::string& key, const std::string& label, const Caller& c, bool dev) {
  Expected e;
  // Must come first: a denial holds for every label and origin, even an unparsable address in an
  // unnamed window, and it carries no scopes.
  if (denied_commands.count(key) != 0) {
    e.denied = true;
    return e;
  }
  const bool origin_ok = c.kind == Kind::local || c.kind == Kind::web || (dev && c.kind == Kind::dev);
  // There is no list of commands here: in an application window a good origin gets every key that
  // is not denied. A command granted more narrowly would need a rule of its own.
  if (is_app_window(label) && origin_ok) {
    e.allowed = true;
    // Keys other than the fetch ones leave the list empty, so the matrix also catches a scope
    // attached to a command that should have none.
    if (auto s = fetch_scopes.find(key); s != fetch_scopes.end()) e.scopes = {s->second};
    return e;
  }
  // Embedded pages count as well, and so does a development origin in a release table, since here
  // it is just another http or https page.
  const bool any_page = c.kind != Kind::other;
  if ((label == "original" || label == "translate") && event_commands.count(key) != 0 && any_page) e.allowed = true;
  return e;
}

// Turns the decision's scope pointers back into ids by comparing addresses. It must get the very
// table that decide() used; with a copy nothing would match and the list would come back empty.
// The ids keep the order of the decision's scopes.
std::vector<std::uint32_t> scope_ids(const AccessTable& table, const AccessDecision& d) {
  std::vector<std::uint32_t> out;
  for (const CommandScope* s : d.scopes)
    for (const auto& [id, scope] : table.scopes)
      if (&scope == s) out.push_back(id);
  return out;
}

// The local flag alone tells an embedded page from a caller with an empty address, as both end up
// with an empty url.
AccessRequest request(const std::string& key, const std::string& label, const Caller& c) {
  AccessRequest r;
  r.key = key;
  r.window = label;
  r.webview = label;  // a window's one web view carries the window's label
  r.local = c.url == nullptr;
  r.url = c.url == nullptr ? "" : c.url;
  return r;
}

// Compares decide() with expected() for each combination of key, label and caller. It returns void
// because the ASSERT macros leave the function with a plain return; the first mismatch thus ends
// the run instead of printing thousands.
void run_matrix(bool dev) {
  const AccessTable& table = app_table(dev);
  std::set<std::string> keys;
  for (const auto& [key, grants] : table.allowed) keys.insert(key);
  for (const auto& [key, grants] : table.denied) keys.insert(key);
  // Pins the size of the real table. Adding or removing a command fails here first, which prompts
  // a check of whether the rules in expected() still hold for it.
  ASSERT_EQ(keys.size(), 161u);  // 160 allowed and toggle_maximize, denied only

  // Built only when an assertion fails.
  const auto where = [](const std::string& key, const std::string& label, const Caller& c) {
    // The null check is needed because embedded pages have no url, and a null pointer must not be
    // appended to a string.
    return key + " from " + (c.url ? c.url : "local pages") + " in '" + label + "'";
  };
  const std::vector<std::string> all_labels = labels();
  std::size_t checked = 0;
  std::size_t allowed = 0;
  for (const std::string& key : keys)
    for (const std::string& label : all_labels)
      for (const Caller& c : callers) {
        const Expected want = expected(key, label, c, dev);
        const AccessDecision got = decide(table, request(key, label, c));
        ASSERT_EQ(got.allowed, want.allowed) << where(key, label, c);
        ASSERT_EQ(got.denied, want.denied) << where(key, label, c);
        // Compared as an ordered list. Refusals expect an empty one, so a refused caller must not
        // be handed scopes either.
        ASSERT_EQ(scope_ids(table, got), want.scopes) << where(key, label, c);
        ++checked;
        allowed += got.allowed;
      }
  // With 161 keys, 33 labels and 31 callers this comes to 164,703 decisions.
  EXPECT_EQ(checked, keys.size() * all_labels.size() * std::size(callers));
  // Keeps the matrix from passing when both sides refuse everything.
  EXPECT_GT(allowed, 0u);
}

TEST(AclDecision, MatrixOfADevelopmentBuiltTable) {
  run_matrix(true);
}
TEST(AclDecision, MatrixOfAReleaseTable) {
  run_matrix(false);
}

// Commands no capability grants: refused to every caller, also the best-placed one.
TEST(AclDecision, CommandsNobodyGetsAreRefusedToEveryone) {
  // Two sorts of keys: plugin commands left without a grant, and misspellings with a changed case,
  // a trailing blank or a letter too many or too few. The second sort shows that keys are matched
  // exactly, without trimming or prefix matching.
  std::vector<std::string> keys = {"plugin:window|show",
                                   "plugin:window|close",
                                   "plugin:window|set_size",
                                   "plugin:window|set_position",
                                   "plugin:window|set_focus",
                                   "plugin:window|maximize",
                                   "plugin:window|create",
                                   "plugin:os|platform",
                                   "plugin:os|version",
                                   "plugin:os|hostname",
                                   "plugin:os|arch",
                                   "plugin:store|delete",
                                   "plugin:store|clear",
                                   "plugin:store|keys",
                                   "plugin:store|has",
                                   "plugin:shell|execute",
                                   "plugin:deep-link|register",
                                   "plugin:app|app_hide",
                                   "main_create ",
                                   "Main_create",
                                   "main_creat",
                                   "plugin:window|hidee",
                                   "plugin:event|emit ",
                                   "plugin:Event|emit",
                                   "",
                                   "plugin:",
                                   "plugin:window|"};
  // Commands of plugins the shell does not have.
  for (const char* key :
       {"plugin:clipboard-manager|read_text", "plugin:clipboard-manager|write_text", "plugin:webview|create_webview",
        "plugin:path|resolve_directory", "plugin:image|new", "plugin:resources|close"})
    keys.emplace_back(key);
  // Denied must be false as well: these keys are in neither list, so they are refused for want of
  // a grant, not by a denial.
  for (bool dev : {true, false}) {
    const AccessTable& table = app_table(dev);
    for (const std::string& key : keys)
      for (const char* label : {"main", "welcome", "capture-0", "original"})
        for (const Caller& c : callers) {
          const AccessDecision d = decide(table, request(key, label, c));
          EXPECT_FALSE(d.allowed) << key << " in " << label;
          EXPECT_FALSE(d.denied) << key;
        }
  }
}

TEST(AclDecision, WebViewAndWindowLabelsMatchTheirOwnPatterns) {
  // Web view label against web view patterns, window label against window patterns.
  AccessTable t;
  // One grant for local pages with a window pattern and a web view pattern. Matching either is
  // enough, and the cases below change one label at a time.
  t.allowed["c"] = {{{true, ""}, {"main"}, {"viewer-*"}, std::nullopt}};
  AccessRequest r;
  r.key = "c";
  r.local = true;
  r.window = "other";
  r.webview = "viewer-1";
  EXPECT_TRUE(decide(t, r).allowed);
  // "main" is a window pattern, so it does nothing as a web view label while the window is still
  // "other".
  r.webview = "main";
  EXPECT_FALSE(decide(t, r).allowed);
  r.window = "main";
  r.webview = "child";
  EXPECT_TRUE(decide(t, r).allowed);
  // The reverse case: "viewer-1" would fit the web view pattern, but here it is the window's
  // label.
  r.window = "viewer-1";
  EXPECT_FALSE(decide(t, r).allowed);

  // The application grants by window label only: a web view labelled "original" in another
  // window gets nothing from "translation-webview".
  AccessRequest e;
  e.key = "plugin:event|listen";
  e.window = "some-window";
  e.webview = "original";
  e.url = "https://example.com/";
  // The local flag keeps its default here, so the caller is remote and its address counts.
  EXPECT_FALSE(decide(app_table(false), e).allowed);
  e.window = "original";
  e.webview = "child";
  EXPECT_TRUE(decide(app_table(false), e).allowed);
}

TEST(AclDecision, LocalPagesAreNotARemoteAddress) {
  // The flag decides: a local caller's address is not matched against remote patterns, and a
  // remote caller with the address of a local page does not pass as one.
  AccessRequest r;
  r.key = "main_create";
  r.window = "translate";
  r.webview = "translate";
  r.local = true;
  r.url = "https://didu.zarevo.com/";
  EXPECT_FALSE(decide(app_table(true), r).allowed);
  // The same caller gets an event command, so the refusal above is due to the command and not to
  // the label or the flag.
  r.key = "plugin:event|emit";
  EXPECT_TRUE(decide(app_table(true), r).allowed);
}

TEST(AclDecision, BrokenTablesGrantNothing) {
  AccessTable t;
  // A grant that names a scope the table lacks must count as no grant; treating it as unscoped
  // would allow the command without its limits.
  t.allowed["x"] = {{{false, "https://a.com/**"}, {"w"}, {}, 7}};  // scope 7 is missing
  AccessRequest r;
  r.key = "x";
  r.window = "w";
  r.url = "https://a.com/";
  EXPECT_FALSE(decide(t, r).allowed);
  // Only the scope is removed and the same request passes, which proves that the missing scope
  // caused the refusal.
  t.allowed["x"][0].scope.reset();
  EXPECT_TRUE(decide(t, r).allowed);
  t.allowed["x"][0].origin.pattern = "https://a*.com/**";  // not a pattern: matches nothing
  EXPECT_FALSE(decide(t, r).allowed);
}

TEST(AclDecision, SameScopeFromTwoGrantsComesOnce) {
  AccessTable t;
  t.scopes[1] = {{Json("a")}, {}};
  t.scopes[2] = {{Json("b")}, {}};
  // All four grants match the caller. Scope 1 comes twice but is listed once, and the grant
  // without a scope adds nothing and does not lift the other limits, which leaves 1 and 2.
  t.allowed["plugin:p|c"] = {{{false, "https://**"}, {"w"}, {}, 1},
                             {{false, "https://a.com"}, {"w"}, {}, 1},
                             {{false, "https://a.com"}, {"w"}, {}, std::nullopt},
                             {{false, "https://a.com"}, {"w"}, {}, 2}};
  AccessRequest r;
  r.key = "plugin:p|c";
  r.window = "w";
  r.url = "https://a.com/";
  const AccessDecision d = decide(t, r);
  EXPECT_TRUE(d.allowed);
  EXPECT_EQ(scope_ids(t, d), (std::vector<std::uint32_t>{1, 2}));
}

TEST(AclDecision, UncheckedApplicationCommands) {
  AccessTable t;
  // With the check off, a key without the "plugin:" prefix passes even with no grant, label or
  // address. Plugin commands still need a grant, and this table has none.
  t.check_app_commands = false;
  AccessRequest r;
  r.key = "anything";
  EXPECT_TRUE(decide(t, r).allowed);
  r.key = "plugin:p|c";
  EXPECT_FALSE(decide(t, r).allowed);
}

}  // namespace
}  // namespace shell
