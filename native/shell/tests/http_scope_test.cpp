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
      {"https://update.example.test/**", "https://update.example.test/update/type?version=1.10.0", true},
      {"https://update.example.test/**", "https://update.example.test/", true},
      // The host ends where the pattern says: no longer host, no other port, no other scheme.
      {"https://update.example.test/**", "https://update.example.test.evil.example/", false},
      {"https://update.example.test/**", "https://update.example.test:8443/", false},
      {"https://update.example.test/**", "http://update.example.test/", false},
      {"https://update.example.test/**", "https://dev-update.example.test/", false},
      // "*" stays inside one segment, "**" crosses them.
      {"https://*.example.test/**", "https://dev-update.example.test/a/b", true},
      {"https://*.example.test/**", "https://evil.example/.example.test/", false},
      {"https://*.example.test/**", "https://example.test/", false},
      {"https://update.example.test/releases/*", "https://update.example.test/releases/history", true},
      {"https://update.example.test/releases/*", "https://update.example.test/releases/history/v2", false},
      {"https://update.example.test/releases/**", "https://update.example.test/releases/history/v2", true},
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
      {"https://update.example.test/update/type?version=1.10.0",
       "https://update.example.test/update/type?version=1.10.0"},
      {"HTTPS://Update.Example.TEST/Path", "https://update.example.test/Path"},
      {"https://update.example.test", "https://update.example.test/"},
      {"https://update.example.test:443/x", "https://update.example.test/x"},
      {"http://127.0.0.1:47811/x#part", "http://127.0.0.1:47811/x"},
      {"https://update.example.test/a/../b/./c", "https://update.example.test/b/c"},
      {"https://update.example.test:8443/x", "https://update.example.test:8443/x"},
      // User information would let an allowed-looking prefix name another host.
      {"https://update.example.test@evil.example/", nullptr},
      {"https://user:pass@update.example.test/", nullptr},
      // Addresses a browser and a parser could read differently.
      {"https://update.example.test\\@evil.example/", nullptr},
      {"https://update.example.test /x", nullptr},
      {"https://update.example.test/x\r\nHost: evil", nullptr},
      {"file:///etc/passwd", nullptr},
      {"ftp://update.example.test/x", nullptr},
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
      {Json{{"url", "https://update.example.test/**"}}, Json{{"url", "https://stg-update.example.test/**"}}},
      {Json{{"url", "https://update.example.test/private/**"}}}};
  // A second scope that allows more, and one written as bare patterns.
  const CommandScope wider{{Json("https://*.example.test/**")}, {}};
  const std::vector<const CommandScope*> both = {&update, &wider};

  const ScopeCase only_update[] = {
      {"https://update.example.test/update/linux/x86_64/1.10.0", true},
      {"https://stg-update.example.test/sentry", true},
      {"https://update.example.test/private/key", false},
      {"https://dev-update.example.test/", false},
      {"https://www.example.test/", false},
  };
  for (const auto& c : only_update) EXPECT_EQ(scope_allows({&update}, c.url), c.allowed) << c.url;

  const ScopeCase with_wider[] = {
      {"https://dev-update.example.test/", true},
      {"https://www.example.test/", true},
      // One scope's deny list refuses whatever another allows.
      {"https://update.example.test/private/key", false},
      {"https://example.test/", false},
  };
  for (const auto& c : with_wider) EXPECT_EQ(scope_allows(both, c.url), c.allowed) << c.url;
}

TEST(HttpScope, NoScopeAllowsNothing) {
  EXPECT_FALSE(scope_allows({}, "https://update.example.test/"));
  const CommandScope empty;
  EXPECT_FALSE(scope_allows({&empty}, "https://update.example.test/"));
  // Entries the matcher cannot read allow nothing either.
  const CommandScope unreadable{{Json{{"path", "https://update.example.test/**"}}, Json(5)}, {}};
  EXPECT_FALSE(scope_allows({&unreadable}, "https://update.example.test/"));
}

}  // namespace
}  // namespace shell::http
