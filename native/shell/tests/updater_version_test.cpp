// Version order and the endpoint's placeholders, which decide what the update check asks
// and whether an answer is an update.

#include <gtest/gtest.h>

#include <compare>

#include "shell/plugins/updater.h"

namespace shell::updater {
namespace {

struct OrderCase {
  const char* a;
  const char* b;
  int order;  // sign of a compared with b
};

int sign(std::strong_ordering o) {
  return std::is_lt(o) ? -1 : std::is_gt(o) ? 1 : 0;
}

TEST(UpdaterVersion, SemanticVersionOrder) {
  const OrderCase cases[] = {
      {"1.10.0", "1.9.0", 1},  // numbers, not text
      {"1.10.0", "1.10.0", 0},
      {"1.10.1", "1.10.0", 1},
      {"2.0.0", "1.99.99", 1},
      {"1.10.0", "1.11.0", -1},
      {"v1.11.0", "1.10.0", 1},
      {"1.10.0-beta.1", "1.10.0", -1},  // a pre-release comes before its release
      {"1.11.0-beta.1", "1.10.0", 1},
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},  // numeric before alphanumeric
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},
      {"1.0.0-rc.1", "1.0.0-beta.11", 1},
      {"1.10.0+build.7", "1.10.0", 0},  // build metadata does not count
      {"18446744073709551615.0.0", "18446744073709551614.0.0", 1},
  };
  for (const auto& c : cases) {
    const auto got = compare_versions(c.a, c.b);
    ASSERT_TRUE(got) << c.a << " vs " << c.b;
    EXPECT_EQ(sign(*got), c.order) << c.a << " vs " << c.b;
  }
}

TEST(UpdaterVersion, TextsThatAreNotVersions) {
  const char* bad[] = {"",        "1.10",      "1.10.0.1", "01.10.0", "1.10.x",     "1.10.0-",
                       "1.10.0+", "1.10.0-01", "1..0",     " 1.10.0", "1.10.0-a_b", "18446744073709551616.0.0"};
  for (const char* text : bad) {
    EXPECT_FALSE(Version::parse(text)) << text;
    EXPECT_FALSE(compare_versions(text, "1.10.0")) << text;
  }
}

struct EndpointCase {
  const char* endpoint;
  const char* target;
  const char* arch;
  const char* version;
  const char* filled;
};

TEST(UpdaterVersion, EndpointPlaceholders) {
  const EndpointCase cases[] = {
      {"https://update.example.test/update/{{target}}/{{arch}}/{{current_version}}", "linux", "x86_64", "1.10.0",
       "https://update.example.test/update/linux/x86_64/1.10.0"},
      {"https://u.example/{{arch}}?t={{target}}&t2={{target}}", "linux", "aarch64", "1.0.0",
       "https://u.example/aarch64?t=linux&t2=linux"},
      // Values cannot add path segments or queries of their own.
      {"https://u.example/{{current_version}}", "linux", "x86_64", "1.0.0+a/b?c",
       "https://u.example/1.0.0%2Ba%2Fb%3Fc"},
      {"https://u.example/fixed", "linux", "x86_64", "1.0.0", "https://u.example/fixed"},
      {"https://u.example/{{target}}{{target}}", "{{target}}", "x", "1",
       "https://u.example/%7B%7Btarget%7D%7D%7B%7Btarget%7D%7D"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fill_endpoint(c.endpoint, c.target, c.arch, c.version), c.filled) << c.endpoint;
  }
}

}  // namespace
}  // namespace shell::updater
