// The theme script and the reading of a stored theme text.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "app/utils.h"

namespace zarevo {
namespace {

// Checks the theme script by running it: the generated text goes into a temporary JavaScript file,
// node executes it against an imitation of the page's root element, and the printed result is
// compared. Both script tests ask first whether the shell can find node and are skipped if it
// cannot, so a run without node says nothing about the script. The other tests call plain
// functions and need no outside program.
bool have_node() {
  return std::system("command -v node >/dev/null 2>&1") == 0;
}

// Runs each script in node against a stand-in root element that starts with the given
// classes, and answers per script what it left: "<color-theme attribute> <sorted classes>".
std::vector<std::string> run_on_roots(const std::vector<std::pair<std::string, std::string>>& scripts) {
  // The process id keeps test processes that run at the same time from overwriting each other's
  // file.
  const auto file = std::filesystem::temp_directory_path() / ("theme-script-" + std::to_string(::getpid()) + ".js");
  {
    // The stream lives in its own block so that it is closed, and its text written out, before
    // node opens the file.
    std::ofstream js(file);
    for (const auto& [script, classes] : scripts) {
      // The braces give each script its own set and attrs; without them the second const
      // declaration would be a syntax error. Starting from ['a'], the dark script prints "dark
      // a,dark"; an empty set leaves a space at the end, as in "light ".
      js << "{\n"
         << "  const set = new Set(" << classes << "), attrs = {};\n"
         << "  globalThis.document = { documentElement: {\n"
         << "    setAttribute: (k, v) => { attrs[k] = v; },\n"
         << "    classList: { add: (c) => set.add(c), remove: (c) => set.delete(c) } } };\n"
         << "  " << script << "\n"
         << "  console.log(attrs['color-theme'] + ' ' + [...set].sort().join(','));\n"
         << "}\n";
    }
  }
  std::string out;
  // If node cannot be started or fails early, fewer lines come back, and the caller notices by
  // their count.
  if (FILE* pipe = popen(("node " + file.string()).c_str(), "r")) {
    char buffer[256];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
  }
  std::filesystem::remove(file);
  std::vector<std::string> lines;
  // Takes the text up to each newline: in "dark a,dark\nlight a\n" the first is at 11, so the next
  // line starts at 12. A last piece without a newline is dropped.
  for (std::size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(out.substr(start, end - start));
  }
  return lines;
}

TEST(ColorThemeScript, SetsTheAttributeAndTheDarkClassOnlyForDarkExactly) {
  if (!have_node()) GTEST_SKIP() << "node is not installed";
  struct Case {
    const char* theme;
    const char* classes_before;
    const char* after;
  };
  // Whatever is not exactly "dark" gives the light attribute and removes a dark class already
  // there, as the "Dark" and "system" rows show.
  const Case cases[] = {
      {"dark", "['a']", "dark a,dark"}, {"dark", "['dark']", "dark dark"}, {"light", "['a','dark']", "light a"},
      {"Dark", "['dark']", "light "},   {"system", "['dark']", "light "},  {"", "[]", "light "},
  };
  std::vector<std::pair<std::string, std::string>> scripts;
  for (const auto& c : cases) scripts.emplace_back(color_theme_script(c.theme), c.classes_before);
  const auto results = run_on_roots(scripts);
  // Stops the test here, because the loop below runs over the results and would pass unnoticed
  // over scripts that printed nothing.
  ASSERT_EQ(results.size(), std::size(cases));
  for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], cases[i].after) << cases[i].theme;
}

TEST(ColorThemeScript, LeavesAViewWithoutADocumentAlone) {
  if (!have_node()) GTEST_SKIP() << "node is not installed";
  const auto file = std::filesystem::temp_directory_path() / ("theme-empty-" + std::to_string(::getpid()) + ".js");
  // With a null root element an unguarded script would throw, and node ends with a non-zero status
  // on an uncaught exception.
  std::ofstream(file) << "globalThis.document = { documentElement: null };\n" << color_theme_script("dark") << "\n";
  EXPECT_EQ(std::system(("node " + file.string() + " 2>/dev/null").c_str()), 0);
  std::filesystem::remove(file);
}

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
    EXPECT_EQ(url.find('/', url.find("//") + 2), std::string::npos) << url;
  }
}

TEST(PercentEncode, KeepsOnlyTheUnreservedCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {" ", "%20"},
      {"a&b", "a%26b"},
      {"/?#[]@!$'()*+,;=%", "%2F%3F%23%5B%5D%40%21%24%27%28%29%2A%2B%2C%3B%3D%25"},
      {"\u00e9", "%C3%A9"},
      {"\xea\xb0\x80", "%EA%B0%80"},
      {"https://didu.zarevo.com", "https%3A%2F%2Fdidu.zarevo.com"},
  };
  for (const auto& [text, encoded] : cases) EXPECT_EQ(percent_encode(text), encoded) << text;
}

}  // namespace
}  // namespace zarevo
