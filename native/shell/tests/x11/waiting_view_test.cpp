// A window whose page waits: no web view until a load or its first show asks for the page, and
// the first-paint question answered by the page's own paint timing.

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../silent_events.h"
#include "gtk_on_xvfb.h"
#include "shell/gtk_platform.h"

namespace shell {
namespace {

// Drives a real GtkPlatform on the fixture's X server, with windows made both with and without
// load_now. The platform reports loads to a Loads sink, and finished() pumps events until the
// wanted label turns up there. Paint answers arrive through when_painted callbacks that touch a
// test's local flag or counter, read at once or after more pumping. Each test has a fresh platform
// whose data and cache share one temporary directory.
constexpr const char* kPage = "data:text/html,<p>first</p>";
constexpr const char* kOther = "data:text/html,<p>second</p>";

// Labels stay in the list until a test clears it, so a second load of the same window can't be
// told from the first without a clear in between.
struct Loads : testing::SilentEvents {
  std::vector<std::string> finished;
  void on_page_load(const std::string& label, const std::string&, LoadPhase phase) override {
    if (phase == LoadPhase::Finished) finished.push_back(label);
  }
};

WindowSpec spec(const std::string& label, const std::string& url, bool load_now) {
  WindowSpec s;
  s.config.label = label;
  s.config.title = label;
  s.config.width = 240;
  s.config.height = 160;
  s.url = url;
  s.load_now = load_now;
  return s;
}

class WaitingViewTest : public testing::GtkOnXvfb {
protected:
  void SetUp() override {
    GtkOnXvfb::SetUp();
    if (!ready()) return;
    // A writable array, since g_mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/shell-waiting-view-XXXXXX";
    ASSERT_TRUE(g_mkdtemp(pattern));
    dir_ = pattern;
    GtkPlatformOptions options;
    options.local = {"test", "localhost"};
    options.data_dir = dir_ + "/data";
    options.cache_dir = dir_ + "/cache";
    platform_ = std::make_unique<GtkPlatform>(options);
    platform_->set_events(&loads_);
  }
  // Runs even when SetUp stopped early, so platform_ may be null and dir_ empty. The loop walks
  // its own copy of the labels, which destroying windows can't disturb, and the platform goes
  // before the directory it was given.
  void TearDown() override {
    for (const auto& label : platform_ ? platform_->window_labels() : std::vector<std::string>{}) {
      platform_->destroy_window(label);
    }
    platform_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
    GtkOnXvfb::TearDown();
  }
  bool finished(const std::string& label) {
    return pump_until(
        [&] { return std::find(loads_.finished.begin(), loads_.finished.end(), label) != loads_.finished.end(); });
  }

  std::string dir_;
  Loads loads_;
  std::unique_ptr<GtkPlatform> platform_;
};

TEST_F(WaitingViewTest, AWaitingWindowGetsItsPageAtItsLoadOrItsFirstShowOnly) {
  if (!ready()) return;
  ASSERT_TRUE(platform_->create_window(spec("loaded", kPage, false)));
  ASSERT_TRUE(platform_->create_window(spec("shown", kOther, false)));
  EXPECT_EQ(platform_->url("loaded"), "");
  EXPECT_FALSE(platform_->evaluate_script("loaded", "1"));
  bool answered = false;
  platform_->when_painted("loaded", [&] { answered = true; });
  // Nothing is pumped before this check, so the callback has to run inside when_painted itself.
  EXPECT_TRUE(answered) << "a window without a page is answered at once";

  ASSERT_TRUE(platform_->show("shown"));
  // The address is expected as soon as show returns, before the load has finished.
  EXPECT_EQ(platform_->url("shown"), kOther);
  ASSERT_TRUE(finished("shown"));
  ASSERT_TRUE(platform_->load_url("loaded", kPage));
  EXPECT_EQ(platform_->url("loaded"), kPage);
  ASSERT_TRUE(finished("loaded"));
  EXPECT_TRUE(platform_->evaluate_script("loaded", "1"));
}

TEST_F(WaitingViewTest, ThePaintQuestionIsAnsweredOnceTheShownPageHasDrawn) {
  if (!ready()) return;
  ASSERT_TRUE(platform_->create_window(spec("page", kPage, true)));
  ASSERT_TRUE(platform_->show("page"));
  ASSERT_TRUE(finished("page"));
  // A counter rather than a flag, so the second answer can be told from the first.
  int answers = 0;
  platform_->when_painted("page", [&] { ++answers; });
  ASSERT_TRUE(pump_until([&] { return answers == 1; }));
  // Asked again after the paint: answered from the paint entry already there.
  platform_->when_painted("page", [&] { ++answers; });
  ASSERT_TRUE(pump_until([&] { return answers == 2; }));
}

TEST_F(WaitingViewTest, APageThatGoesBeforeItPaintsIsNeverAnswered) {
  if (!ready()) return;
  // Hidden, so it does not draw.
  ASSERT_TRUE(platform_->create_window(spec("hidden", kPage, true)));
  ASSERT_TRUE(finished("hidden"));
  bool answered = false;
  platform_->when_painted("hidden", [&] { answered = true; });
  ASSERT_TRUE(platform_->load_url("hidden", kOther));
  // Drops the entry left by the first load; with it still there, finished("hidden") below would
  // return at once, before the second page had loaded.
  loads_.finished.clear();
  ASSERT_TRUE(platform_->show("hidden"));
  ASSERT_TRUE(finished("hidden"));
  // Long enough for the new page to draw; the question was about the old one.
  const gint64 until = g_get_monotonic_time() + G_USEC_PER_SEC / 2;
  pump_until([&] { return g_get_monotonic_time() > until; });
  EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace shell
