// Origins, address patterns and label globs: the unit table under the access decision.

#include <gtest/gtest.h>

#include "shell/origin.h"

namespace shell {
namespace {

// Checks the parts that an access decision is built from: parsing a pattern, reading the real
// origin out of an address, comparing the two, and matching window labels by glob. Most of the
// work is in tables of a pattern, a text and the expected answer, where accepted rows stand beside
// near misses that differ in one detail. The later tests look at the parsed fields and origins
// directly, which explains why the rows match or not. The functions are called on plain strings,
// with no application or window, and the tests share no changing state.
struct PatternCase {
  const char* pattern;
  const char* url;
  bool matches;
};

constexpr PatternCase pattern_cases[] = {
    // The web host, exactly: scheme, host and default port.
    {"https://www.example.test/**", "https://www.example.test/", true},
    {"https://www.example.test/**", "https://www.example.test", true},
    {"https://www.example.test/**", "https://www.example.test/a/b?q=1#f", true},
    {"https://www.example.test/**", "https://www.example.test:443/", true},
    {"https://www.example.test/**", "HTTPS://WWW.Example.TEST/", true},
    {"https://WWW.example.test/**", "https://www.example.test/", true},
    {"https://www.example.test/**", "https://user@www.example.test/", true},
    {"https://www.example.test/**", "https://user:pw@www.example.test/", true},
    {"https://www.example.test/**", "https://www%2eexample.test/", true},  // decoded like a browser
    // Look-alikes of the web host.
    {"https://www.example.test/**", "https://www.example.test.evil.net/", false},
    {"https://www.example.test/**", "https://evilwww.example.test/", false},
    {"https://www.example.test/**", "https://www.example.test@evil.com/", false},
    {"https://www.example.test/**", "https://www.example.test:x@evil.com/", false},
    {"https://www.example.test/**", "https://www.example.test\\@evil.com/", false},
    {"https://www.example.test/**", "http://www.example.test/", false},
    {"https://www.example.test/**", "https://www.example.test:8443/", false},
    {"https://www.example.test/**", "https://www.example.test:80/", false},
    {"https://www.example.test/**", "https://www.example.test./", false},
    {"https://www.example.test/**", "https://a.www.example.test/", false},
    {"https://www.example.test/**", "wss://www.example.test/", false},
    {"https://www.example.test/**", "https://www.example.tes/", false},
    {"https://www.example.test/**", "https://www example.test/", false},
    {"https://www.example.test/**", "www.example.test", false},
    {"https://www.example.test/**", "", false},
    // Subdomains: whole labels in front, never the host itself nor a bare suffix.
    {"https://*.example.test/**", "https://a.example.test/", true},
    {"https://*.example.test/**", "https://a.b.example.test/x", true},
    {"https://*.example.test/**", "https://A.Example.Test/", true},
    {"https://*.example.test/**", "https://example.test/", false},
    {"https://*.example.test/**", "https://evilexample.test/", false},
    {"https://*.example.test/**", "https://example.test.evil.net/", false},
    {"https://*.example.test/**", "https://a.example.test.evil.net/", false},
    {"https://*.example.test/**", "https://.example.test/", false},
    {"https://*.example.test/**", "https://a..example.test/", false},
    {"https://*.example.test/**", "https://a.example.test./", false},
    {"https://*.example.test/**", "https://a.example.test:8443/", false},
    {"https://*.example.test/**", "http://a.example.test/", false},
    {"https://*.example.test/**", "https://example.test@a.example.test/", true},
    {"https://*.example.test/**", "https://a.example.test@evil.com/", false},
    {"https://*.www.example.test/**", "https://x.www.example.test/", true},
    {"https://*.www.example.test/**", "https://evilwww.example.test/", false},
    // Ports: written ones exactly; none written is the scheme's default.
    {"http://localhost:3000/**", "http://localhost:3000/", true},
    {"http://localhost:3000/**", "http://LOCALHOST:3000/app", true},
    {"http://localhost:3000/**", "http://localhost/", false},
    {"http://localhost:3000/**", "http://localhost:3001/", false},
    {"http://localhost:3000/**", "https://localhost:3000/", false},
    {"http://localhost:3000/**", "http://127.0.0.1:3000/", false},
    {"https://localhost:8443/**", "https://localhost:8443/", true},
    {"http://127.0.0.1:47810/**", "http://127.0.0.1:47810/x", true},
    {"http://127.0.0.1:47810/**", "http://127.0.0.1/x", false},
    {"http://*.127.0.0.1:47810/**", "http://127.0.0.1:47810/", false},
    {"http://[::1]:3000/**", "http://[::1]:3000/", true},
    {"http://[::1]:3000/**", "http://[::2]:3000/", false},
    {"https://www.example.test:443/**", "https://www.example.test/", true},
    // Any host: with any port, only the scheme counts.
    {"http://**", "http://example.com/", true},
    {"http://**", "http://example.com:8080/a", true},
    {"http://**", "http://localhost:3000/", true},
    {"http://**", "https://example.com/", false},
    {"https://**", "https://www.example.test.evil.net/", true},
    {"https://**", "https://www.example.test@evil.com/", true},
    {"https://**", "file:///etc/passwd", false},
    {"https://**", "about:blank", false},
    {"https://**", "data:text/html,hi", false},
    {"https://*", "https://x.y/", true},
    {"https://**:8443", "https://x.y:8443/", true},
    {"https://**:8443", "https://x.y/", false},
    {"*://www.example.test", "http://www.example.test/", true},
    {"*://www.example.test", "https://www.example.test/", true},
    {"*://www.example.test", "https://www.example.test:80/", false},
    // Paths.
    {"https://a.com/docs/*", "https://a.com/docs/x/y", true},
    {"https://a.com/docs/*", "https://a.com/docs/", true},
    {"https://a.com/docs/*", "https://a.com/doc", false},
    {"https://a.com/docs/*", "https://a.com/", false},
    {"https://a.com/", "https://a.com", true},
    {"https://a.com/", "https://a.com/x", false},
};

TEST(AclOrigin, PatternMatchesTheRealOriginOfAnAddress) {
  for (const auto& c : pattern_cases) {
    auto pattern = UrlPattern::parse(c.pattern);
    // A pattern that does not parse ends the test here, since the next line dereferences it; a
    // wrong match is reported and the loop goes on.
    ASSERT_TRUE(pattern) << c.pattern;
    EXPECT_EQ(pattern->matches(c.url), c.matches) << c.pattern << " against " << c.url;
  }
}

TEST(AclOrigin, PatternsThatDoNotParse) {
  // A pattern is refused as a whole rather than read loosely, so a typing mistake cannot widen
  // what it allows. A host wildcard must be a complete first label: *.example.test parses, but
  // a*.com, *a.com and a.*.com do not. User information is refused here although an address may
  // carry it. Ports must be numbers within range, so 99999 and an empty port fail, and a
  // placeholder like ${web_host} that was not filled in fails too.
  for (const char* text : {"",
                           "www.example.test",
                           "https://",
                           "https:///x",
                           "https://a.com//**",
                           "https://a.com:/x",
                           "https://a.com:99999/",
                           "https://a.com:x/",
                           "https://user@a.com/",
                           "https://a*.com/",
                           "https://*a.com/",
                           "https://a.*.com/",
                           "https://*./",
                           "https://a..com/",
                           "https://a.com./",
                           "https://${web_host}/**",
                           "https://a.com/?x",
                           "https://a.com/#x",
                           "https://a b.com/",
                           "https://[::1/",
                           "https://[zz]/",
                           "1http://a.com/",
                           "https://a.com\\x"}) {
    EXPECT_FALSE(UrlPattern::parse(text)) << text;
  }
}

TEST(AclOrigin, PatternParts) {
  auto p = UrlPattern::parse("HTTPS://*.Example.test:8443/app/*");
  ASSERT_TRUE(p);
  // The text keeps the spelling it was given, while scheme and host are stored in lower case for
  // comparing.
  EXPECT_EQ(p->text, "HTTPS://*.Example.test:8443/app/*");
  EXPECT_EQ(p->scheme, "https");
  EXPECT_EQ(p->host_kind, UrlPattern::Host::subdomains);
  // The leading "*." is taken off and remembered as host_kind, so the host holds just the suffix
  // that whole labels must precede.
  EXPECT_EQ(p->host, "example.test");
  EXPECT_EQ(p->port, 8443);
  EXPECT_EQ(p->path, "/app/*");

  auto any = UrlPattern::parse("http://**");
  ASSERT_TRUE(any);
  EXPECT_EQ(any->host_kind, UrlPattern::Host::any);
  EXPECT_FALSE(any->port);
  // A pattern without a path covers all paths.
  EXPECT_EQ(any->path, "/**");
}

TEST(AclOrigin, OriginOfAnAddress) {
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(origin_of("https://www.example.test/x"), (Origin{"https", "www.example.test", 443}));
  EXPECT_EQ(origin_of("HTTP://Local.WWW.Example.test:3000"), (Origin{"http", "local.www.example.test", 3000}));
  EXPECT_EQ(origin_of("https://www.example.test@evil.com/"), (Origin{"https", "evil.com", 443}));
  // An IPv6 host is held without its brackets; to_string puts them back, as the check further down
  // shows.
  EXPECT_EQ(origin_of("http://[::1]:3000/"), (Origin{"http", "::1", 3000}));
  // A scheme without a known default port still has an origin, with -1 for the port.
  EXPECT_EQ(origin_of("sample-app://open/x"), (Origin{"sample-app", "open", -1}));
  EXPECT_FALSE(origin_of("about:blank"));
  // An empty host gives no origin, so a local file cannot match a pattern by its scheme alone.
  EXPECT_FALSE(origin_of("file:///etc/passwd"));
  // A backslash before the @ is refused outright, because parsers disagree on whether it ends the
  // host.
  EXPECT_FALSE(origin_of("https://www.example.test\\@evil.com/"));
  EXPECT_FALSE(origin_of("https://a.com:99999/"));
  EXPECT_FALSE(origin_of("/relative/path"));

  // The scheme's default port is left out: 443 disappears for https, while 47810 stays for http.
  EXPECT_EQ((Origin{"https", "www.example.test", 443}).to_string(), "https://www.example.test");
  EXPECT_EQ((Origin{"http", "127.0.0.1", 47810}).to_string(), "http://127.0.0.1:47810");
  EXPECT_EQ((Origin{"http", "::1", 3000}).to_string(), "http://[::1]:3000");
  EXPECT_EQ(address_of("https://a.com")->path, "/");
  // The query and the fragment are not part of the path, so they cannot affect a path pattern.
  EXPECT_EQ(address_of("https://a.com/p/q?x#y")->path, "/p/q");
}

TEST(AclOrigin, DefaultPorts) {
  EXPECT_EQ(default_port("http"), 80);
  EXPECT_EQ(default_port("https"), 443);
  EXPECT_EQ(default_port("ws"), 80);
  EXPECT_EQ(default_port("wss"), 443);
  // -1 stands for a scheme with no default port, the same value origin_of gives for sample-app.
  EXPECT_EQ(default_port("file"), -1);
}

TEST(AclOrigin, LabelGlobs) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  // The glob must cover the whole text, with case, and a star may stand for nothing: panel-* takes
  // "panel-" but not "xpanel-0". In "abbbc" the stars of a*b*c can take nothing and "bb"; "acb"
  // fails because no c follows the b. An empty pattern matches the empty text alone.
  for (const auto& c : std::initializer_list<Case>{
           {"panel-*", "panel-0", true},
           {"panel-*", "panel-12", true},
           {"panel-*", "panel-", true},
           {"panel-*", "capture", false},
           {"panel-*", "capturex", false},
           {"panel-*", "xpanel-0", false},
           {"main", "main", true},
           {"main", "main2", false},
           {"main", "Main", false},
           {"main", "", false},
           {"*", "", true},
           {"*", "anything", true},
           {"a*b*c", "a-b-c", true},
           {"a*b*c", "abbbc", true},
           {"a*b*c", "acb", false},
           {"**", "x", true},
           {"", "", true},
           {"", "x", false},
       }) {
    EXPECT_EQ(glob_match(c.pattern, c.text), c.matches) << c.pattern << " ~ " << c.text;
  }
}

}  // namespace
}  // namespace shell
