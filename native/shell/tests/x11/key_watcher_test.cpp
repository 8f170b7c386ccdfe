// The key watcher against an X server of the test's own, whose keys XTest presses: the keys
// it watches are known by the physical key, whatever layout comes first in the keyboard map,
// and again after the map changes while it watches.

// gtest first: Xlib's Bool and None macros would break its templates.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "key_watcher.h"
#include "xvfb.h"

namespace shell {
namespace {

using namespace std::chrono_literals;

constexpr int kControl = 0, kC = 1;

// What the watcher's thread heard.
class Heard {
public:
  GlobalKeyHandler handler() {
    return [this](const GlobalKey& key) {
      const std::lock_guard lock(mutex_);
      keys_.push_back(key);
      changed_.notify_all();
    };
  }
  // Waits until a key of that index and kind came; false after `limit`.
  bool wait_for(int key, bool released, std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
      for (const auto& k : keys_)
        if (k.key == key && k.released == released) return true;
      return false;
    });
  }
  std::vector<std::pair<int, bool>> keys() {
    const std::lock_guard lock(mutex_);
    std::vector<std::pair<int, bool>> out;
    for (const auto& k : keys_) out.emplace_back(k.key, k.released);
    return out;
  }
  void clear() {
    const std::lock_guard lock(mutex_);
    keys_.clear();
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<GlobalKey> keys_;
};

class KeyWatcherTest : public ::testing::Test {
protected:
  // Starts the server; a test returns at once when that fails (skipped or failed).
  bool start() {
    const auto program = testing::find_program("Xvfb");
    setxkbmap_ = testing::find_program("setxkbmap").value_or("");
    if (!program || setxkbmap_.empty()) {
      skipped_ = true;
      return false;
    }
    xvfb_ = std::make_unique<testing::Xvfb>(*program, "640x480x24");
    if (xvfb_->display().empty()) {
      ADD_FAILURE() << xvfb_->error();
      return false;
    }
    display_ = XOpenDisplay(xvfb_->display().c_str());
    if (!display_) ADD_FAILURE() << "cannot connect to " << xvfb_->display();
    return display_ != nullptr;
  }

  void TearDown() override {
    watcher_.reset();
    if (display_) XCloseDisplay(display_);
  }

  // setxkbmap -layout `layouts` on the test's server; the first layout is group 1.
  void set_layouts(const std::string& layouts) {
    std::vector<std::string> args = {setxkbmap_, "-display", xvfb_->display(), "-layout", layouts};
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, setxkbmap_.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "setxkbmap " << layouts;
  }

  void watch() {
    std::string error;
    watcher_ = KeyWatcher::start(xvfb_->display(), {"Control_L", "c"}, heard_.handler(), error);
    ASSERT_TRUE(watcher_) << error;
  }

  // The physical key that carries `sym` somewhere in the map, pressed or released.
  void key(KeySym sym, bool press) {
    const KeyCode code = XKeysymToKeycode(display_, sym);
    ASSERT_NE(code, 0) << XKeysymToString(sym);
    XTestFakeKeyEvent(display_, code, press ? True : False, CurrentTime);
    XSync(display_, False);
  }

  bool skipped_ = false;
  std::string setxkbmap_;
  std::unique_ptr<testing::Xvfb> xvfb_;
  Display* display_ = nullptr;
  Heard heard_;
  std::unique_ptr<KeyWatcher> watcher_;
};

#define START_XVFB()                                                      \
  do {                                                                    \
    if (!start()) {                                                       \
      if (skipped_) GTEST_SKIP() << "Xvfb or setxkbmap is not installed"; \
      return;                                                             \
    }                                                                     \
  } while (0)

TEST_F(KeyWatcherTest, KnowsTheKeysWhicheverLayoutComesFirst) {
  START_XVFB();
  for (const char* layouts : {"us", "ru,us", "us,ru", "gr,us", "ua,us"}) {
    SCOPED_TRACE(layouts);
    set_layouts(layouts);
    watch();
    key(XK_Control_L, true);
    key(XK_c, true);
    key(XK_c, false);
    key(XK_Control_L, false);
    key(XK_a, true);
    key(XK_a, false);
    ASSERT_TRUE(heard_.wait_for(-1, true)) << "the watcher heard no A";
    EXPECT_EQ(heard_.keys(),
              (std::vector<std::pair<int, bool>>{
                  {kControl, false}, {kC, false}, {kC, true}, {kControl, true}, {-1, false}, {-1, true}}));
    watcher_.reset();
    heard_.clear();
  }
}

TEST_F(KeyWatcherTest, FollowsTheMapWhenItChanges) {
  START_XVFB();
  // Russian alone: no key carries c, so nothing counts as C until the map changes.
  set_layouts("ru");
  watch();
  set_layouts("ru,us");
  // The new map reaches the watcher on its own connection, a moment later.
  const auto until = std::chrono::steady_clock::now() + 5s;
  bool known = false;
  while (!known && std::chrono::steady_clock::now() < until) {
    key(XK_c, true);
    key(XK_c, false);
    known = heard_.wait_for(kC, true, 100ms);
  }
  EXPECT_TRUE(known) << "C is not known once the map has a Latin layout after the Russian one";
}

}  // namespace
}  // namespace shell
