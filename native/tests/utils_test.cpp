// The theme script and the reading of a stored theme text.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include "utils.h"

namespace zarevo {
namespace {

// Runs the script in node against a stand-in root element and answers what it left:
// "<color-theme attribute> <class list>"; none when node is not there.
std::optional<std::string> run_on_root(const std::string& script, const std::string& classes) {
  // Asked first, so that a missing node gives no result and the caller can skip, while a script
  // that fails gives a text that does not match.
  if (std::system("command -v node >/dev/null 2>&1") != 0) return std::nullopt;
  // The process id keeps test processes that run at the same time from writing to one file.
  const auto file = std::filesystem::temp_directory_path() / ("theme-script-" + std::to_string(::getpid()) + ".js");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before node reads it. The classes are kept in a Set, as a real class list holds no duplicates,
  // and are sorted at the end so that their order does not matter.
  std::ofstream(file) << "const set = new Set(" << classes << ");\n"
                      << "const attrs = {};\n"
                      << "globalThis.document = { documentElement: {\n"
                      << "  setAttribute: (k, v) => { attrs[k] = v; },\n"
                      << "  classList: { add: (c) => set.add(c), remove: (c) => set.delete(c) } } };\n"
                      << script << "\n"
                      << "process.stdout.write(attrs['color-theme'] + ' ' + [...set].sort().join(','));\n";
  std::string out;
  if (FILE* pipe = popen(("node " + file.string()).c_str(), "r")) {
    char buffer[256];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
  }
  std::filesystem::remove(file);
  return out;
}

// Anything but exactly "dark" gives the light attribute and takes the dark class away, so "Dark"
// and "system" both end as light. Other classes stay, and adding dark twice leaves one. An
// expected text that ends in a space means an empty class list.
TEST(ColorThemeScript, SetsTheAttributeAndTheDarkClassOnlyForDarkExactly) {
  struct Case {
    const char* theme;
    const char* classes_before;
    const char* after;
  };
  const Case cases[] = {
      {"dark", "['a']", "dark a,dark"}, {"dark", "['dark']", "dark dark"}, {"light", "['a','dark']", "light a"},
      {"Dark", "['dark']", "light "},   {"system", "['dark']", "light "},  {"", "[]", "light "},
  };
  for (const auto& c : cases) {
    const auto result = run_on_root(color_theme_script(c.theme), c.classes_before);
    if (!result) GTEST_SKIP() << "node is not installed";
    EXPECT_EQ(*result, c.after) << c.theme;
  }
}

// Node exits with a non-zero status on an uncaught exception, so status 0 shows that the script
// did not touch the missing root element.
TEST(ColorThemeScript, LeavesAViewWithoutADocumentAlone) {
  if (std::system("command -v node >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
  const auto file = std::filesystem::temp_directory_path() / ("theme-empty-" + std::to_string(::getpid()) + ".js");
  std::ofstream(file) << "globalThis.document = { documentElement: null };\n" << color_theme_script("dark") << "\n";
  EXPECT_EQ(std::system(("node " + file.string() + " 2>/dev/null").c_str()), 0);
  std::filesystem::remove(file);
}

// Other texts give no theme at all, unlike the script, which treats them as light. Case and
// surrounding spaces count, so "dark " is not dark.
TEST(ThemeFromText, OnlyExactLightAndDarkFixATheme) {
  EXPECT_EQ(theme_from_text("light"), shell::Theme::Light);
  EXPECT_EQ(theme_from_text("dark"), shell::Theme::Dark);
  for (const char* text : {"system", "", "Dark", "LIGHT", " dark", "dark "}) {
    EXPECT_EQ(theme_from_text(text), std::nullopt) << '"' << text << '"';
  }
}

TEST(ServerUrls, AreOriginsThatPathsAppendTo) {
  for (const std::string& url : {web_server_url(), update_server_url()}) {
    EXPECT_TRUE(url.starts_with("https://") || url.starts_with("http://")) << url;
    EXPECT_FALSE(url.ends_with("/")) << url;
    // The search starts just behind the "//", at index 8 for https, so any slash it finds would
    // begin a path. Callers add paths that start with a slash themselves.
    EXPECT_EQ(url.find('/', url.find("//") + 2), std::string::npos) << url;
  }
}

}  // namespace
}  // namespace zarevo
