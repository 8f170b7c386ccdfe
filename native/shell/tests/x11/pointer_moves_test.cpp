// The pointer's moves anywhere on the screen, from XInput's raw events, against an X server of
// the test's own on which a second client plays the user's mouse (XTest) or a program that
// warps the pointer.

// gtest (through the fixture) before any X header.
#include "gtk_on_xvfb.h"

#include <X11/extensions/XTest.h>

#include <string>
#include <vector>

#include "pointer_moves.h"

namespace shell {
namespace {

using Heard = std::vector<std::string>;

class PointerMovesTest : public testing::GtkOnXvfb {
protected:
  // As the mouse moves it: a device event, which reaches raw-event listeners.
  void mouse_to(int x, int y) {
    XTestFakeMotionEvent(other_, -1, x, y, 0);
    XSync(other_, False);
  }
  void click() {
    XTestFakeButtonEvent(other_, 1, True, 0);
    XTestFakeButtonEvent(other_, 1, False, 0);
    XSync(other_, False);
  }
  // What arrived of `act`: waited for until `expected` words came (five seconds at most), and
  // a little longer for any beyond them. The answer comes on a connection of its own.
  Heard heard_after(const std::function<void()>& act, std::size_t expected) {
    heard_.clear();
    act();
    pump_until([&] { return heard_.size() >= expected; });
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    pump_until([&] { return std::chrono::steady_clock::now() > until; });
    return heard_;
  }

  Heard heard_;
  PointerMoves moves_{[this](const std::string& label) { heard_.push_back(label); }};
};

TEST_F(PointerMovesTest, EachWatchHearsTheNextMoveOnce) {
  if (!ready()) return;
  ASSERT_TRUE(moves_.watch("a"));
  ASSERT_TRUE(moves_.watch("b"));
  ASSERT_TRUE(moves_.watch("a"));  // again: still one watch
  EXPECT_EQ(heard_after([&] { mouse_to(300, 300); }, 2), (Heard{"a", "b"}));
  // Heard: the watches are over, and further moves say nothing.
  EXPECT_EQ(heard_after([&] { mouse_to(310, 320); }, 0), Heard{});
  // A watch stopped before the move hears nothing of it; the others do.
  ASSERT_TRUE(moves_.watch("a"));
  ASSERT_TRUE(moves_.watch("b"));
  moves_.stop("b");
  EXPECT_EQ(heard_after([&] { mouse_to(20, 20); }, 1), Heard{"a"});
}

TEST_F(PointerMovesTest, AButtonCountsAndAWarpDoesNot) {
  if (!ready()) return;
  ASSERT_TRUE(moves_.watch("a"));
  // A program putting the pointer elsewhere is no move of the user's; its crossing notices
  // tell the windows it reaches.
  EXPECT_EQ(heard_after(
                [&] {
                  XWarpPointer(other_, 0, DefaultRootWindow(other_), 0, 0, 0, 0, 500, 400);
                  XSync(other_, False);
                },
                0),
            Heard{});
  EXPECT_EQ(heard_after([&] { click(); }, 1), Heard{"a"});
}

TEST_F(PointerMovesTest, NoWatchNoWord) {
  if (!ready()) return;
  ASSERT_TRUE(moves_.watch("a"));
  moves_.stop("a");
  EXPECT_EQ(heard_after([&] { mouse_to(100, 100); }, 0), Heard{});
  // Watching again after all had stopped selects the events anew.
  ASSERT_TRUE(moves_.watch("a"));
  EXPECT_EQ(heard_after([&] { mouse_to(120, 100); }, 1), Heard{"a"});
}

}  // namespace
}  // namespace shell
