// Where a window's page scripts run: the patterns the web view is given and how it matches a
// document's address (scheme and host without case, no port, the path as a glob).

#include "shell/page_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell {
namespace {

TEST(PageScriptTest, PatternsTheWebViewCanMatch) {
  const std::pair<const char*, bool> cases[] = {
      {"https://a.example/*", true},
      {"https://*.a.example/*", true},
      {"didu://localhost/blank.html", true},
      // A port is never compared: a pattern naming one would match nothing.
      {"http://127.0.0.1:8080/*", false},
      {"https://a.example", false},  // no path
      {"https://*/*", false},        // any host is never what a window means
      {"https://a.*.example/*", false},
      {"https://user@a.example/*", false},
      {"a.example/*", false},
      {"1x://a.example/*", false},
      {"https:///*", false},
  };
  for (const auto& [pattern, valid] : cases) {
    SCOPED_TRACE(pattern);
    EXPECT_EQ(valid_page_script_pattern(pattern), valid);
  }
}

TEST(PageScriptTest, DocumentsAreMatchedByTheirAddress) {
  const std::vector<std::string> only_on = {"http://site.test/*", "https://*.site.test/*",
                                            "didu://localhost/blank.html"};
  const std::pair<const char*, bool> cases[] = {
      {"http://site.test/", true},
      {"http://site.test:8123/docs?x=1#y", true},  // the web view compares no port
      {"HTTP://SITE.TEST/docs", true},
      {"https://site.test/", true},
      {"https://a.b.site.test/x", true},
      {"http://a.site.test/", false},
      {"https://site.test.evil.example/", false},
      {"https://evilsite.test/", false},
      {"http://evil.example/?http://site.test/", false},
      {"http://site.test@evil.example/", false},
      {"didu://localhost/blank.html", true},
      {"didu://localhost/blank.html?x", true},
      {"didu://LOCALHOST/blank.html", true},
      {"didu://localhost/blank.htmlx", false},
      {"didu://localhost/welcome", false},
      {"didu://%6cocalhost/blank.html", false},  // the web view decodes no host of its own scheme
      {"about:blank", false},
      {"", false},
  };
  for (const auto& [url, runs] : cases) {
    SCOPED_TRACE(url);
    EXPECT_EQ(page_script_runs_on(only_on, url), runs);
  }
  EXPECT_TRUE(page_script_runs_on({}, "about:blank"));
}

TEST(PageScriptTest, APatternForOneAddress) {
  EXPECT_EQ(page_script_pattern("didu://localhost/blank.html"), "didu://localhost/blank.html");
  EXPECT_EQ(page_script_pattern("http://localhost:5173/blank.html?x"), "http://localhost/blank.html");
  EXPECT_EQ(page_script_pattern("https://Site.Test:8443/a", "/*"), "https://site.test/*");
  EXPECT_EQ(page_script_pattern("https://site.test/*"), std::nullopt);
  EXPECT_EQ(page_script_pattern("about:blank"), std::nullopt);
}

}  // namespace
}  // namespace shell
