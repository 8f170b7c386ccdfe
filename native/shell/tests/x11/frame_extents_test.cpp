// A window's kept frame against an X server of the test's own, where a second client plays the
// window manager: read once, then no X request until the window is configured or framed anew.

// gtest first: Xlib's Bool and None macros would break its templates.
#include <gtest/gtest.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

#include "frame_extents.h"
#include "xvfb.h"

namespace shell {
namespace {

using namespace std::chrono_literals;

class FrameExtentsTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    const auto program = testing::find_program("Xvfb");
    if (!program) return;
    xvfb_ = new testing::Xvfb(*program, "1024x768x24");
    if (xvfb_->display().empty()) return;
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    gtk_ready_ = gtk_init_check(nullptr, nullptr);
  }
  static void TearDownTestSuite() {
    if (gtk_ready_) gdk_display_close(gdk_display_get_default());
    delete xvfb_;
  }

  void SetUp() override {
    if (!xvfb_) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(gtk_ready_) << (xvfb_->display().empty() ? xvfb_->error() : "GTK does not start");
    wm_ = XOpenDisplay(xvfb_->display().c_str());
    ASSERT_TRUE(wm_);
    w_.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(w_.window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(w_.window), 300, 200);
    watch_frame(&w_);
    gtk_widget_show(w_.window);
    ASSERT_TRUE(pump_until([&] { return gtk_widget_get_mapped(w_.window) && width() == 300; }));
  }
  void TearDown() override {
    if (w_.window) gtk_widget_destroy(w_.window);
    if (wm_) XCloseDisplay(wm_);
  }

  // Runs GTK's loop until `done`, five seconds at most.
  static bool pump_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      g_main_context_iteration(nullptr, FALSE);
    }
    return true;
  }
  // The window manager's requests done, and what GTK heard of them handled.
  void settle() {
    XSync(wm_, False);
    gdk_display_sync(gdk_display_get_default());
    for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);
  }
  int width() const { return gdk_window_get_width(gtk_widget_get_window(w_.window)); }
  Window xid() const { return GDK_WINDOW_XID(gtk_widget_get_window(w_.window)); }
  unsigned long next_request() const { return XNextRequest(GDK_DISPLAY_XDISPLAY(gdk_display_get_default())); }

  static inline testing::Xvfb* xvfb_ = nullptr;
  static inline bool gtk_ready_ = false;
  Display* wm_ = nullptr;  // the window manager's connection
  NativeWindow w_;
};

TEST_F(FrameExtentsTest, ReadOnceThenKeptWithoutAskingTheServer) {
  const auto first = frame_extents(&w_);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, FrameExtents{});  // no window manager: the window is its own frame
  const auto before = next_request();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(frame_extents(&w_), first);
  EXPECT_EQ(next_request(), before);
}

TEST_F(FrameExtentsTest, AResizeFromOutsideIsReadAgain) {
  ASSERT_TRUE(frame_extents(&w_));
  XResizeWindow(wm_, xid(), 420, 260);
  settle();
  ASSERT_TRUE(pump_until([&] { return width() == 420; }));
  const auto before = next_request();
  EXPECT_EQ(frame_extents(&w_), FrameExtents{});
  EXPECT_NE(next_request(), before);  // asked again
}

TEST_F(FrameExtentsTest, AFrameAroundTheWindowIsSeenOnceTheManagerSaysSo) {
  ASSERT_EQ(frame_extents(&w_), FrameExtents{});
  // As a reparenting window manager frames a window: 5 px borders and a 25 px title bar, and
  // the frame extents property that says so.
  const Window root = DefaultRootWindow(wm_);
  const Window frame = XCreateSimpleWindow(wm_, root, 50, 60, 310, 230, 0, 0, 0);
  XMapWindow(wm_, frame);
  XReparentWindow(wm_, xid(), frame, 5, 25);
  const long extents[4] = {5, 5, 25, 5};  // left, right, top, bottom
  XChangeProperty(wm_, xid(), XInternAtom(wm_, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(extents), 4);
  settle();
  ASSERT_TRUE(pump_until([&] { return !w_.frame; }));
  EXPECT_EQ(frame_extents(&w_), (FrameExtents{5, 25, 10, 30}));
  const auto before = next_request();
  EXPECT_EQ(frame_extents(&w_), (FrameExtents{5, 25, 10, 30}));
  EXPECT_EQ(next_request(), before);

  // Moved with its frame: the offsets stay, and the move alone reads nothing.
  XMoveWindow(wm_, frame, 200, 100);
  settle();
  const auto moved = next_request();
  EXPECT_EQ(frame_extents(&w_), (FrameExtents{5, 25, 10, 30}));
  EXPECT_EQ(next_request(), moved);
  // Given back before the frame goes, which would take the window with it.
  XReparentWindow(wm_, xid(), root, 0, 0);
  XDestroyWindow(wm_, frame);
  settle();
}

TEST_F(FrameExtentsTest, NoneBeforeTheWindowHasAnXWindow) {
  NativeWindow unshown;
  unshown.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  watch_frame(&unshown);
  EXPECT_FALSE(frame_extents(&unshown));
  gtk_widget_destroy(unshown.window);
}

}  // namespace
}  // namespace shell
