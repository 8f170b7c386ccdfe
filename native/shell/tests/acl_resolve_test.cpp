// The resolver on small inputs: the fixture against its expected table, the build-variable
// templates, and the errors a bad permission file gets instead of a crash.

#include <gtest/gtest.h>

#include <filesystem>

#include "shell/acl_resolve.h"

namespace acl_test {
// Checks the access-table resolver on a fixture folder and on small inline JSON. The helpers build
// the fixture's sources and settings afresh on each call, so a test can alter its own copy before
// resolving. Error tests go through error_of(), which turns an AclError into its message, and
// mostly look for a telling part of that text. The table declared here is compared with one
// resolved from the same fixture at run time.
const shell::AccessTable& compiled_fixture_table();
}

namespace shell {
namespace {

const std::filesystem::path data_dir = std::filesystem::path(SHELL_TEST_DATA) / "acl";
// Has to stay below data_dir: globals of one source file are initialised in the order they are
// written.
const std::filesystem::path fixture_dir = data_dir / "fixture";

std::vector<std::filesystem::path> json_files(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == ".json") out.push_back(entry.path());
  // directory_iterator promises no order, and the order of the sources could show in the order of
  // the grants.
  std::sort(out.begin(), out.end());
  return out;
}

AclSources fixture_sources() {
  return {fixture_dir / "commands.json", json_files(fixture_dir / "manifests"),
          json_files(fixture_dir / "capabilities")};
}

BuildSettings fixture_settings() {
  return parse_build_settings(read_json_file(fixture_dir / "settings.json"), "settings");
}

// Runs `f` and returns the AclError's message, or fails the test when nothing is thrown.
template <typename F>
std::string error_of(F&& f) {
  try {
    f();
  } catch (const AclError& e) {
    return e.what();
  }
  // ADD_FAILURE does not leave the function. The empty string returned next also fails a caller
  // that looks for text in it. Exceptions of other types pass through and fail the test by
  // themselves.
  ADD_FAILURE() << "no AclError";
  return "";
}

TEST(AclResolve, FixtureGivesTheExpectedTable) {
  const Json expected = read_json_file(fixture_dir / "expected.json");
  const Json actual = to_json(resolve_access_table(fixture_sources(), fixture_settings()));
  // The diff lists the changes that would turn the expected table into the actual one, which is
  // easier to read than two whole tables.
  EXPECT_EQ(actual, expected) << "diff (expected -> actual): " << Json::diff(expected, actual).dump(2);
}

TEST(AclResolve, CompiledFixtureTableIsTheResolvedOne) {
  EXPECT_EQ(to_json(acl_test::compiled_fixture_table()),
            to_json(resolve_access_table(fixture_sources(), fixture_settings())));
  // The JSON comparison above gives a readable mismatch; this one would also catch a difference
  // that the JSON form does not carry.
  EXPECT_EQ(acl_test::compiled_fixture_table(), resolve_access_table(fixture_sources(), fixture_settings()));
}

TEST(AclResolve, FixtureWithoutTheDevelopmentFlagTakesTheElseBranch) {
  BuildSettings settings = fixture_settings();
  // With no flag set, an "$if" in the fixture falls to its "$else".
  settings.flags.clear();
  const AccessTable table = resolve_access_table(fixture_sources(), settings);
  const auto& grants = table.allowed.at("open_thing");
  // An ASSERT, not an EXPECT, because the index below would read past the end of a shorter list.
  ASSERT_EQ(grants.size(), 3u);
  EXPECT_EQ(grants[2].origin.pattern, "https://*.notes.example/**");
}

TEST(AclResolve, OtherPlatformsTakeOtherCapabilities) {
  BuildSettings settings = fixture_settings();
  settings.platform = "macOS";
  const AccessTable table = resolve_access_table(fixture_sources(), settings);
  // Only "mac-only" ("*" windows, local pages) and "viewer" (every platform) apply.
  ASSERT_EQ(table.allowed.size(), 2u);
  // at() throws for a command that is not in the table, so a missing command fails the test and is
  // not added as an empty entry.
  EXPECT_EQ(table.allowed.at("plugin:notes|erase").size(), 1u);
  EXPECT_EQ(table.allowed.at("plugin:notes|read").size(), 1u);
  EXPECT_EQ(table.denied.size(), 2u);
}

TEST(AclResolve, ApplicationCommandsFile) {
  const PermissionManifest m =
      parse_app_manifest(Json::parse(R"({"commands": ["show_main", "check_microphone_permission"],
                      "commands_group": "app-commands"})"),
                         "app");
  EXPECT_EQ(m.key, "__app-acl__");
  // Two commands give four permissions, an allow and a deny for each. The names swap underscores
  // for dashes, while the command inside keeps its own spelling: "allow-show-main" allows
  // "show_main".
  EXPECT_EQ(m.permissions.size(), 4u);
  EXPECT_EQ(m.permissions.at("allow-check-microphone-permission").allow,
            std::vector<std::string>{"check_microphone_permission"});
  EXPECT_TRUE(m.permissions.at("allow-show-main").deny.empty());
  EXPECT_EQ(m.permissions.at("deny-show-main").deny, std::vector<std::string>{"show_main"});
  // The group collects the allow permissions alone, in the order of the commands.
  EXPECT_EQ(m.groups.at("app-commands").permissions,
            (std::vector<std::string>{"allow-show-main", "allow-check-microphone-permission"}));
  EXPECT_EQ(m.groups.at("app-commands").description, "");
  EXPECT_FALSE(m.default_group);
  // Application commands keep their bare name as key; a plugin's command "a" becomes "plugin:p|a",
  // as the scope test below shows.
  EXPECT_EQ(m.command_key("show_main"), "show_main");
}

TEST(AclResolve, BuildVariables) {
  BuildSettings s;
  s.flags = {"on"};
  // The number of values decides what a variable does: one is put into the text, two multiply the
  // array element that holds them, and none removes it.
  s.variables = {
      {"origin", {"http://127.0.0.1:47810"}}, {"v6", {"http://[::1]:3000"}}, {"list", {"a", "b"}}, {"none", {}}};
  const Json in = Json::parse(R"({
    "whole": "${origin}/**",
    "parts": ["${origin.scheme}", "${origin.authority}", "${origin.host}", "${v6.host}"],
    "dollar": "$$x $y ${origin}$",
    "each": [{"url": "${list}/**"}, "x-${list}-${list}", "${none}", "kept"],
    "pairs": ["${list}${list}"],
    "nested": [{"id": "x", "allow": [{"p": "${list}"}]}, [["${list}"]]],
    "if": [{"$if": "on", "$then": ["yes", {"$if": "off", "$then": ["no"], "$else": ["nested"]}],
            "$else": ["no"]},
           {"$if": "off", "$then": ["no"]}]
  })");
  const Json out = expand_build_variables(in, s, "test");
  EXPECT_EQ(out["whole"], "http://127.0.0.1:47810/**");
  // For an origin with a port, "authority" keeps the port and "host" drops it. An IPv6 host keeps
  // its brackets.
  EXPECT_EQ(out["parts"], Json::parse(R"(["http", "127.0.0.1:47810", "127.0.0.1", "[::1]"])"));
  // "$$" gives a single "$". A "$" not followed by "{" is plain text, at the end of the string
  // too.
  EXPECT_EQ(out["dollar"], "$x $y http://127.0.0.1:47810$");
  // The whole element is repeated, once per value, even when the variable sits inside an object.
  // Two uses of one variable move together: "x-${list}-${list}" gives "x-a-a" and "x-b-b", not
  // four combinations.
  EXPECT_EQ(out["each"], Json::parse(R"([{"url": "a/**"}, {"url": "b/**"}, "x-a-a", "x-b-b", "kept"])"));
  EXPECT_EQ(out["pairs"], Json::parse(R"(["aa", "bb"])"));
  // The innermost array around the variable is the one that grows: "allow" gets two entries, while
  // the object with id "x" stays single.
  EXPECT_EQ(out["nested"], Json::parse(R"([{"id": "x", "allow": [{"p": "a"}, {"p": "b"}]}, [["a", "b"]]])"));
  // The flag "on" is set, so the first element yields "yes" and then its inner "$else". The second
  // has no "$else" and disappears.
  EXPECT_EQ(out["if"], Json::parse(R"(["yes", "nested"])"));
}

TEST(AclResolve, BuildVariableErrors) {
  BuildSettings s;
  s.variables = {{"list", {"a", "b"}}, {"host", {"example.com"}}};
  auto expand = [&](const char* text) {
    return error_of([&] { expand_build_variables(Json::parse(text), s, "cap.json"); });
  };
  EXPECT_NE(expand(R"({"a": "${missing}"})").find("unknown build variable 'missing'"), std::string::npos);
  // An object's value has no array element to repeat, so a variable with two values cannot stand
  // there.
  EXPECT_NE(expand(R"({"a": "${list}"})").find("holds 2 values"), std::string::npos);
  // "example.com" has no scheme, so it cannot be taken apart.
  EXPECT_NE(expand(R"(["${host.scheme}"])").find("not an origin"), std::string::npos);
  // The same value is no origin here either, yet the error names the part, so the part's name has
  // to be checked first.
  EXPECT_NE(expand(R"(["${host.port}"])").find("unknown part 'port'"), std::string::npos);
  EXPECT_NE(expand(R"(["${host"])").find("unclosed"), std::string::npos);
  // A conditional may yield several values or none, which only an array can take in.
  EXPECT_NE(expand(R"({"$if": "x"})").find("array element"), std::string::npos);
  EXPECT_NE(expand(R"([{"$if": "x", "then": []}])").find("unknown key 'then'"), std::string::npos);
  // rfind from position 0 matches at the very start or not at all, so this requires the file name
  // to lead the message.
  EXPECT_EQ(expand(R"({"a": "${missing}"})").rfind("cap.json: ", 0), 0u);
}

// One bad input and the text it must provoke. A null capability means that the manifest is
// resolved with no capabilities, so the error has to come from the manifest alone.
struct ErrorCase {
  const char* name;
  const char* manifest;    // a plugin manifest "p"
  const char* capability;  // one capability
  const char* message;     // part of the error
};

// In the cycle and unknown-member rows the capability asks for nothing, so groups must be checked
// even when no one uses them. The cycle message spells out the path walked: x leads to y, and y
// leads back to x. A permission without a colon, such as "allow-x", belongs to the application,
// which has no manifest in these cases.
constexpr ErrorCase error_cases[] = {
    {"unknown permission", R"({"key": "p", "plugin": "p", "commands": ["a"]})",
     R"({"identifier": "c", "windows": ["w"], "permissions": ["p:allow-b"]})",
     "unknown permission 'p:allow-b' ('p' has no permission or group 'allow-b')"},
    {"unknown manifest", R"({"key": "p", "plugin": "p", "commands": ["a"]})",
     R"({"identifier": "c", "permissions": ["q:allow-a"]})", "no permission manifest 'q'"},
    {"no default", R"({"key": "p", "plugin": "p", "commands": ["a"]})",
     R"({"identifier": "c", "permissions": ["p:default"]})", "'p' has no default group"},
    {"no application permissions", R"({"key": "p", "plugin": "p"})",
     R"({"identifier": "c", "permissions": ["allow-x"]})", "no application permissions"},
    {"cycle", R"({"key": "p", "plugin": "p", "commands": ["a"],
       "groups": [{"identifier": "x", "permissions": ["y"]},
                  {"identifier": "y", "permissions": ["allow-a", "x"]}]})",
     R"({"identifier": "c", "permissions": []})", "groups form a cycle: x -> y -> x"},
    {"self cycle", R"({"key": "p", "plugin": "p",
       "default": {"permissions": ["p:default"]}})",
     R"({"identifier": "c", "permissions": []})", "groups form a cycle: default -> default"},
    {"unknown member", R"({"key": "p", "plugin": "p", "groups": [{"identifier": "x",
       "permissions": ["allow-nothing"]}]})",
     R"({"identifier": "c", "permissions": []})", "group 'x': unknown member 'allow-nothing'"},
    {"duplicate permission", R"({"key": "p", "plugin": "p", "commands": ["a"],
       "permissions": [{"identifier": "allow-a", "commands": {"allow": ["a"]}}]})",
     nullptr, "permission 'allow-a' is declared twice"},
    {"duplicate command", R"({"key": "p", "plugin": "p", "commands": ["a", "a"]})", nullptr,
     "command 'a' is listed twice"},
    {"bad command name", R"({"key": "p", "plugin": "p", "commands": ["Show-Main"]})", nullptr, "not snake_case"},
    {"unknown manifest key", R"({"key": "p", "plugin": "p", "comands": ["a"]})", nullptr, "unknown key 'comands'"},
    {"commands without plugin", R"({"key": "p", "commands": ["a"]})", nullptr,
     "names commands but the manifest has no plugin"},
    {"group and permission", R"({"key": "p", "plugin": "p", "commands": ["a"],
       "groups": [{"identifier": "allow-a", "permissions": []}]})",
     nullptr, "'allow-a' is both a permission and a group"},
    {"bad remote pattern", R"({"key": "p", "plugin": "p"})",
     R"({"identifier": "c", "remote": {"urls": ["https://*evil.com/**"]}})",
     "invalid remote address pattern 'https://*evil.com/**'"},
    {"unknown platform", R"({"key": "p", "plugin": "p"})", R"({"identifier": "c", "platforms": ["Linux"]})",
     "unknown platform 'Linux'"},
    {"unknown capability key", R"({"key": "p", "plugin": "p"})", R"({"identifier": "c", "window": ["main"]})",
     "unknown key 'window'"},
    {"capability without identifier", R"({"key": "p", "plugin": "p"})", R"({"windows": []})",
     "\"identifier\" is missing or empty"},
    {"scope not a list", R"({"key": "p", "plugin": "p", "commands": ["a"]})",
     R"({"identifier": "c", "permissions": [{"identifier": "p:allow-a", "allow": {"url": "x"}}]})",
     "\"allow\" must be an array"},
};

TEST(AclResolve, ErrorsNameTheProblem) {
  for (const ErrorCase& c : error_cases) {
    // Parsing and resolving share one lambda, so a row need not say which of the two steps finds
    // its error.
    const std::string message = error_of([&] {
      ManifestMap manifests;
      PermissionManifest m = parse_manifest(Json::parse(c.manifest), "p.json");
      manifests.emplace(m.key, std::move(m));
      std::vector<AccessCapability> caps;
      if (c.capability) caps.push_back(parse_capability(Json::parse(c.capability), "c.json"));
      resolve_access_table(manifests, caps, "linux");
    });
    // The row's name is printed because all rows run in this one test, and the loop goes on after
    // a failure.
    EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": got \"" << message << "\"";
  }
}

TEST(AclResolve, FileErrors) {
  EXPECT_NE(
      error_of([] { read_json_file(data_dir / "errors" / "malformed.json"); }).find("malformed.json: malformed JSON"),
      std::string::npos);
  EXPECT_NE(error_of([] { read_json_file(data_dir / "errors" / "missing.json"); }).find("missing.json: cannot be read"),
            std::string::npos);

  AclSources sources = fixture_sources();
  sources.manifests.push_back(data_dir / "errors" / "malformed.json");
  // One unreadable manifest among good ones stops the whole resolution; it is not skipped.
  EXPECT_NE(error_of([&] { resolve_access_table(sources, fixture_settings()); }).find("malformed JSON"),
            std::string::npos);

  // Starts from fresh sources, or the malformed file added above could fail first and hide the
  // error wanted here.
  sources = fixture_sources();
  // push_back of the vector's own element is allowed, even when the vector has to grow.
  sources.manifests.push_back(sources.manifests.front());
  EXPECT_NE(error_of([&] { resolve_access_table(sources, fixture_settings()); }).find("is given twice"),
            std::string::npos);

  sources = fixture_sources();
  sources.capabilities.push_back(sources.capabilities.front());
  // The repeated file brings the same capability identifier a second time, and the error points to
  // where it was first defined.
  EXPECT_NE(error_of([&] { resolve_access_table(sources, fixture_settings()); }).find("is also defined in"),
            std::string::npos);
}

// The default group reaches allow-a, allow-b and allow-a again, and each step takes the next scope
// id: 1 for a, 2 for b, 3 for a. Naming a permission twice is therefore not merged when the entry
// carries a scope.
TEST(AclResolve, ScopedEntryGivesEveryCommandItReachesANewId) {
  ManifestMap manifests;
  PermissionManifest m = parse_manifest(Json::parse(R"({"key": "p", "plugin": "p", "commands": ["a", "b"],
                      "default": {"permissions": ["allow-a", "allow-b", "allow-a"]}})"),
                                        "p.json");
  manifests.emplace(m.key, std::move(m));
  const AccessCapability cap = parse_capability(Json::parse(R"({"identifier": "c", "windows": ["w"], "local": true,
                      "remote": {"urls": ["https://a.com"]},
                      "permissions": [{"identifier": "p:default", "allow": [1], "deny": [2]}]})"),
                                                "c.json");
  const AccessTable t = resolve_access_table(manifests, {cap}, "linux");
  const auto& a = t.allowed.at("plugin:p|a");
  // Command a holds scopes 1 and 3, and each is granted once for local pages and once for the
  // remote address: 2 x 2 = 4, with the local grant first.
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(a[0].scope, 1u);
  EXPECT_TRUE(a[0].origin.local);
  EXPECT_EQ(a[1].scope, 1u);
  EXPECT_EQ(a[1].origin.pattern, "https://a.com");
  EXPECT_EQ(a[2].scope, 3u);
  EXPECT_EQ(t.allowed.at("plugin:p|b")[0].scope, 2u);
  // The local and remote grants of one step share an id, so there are three scopes and not six.
  ASSERT_EQ(t.scopes.size(), 3u);
  // Scope 2 is the one of command b; it carries the lists of the entry in full. A "deny" here
  // narrows the scope and does not remove the command from the allowed ones.
  EXPECT_EQ(t.scopes.at(2).allow, std::vector<Json>{1});
  EXPECT_EQ(t.scopes.at(2).deny, std::vector<Json>{2});
  EXPECT_FALSE(t.check_app_commands);  // no application manifest: its commands go unchecked
}

}  // namespace
}  // namespace shell
