// Origins, address patterns and label globs: the unit table under the access decision.

#include <gtest/gtest.h>

#include "shell/origin.h"

namespace shell {
namespace {

struct PatternCase {
  const char* pattern;
  const char* url;
  bool matches;
};

constexpr PatternCase pattern_cases[] = {
    // The web host, exactly: scheme, host and default port.
    {"https://didu.zarevo.com/**", "https://didu.zarevo.com/", true},
    {"https://didu.zarevo.com/**", "https://didu.zarevo.com", true},
    {"https://didu.zarevo.com/**", "https://didu.zarevo.com/a/b?q=1#f", true},
    {"https://didu.zarevo.com/**", "https://didu.zarevo.com:443/", true},
    {"https://didu.zarevo.com/**", "HTTPS://DIDU.Zarevo.COM/", true},
    {"https://DIDU.zarevo.com/**", "https://didu.zarevo.com/", true},
    {"https://didu.zarevo.com/**", "https://user@didu.zarevo.com/", true},
    {"https://didu.zarevo.com/**", "https://user:pw@didu.zarevo.com/", true},
    {"https://didu.zarevo.com/**", "https://didu%2ezarevo.com/", true},  // decoded like a browser
    // Look-alikes of the web host.
    {"https://didu.zarevo.com/**", "https://didu.zarevo.com.evil.net/", false},
    {"https://didu.zarevo.com/**", "https://evildidu.zarevo.com/", false},
    {"https://didu.zarevo.com/**", "https://didu.zarevo.com@evil.com/", false},
    {"https://didu.zarevo.com/**", "https://didu.zarevo.com:x@evil.com/", false},
    {"https://didu.zarevo.com/**", "https://didu.zarevo.com\\@evil.com/", false},
    {"https://didu.zarevo.com/**", "http://didu.zarevo.com/", false},
    {"https://didu.zarevo.com/**", "https://didu.zarevo.com:8443/", false},
    {"https://didu.zarevo.com/**", "https://didu.zarevo.com:80/", false},
    {"https://didu.zarevo.com/**", "https://didu.zarevo.com./", false},
    {"https://didu.zarevo.com/**", "https://a.didu.zarevo.com/", false},
    {"https://didu.zarevo.com/**", "wss://didu.zarevo.com/", false},
    {"https://didu.zarevo.com/**", "https://didu.zarevo.co/", false},
    {"https://didu.zarevo.com/**", "https://didu zarevo.com/", false},
    {"https://didu.zarevo.com/**", "didu.zarevo.com", false},
    {"https://didu.zarevo.com/**", "", false},
    // Subdomains: whole labels in front, never the host itself nor a bare suffix.
    {"https://*.zarevo.com/**", "https://a.zarevo.com/", true},
    {"https://*.zarevo.com/**", "https://a.b.zarevo.com/x", true},
    {"https://*.zarevo.com/**", "https://A.Zarevo.Com/", true},
    {"https://*.zarevo.com/**", "https://zarevo.com/", false},
    {"https://*.zarevo.com/**", "https://evilzarevo.com/", false},
    {"https://*.zarevo.com/**", "https://zarevo.com.evil.net/", false},
    {"https://*.zarevo.com/**", "https://a.zarevo.com.evil.net/", false},
    {"https://*.zarevo.com/**", "https://.zarevo.com/", false},
    {"https://*.zarevo.com/**", "https://a..zarevo.com/", false},
    {"https://*.zarevo.com/**", "https://a.zarevo.com./", false},
    {"https://*.zarevo.com/**", "https://a.zarevo.com:8443/", false},
    {"https://*.zarevo.com/**", "http://a.zarevo.com/", false},
    {"https://*.zarevo.com/**", "https://zarevo.com@a.zarevo.com/", true},
    {"https://*.zarevo.com/**", "https://a.zarevo.com@evil.com/", false},
    {"https://*.didu.zarevo.com/**", "https://x.didu.zarevo.com/", true},
    {"https://*.didu.zarevo.com/**", "https://evildidu.zarevo.com/", false},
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
    {"https://didu.zarevo.com:443/**", "https://didu.zarevo.com/", true},
    // Any host: with any port, only the scheme counts.
    {"http://**", "http://example.com/", true},
    {"http://**", "http://example.com:8080/a", true},
    {"http://**", "http://localhost:3000/", true},
    {"http://**", "https://example.com/", false},
    {"https://**", "https://didu.zarevo.com.evil.net/", true},
    {"https://**", "https://didu.zarevo.com@evil.com/", true},
    {"https://**", "file:///etc/passwd", false},
    {"https://**", "about:blank", false},
    {"https://**", "data:text/html,hi", false},
    {"https://*", "https://x.y/", true},
    {"https://**:8443", "https://x.y:8443/", true},
    {"https://**:8443", "https://x.y/", false},
    {"*://didu.zarevo.com", "http://didu.zarevo.com/", true},
    {"*://didu.zarevo.com", "https://didu.zarevo.com/", true},
    {"*://didu.zarevo.com", "https://didu.zarevo.com:80/", false},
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
    ASSERT_TRUE(pattern) << c.pattern;
    EXPECT_EQ(pattern->matches(c.url), c.matches) << c.pattern << " against " << c.url;
  }
}

TEST(AclOrigin, PatternsThatDoNotParse) {
  for (const char* text : {"",
                           "didu.zarevo.com",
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
  auto p = UrlPattern::parse("HTTPS://*.Zarevo.com:8443/app/*");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->text, "HTTPS://*.Zarevo.com:8443/app/*");
  EXPECT_EQ(p->scheme, "https");
  EXPECT_EQ(p->host_kind, UrlPattern::Host::subdomains);
  EXPECT_EQ(p->host, "zarevo.com");
  EXPECT_EQ(p->port, 8443);
  EXPECT_EQ(p->path, "/app/*");

  auto any = UrlPattern::parse("http://**");
  ASSERT_TRUE(any);
  EXPECT_EQ(any->host_kind, UrlPattern::Host::any);
  EXPECT_FALSE(any->port);
  EXPECT_EQ(any->path, "/**");
}

TEST(AclOrigin, OriginOfAnAddress) {
  EXPECT_EQ(origin_of("https://didu.zarevo.com/x"), (Origin{"https", "didu.zarevo.com", 443}));
  EXPECT_EQ(origin_of("HTTP://Local.Didu.Zarevo.com:3000"), (Origin{"http", "local.didu.zarevo.com", 3000}));
  EXPECT_EQ(origin_of("https://didu.zarevo.com@evil.com/"), (Origin{"https", "evil.com", 443}));
  EXPECT_EQ(origin_of("http://[::1]:3000/"), (Origin{"http", "::1", 3000}));
  EXPECT_EQ(origin_of("zarevo-plus://open/x"), (Origin{"zarevo-plus", "open", -1}));
  EXPECT_FALSE(origin_of("about:blank"));
  EXPECT_FALSE(origin_of("file:///etc/passwd"));
  EXPECT_FALSE(origin_of("https://didu.zarevo.com\\@evil.com/"));
  EXPECT_FALSE(origin_of("https://a.com:99999/"));
  EXPECT_FALSE(origin_of("/relative/path"));

  EXPECT_EQ((Origin{"https", "didu.zarevo.com", 443}).to_string(), "https://didu.zarevo.com");
  EXPECT_EQ((Origin{"http", "127.0.0.1", 47810}).to_string(), "http://127.0.0.1:47810");
  EXPECT_EQ((Origin{"http", "::1", 3000}).to_string(), "http://[::1]:3000");
  EXPECT_EQ(address_of("https://a.com")->path, "/");
  EXPECT_EQ(address_of("https://a.com/p/q?x#y")->path, "/p/q");
}

TEST(AclOrigin, DefaultPorts) {
  EXPECT_EQ(default_port("http"), 80);
  EXPECT_EQ(default_port("https"), 443);
  EXPECT_EQ(default_port("ws"), 80);
  EXPECT_EQ(default_port("wss"), 443);
  EXPECT_EQ(default_port("file"), -1);
}

TEST(AclOrigin, LabelGlobs) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  for (const auto& c : std::initializer_list<Case>{
           {"capture-*", "capture-0", true},
           {"capture-*", "capture-12", true},
           {"capture-*", "capture-", true},
           {"capture-*", "capture", false},
           {"capture-*", "capturex", false},
           {"capture-*", "xcapture-0", false},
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
