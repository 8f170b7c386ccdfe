// The compiled-in configuration: the fifteen declared windows, field by field against one
// table, the tray and the plugin settings.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/app_config.h"
#include "app/build_settings.h"

namespace zarevo {
namespace {

using shell::Json;
using shell::TitleBarStyle;

// The rows of kDeclared fill this by position, so the order of the fields is the order of the
// columns. Swapping two of the bool fields would still compile and silently change what each row
// means. Fields with defaults come last, so that most rows can stop after the shadow column.
struct Expected {
  const char* label;
  const char* url;
  double width, height;
  bool center, resizable, closable, visible, decorations, transparent, always_on_top, skip_taskbar, shadow;
  // An empty optional means that no limit is declared, which is not the same as a limit of 0. Rows
  // that only need a parent or a title bar style must still write four empty braces to get past
  // these.
  std::optional<double> min_width = {}, min_height = {}, max_width = {}, max_height = {};
  std::optional<std::string> parent = {};
  TitleBarStyle title_bar = TitleBarStyle::Visible;
};

constexpr bool Y = true, N = false;
constexpr auto kOverlay = TitleBarStyle::Overlay;

// clang-format off
const std::vector<Expected> kDeclared = {
  // label                          url                              w    h    ctr res clo vis dec trn top skp shd
  {"welcome",                      "/welcome",                      790, 407, Y,  N,  Y,  Y,  Y,  N,  N,  Y,  Y},
  {"info",                         "/info",                         320, 400, N,  N,  Y,  N,  Y,  N,  N,  Y,  Y},
  {"setting",                      "/setting",                      600, 600, N,  N,  Y,  N,  Y,  N,  N,  Y,  Y},
  {"history",                      "/update-history",               600, 600, N,  N,  Y,  N,  Y,  N,  Y,  Y,  Y},
  {"exit",                         "/exit",                         320, 400, Y,  N,  Y,  N,  Y,  N,  Y,  Y,  Y},
  {"auto-start-alert",             "/auto-start-alert",             320, 400, Y,  N,  Y,  N,  Y,  N,  Y,  Y,  Y},
  {"global-shortcut-auth",         "/shortcut-auth",                320, 400, Y,  N,  N,  N,  Y,  N,  N,  N,  Y},
  {"account",                      "/account",                      280, 356, N,  N,  Y,  N,  Y,  N,  Y,  Y,  Y},
  {"website-language",             "/website-language",             240, 316, N,  N,  Y,  N,  Y,  N,  N,  Y,  Y},
  {"error",                        "/error",                        400, 190, N,  N,  Y,  N,  Y,  N,  Y,  Y,  Y},
  {"screen-capture-auth",          "/capture-auth",                 600, 507, Y,  N,  N,  N,  Y,  Y,  N,  N,  Y},
  {"microphone-auth",              "/microphone-auth",              600, 507, Y,  N,  N,  N,  Y,  Y,  N,  N,  Y},
  {"realtime-translator",          "/realtime-translator",          560, 208, Y,  Y,  N,  N,  N,  Y,  Y,  Y,  N,
   560, 245, 1200, 768},
  {"realtime-translator-language", "/realtime-translator-language", 240, 316, N,  N,  Y,  N,  Y,  N,  Y,  Y,  Y,
   {}, {}, {}, {}, "realtime-translator", kOverlay},
  {"realtime-translator-settings", "/realtime-translator-settings", 240, 260, N,  N,  Y,  N,  Y,  N,  Y,  Y,  Y,
   {}, {}, {}, {}, "realtime-translator", kOverlay},
};
// clang-format on

TEST(DeclaredWindows, EveryWindowAsDeclared) {
  const shell::AppConfig config = generated_context();
  // Has to be an ASSERT: the loop below indexes config.windows by the table's size, and a shorter
  // list would be read past its end.
  ASSERT_EQ(config.windows.size(), kDeclared.size());
  // Windows are paired by index, not looked up by label, so their order is checked too. A window
  // inserted in the middle makes each later row fail; its row belongs at the same place in the
  // table.
  for (std::size_t i = 0; i < kDeclared.size(); ++i) {
    const Expected& e = kDeclared[i];
    const shell::WindowConfig& w = config.windows[i];
    // Adds the label to each failure in this pass; otherwise a message such as a wrong width would
    // not say which window it belongs to.
    SCOPED_TRACE(e.label);
    EXPECT_EQ(w.label, e.label);
    EXPECT_EQ(w.url, e.url);
    EXPECT_EQ(w.width, e.width);
    EXPECT_EQ(w.height, e.height);
    // Both sides are optionals, and an empty one equals only another empty one. A limit that
    // appears on a window declared without one therefore fails, whatever its value.
    EXPECT_EQ(w.min_width, e.min_width);
    EXPECT_EQ(w.min_height, e.min_height);
    EXPECT_EQ(w.max_width, e.max_width);
    EXPECT_EQ(w.max_height, e.max_height);
    EXPECT_EQ(w.center, e.center);
    EXPECT_EQ(w.resizable, e.resizable);
    EXPECT_EQ(w.closable, e.closable);
    EXPECT_EQ(w.visible, e.visible);
    EXPECT_EQ(w.decorations, e.decorations);
    EXPECT_EQ(w.transparent, e.transparent);
    EXPECT_EQ(w.always_on_top, e.always_on_top);
    EXPECT_EQ(w.skip_taskbar, e.skip_taskbar);
    EXPECT_EQ(w.shadow, e.shadow);
    // Set for the language and settings windows only; both name "realtime-translator", which is
    // itself a declared window.
    EXPECT_EQ(w.parent, e.parent);
    EXPECT_EQ(w.title_bar_style, e.title_bar);
    // The same on all fifteen.
    EXPECT_EQ(w.title, "");
    // Values shared by all windows are checked here rather than given a column. A window that
    // departs from them needs a new field in Expected.
    EXPECT_FALSE(w.maximizable);
    EXPECT_FALSE(w.minimizable);
    EXPECT_TRUE(w.focus);
    EXPECT_EQ(w.user_agent, "");
    EXPECT_TRUE(w.init_scripts.empty());
  }
}

TEST(DeclaredWindows, ProductTrayAndLocalOrigin) {
  const shell::AppConfig config = generated_context();
  EXPECT_EQ(config.product_name, "Zarevo Didu");
  EXPECT_EQ(config.version, kVersion);
  EXPECT_EQ(config.identifier, "com.zarevo-plus");
  EXPECT_EQ(config.local.origin(), "didu://localhost");
  // The expectation follows the build: a development build carries its address, while any other
  // must leave the field empty rather than keep an unused one.
  EXPECT_EQ(config.dev_url, build::kDevBuild ? build::kDevUrl : "");
  // Stops the test when there is no tray, because the lines below dereference it.
  ASSERT_TRUE(config.tray);
  EXPECT_EQ(config.tray->id, "tray");
  EXPECT_EQ(config.tray->icon, "") << "the program gives the icon its pixels";
  EXPECT_EQ(config.tray->title, "Zarevo Didu");
  EXPECT_TRUE(config.tray->visible);
}

TEST(DeclaredWindows, PluginSettingsOfDeepLinksAndTheUpdater) {
  // The update origin and the public key come from the build constants, so the test holds for
  // differently configured builds. The words in double braces are plain text that has to reach the
  // plugin settings unexpanded.
  const Json expected = {
      {"deep-link", {{"desktop", {{"schemes", {"zarevo-plus"}}}}, {"mobile", Json::array()}}},
      {"updater",
       {{"active", true},
        {"endpoints", {std::string(build::kUpdateOrigin) + "/update/{{target}}/{{arch}}/{{current_version}}"}},
        {"pubkey", build::kUpdaterPubkey},
        {"windows", {{"installMode", "quiet"}}}}},
  };
  // Compares the whole value, so an extra plugin or key fails just as a missing one does.
  EXPECT_EQ(generated_context().plugin_settings, expected);
}

}  // namespace
}  // namespace zarevo
