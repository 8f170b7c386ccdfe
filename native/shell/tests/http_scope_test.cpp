// Which addresses a page's fetch may reach: the canonical form that is matched and then
// requested, the whole-address glob, and scopes with their deny lists.

#include <gtest/gtest.h>

#include "shell/plugins/http.h"

namespace shell::http {
namespace {

struct GlobCase {
  const char* pattern;
  const char* url;
  bool matches;
};

TEST(HttpScope, GlobOnTheWholeAddress) {
  const GlobCase cases[] = {
      {"https://update.zarevo.com/**", "https://update.zarevo.com/update/type?version=1.10.0", true},
      {"https://update.zarevo.com/**", "https://update.zarevo.com/", true},
      // The host ends where the pattern says: no longer host, no other port, no other scheme.
      {"https://update.zarevo.com/**", "https://update.zarevo.com.evil.example/", false},
      {"https://update.zarevo.com/**", "https://update.zarevo.com:8443/", false},
      {"https://update.zarevo.com/**", "http://update.zarevo.com/", false},
      {"https://update.zarevo.com/**", "https://dev-update.zarevo.com/", false},
      // "*" stays inside one segment, "**" crosses them.
      {"https://*.zarevo.com/**", "https://dev-update.zarevo.com/a/b", true},
      {"https://*.zarevo.com/**", "https://evil.example/.zarevo.com/", false},
      {"https://*.zarevo.com/**", "https://zarevo.com/", false},
      {"https://update.zarevo.com/releases/*", "https://update.zarevo.com/releases/history", true},
      {"https://update.zarevo.com/releases/*", "https://update.zarevo.com/releases/history/v2", false},
      {"https://update.zarevo.com/releases/**", "https://update.zarevo.com/releases/history/v2", true},
      {"http://127.0.0.1:47811/**", "http://127.0.0.1:47811/sentry", true},
      {"http://127.0.0.1:47811/**", "http://127.0.0.1:47810/sentry", false},
      // Everything else is literal, "?" and "." included.
      {"https://a.com/x?y", "https://a.com/x?y", true},
      {"https://a.com/x?y", "https://a.com/xzy", false},
      {"https://a.com/", "https://a.com/x", false},
      {"", "", true},
      {"**", "https://anything/at/all", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(url_glob_match(c.pattern, c.url), c.matches) << c.pattern << " on " << c.url;
  }
}

TEST(HttpScope, ManyStarsStayQuick) {
  // A pattern that backtracking matchers take exponential time over.
  const std::string pattern = "https://a/" + std::string(40, '*') + "b" + std::string(40, '*') + "c";
  const std::string url = "https://a/" + std::string(5000, 'a');
  EXPECT_FALSE(url_glob_match(pattern, url));
}

struct CanonicalCase {
  const char* url;
  const char* canonical;  // nullptr: refused
};

TEST(HttpScope, CanonicalAddress) {
  const CanonicalCase cases[] = {
      {"https://update.zarevo.com/update/type?version=1.10.0", "https://update.zarevo.com/update/type?version=1.10.0"},
      {"HTTPS://Update.Zarevo.COM/Path", "https://update.zarevo.com/Path"},
      {"https://update.zarevo.com", "https://update.zarevo.com/"},
      {"https://update.zarevo.com:443/x", "https://update.zarevo.com/x"},
      {"http://127.0.0.1:47811/x#part", "http://127.0.0.1:47811/x"},
      {"https://update.zarevo.com/a/../b/./c", "https://update.zarevo.com/b/c"},
      {"https://update.zarevo.com:8443/x", "https://update.zarevo.com:8443/x"},
      // User information would let an allowed-looking prefix name another host.
      {"https://update.zarevo.com@evil.example/", nullptr},
      {"https://user:pass@update.zarevo.com/", nullptr},
      // Addresses a browser and a parser could read differently.
      {"https://update.zarevo.com\\@evil.example/", nullptr},
      {"https://update.zarevo.com /x", nullptr},
      {"https://update.zarevo.com/x\r\nHost: evil", nullptr},
      {"file:///etc/passwd", nullptr},
      {"ftp://update.zarevo.com/x", nullptr},
      {"/relative/path", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    const auto got = canonical_url(c.url);
    if (c.canonical) {
      EXPECT_EQ(got, std::optional<std::string>(c.canonical)) << c.url;
    } else {
      EXPECT_FALSE(got) << c.url << " gave " << got.value_or("");
    }
  }
}

struct ScopeCase {
  const char* url;
  bool allowed;
};

TEST(HttpScope, AllowAndDenyLists) {
  const CommandScope update{
      {Json{{"url", "https://update.zarevo.com/**"}}, Json{{"url", "https://stg-update.zarevo.com/**"}}},
      {Json{{"url", "https://update.zarevo.com/private/**"}}}};
  // A second scope that allows more, and one written as bare patterns.
  const CommandScope wider{{Json("https://*.zarevo.com/**")}, {}};
  const std::vector<const CommandScope*> both = {&update, &wider};

  const ScopeCase only_update[] = {
      {"https://update.zarevo.com/update/linux/x86_64/1.10.0", true},
      {"https://stg-update.zarevo.com/sentry", true},
      {"https://update.zarevo.com/private/key", false},
      {"https://dev-update.zarevo.com/", false},
      {"https://didu.zarevo.com/", false},
  };
  for (const auto& c : only_update) EXPECT_EQ(scope_allows({&update}, c.url), c.allowed) << c.url;

  const ScopeCase with_wider[] = {
      {"https://dev-update.zarevo.com/", true},
      {"https://didu.zarevo.com/", true},
      // One scope's deny list refuses whatever another allows.
      {"https://update.zarevo.com/private/key", false},
      {"https://zarevo.com/", false},
  };
  for (const auto& c : with_wider) EXPECT_EQ(scope_allows(both, c.url), c.allowed) << c.url;
}

TEST(HttpScope, NoScopeAllowsNothing) {
  EXPECT_FALSE(scope_allows({}, "https://update.zarevo.com/"));
  const CommandScope empty;
  EXPECT_FALSE(scope_allows({&empty}, "https://update.zarevo.com/"));
  // Entries the matcher cannot read allow nothing either.
  const CommandScope unreadable{{Json{{"path", "https://update.zarevo.com/**"}}, Json(5)}, {}};
  EXPECT_FALSE(scope_allows({&unreadable}, "https://update.zarevo.com/"));
}

}  // namespace
}  // namespace shell::http
