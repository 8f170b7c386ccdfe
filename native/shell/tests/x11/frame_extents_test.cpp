// A window's kept frame against an X server of the test's own, where a second client plays the
// window manager: read once, then no X request until the window is configured or framed anew.

#include <X11/Xatom.h>

#include "frame_extents.h"
#include "gtk_on_xvfb.h"

namespace shell {
namespace {

class FrameExtentsTest : public testing::GtkOnXvfb {
protected:
  void SetUp() override {
    GtkOnXvfb::SetUp();
    if (!ready()) return;
    wm_ = other_;
    w_.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(w_.window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(w_.window), 300, 200);
    watch_frame(&w_);
    gtk_widget_show(w_.window);
    ASSERT_TRUE(pump_until([&] { return gtk_widget_get_mapped(w_.window) && width() == 300; }));
  }
  void TearDown() override {
    if (w_.window) gtk_widget_destroy(w_.window);
    GtkOnXvfb::TearDown();
  }

  int width() const { return gdk_window_get_width(gtk_widget_get_window(w_.window)); }
  Window xid() const { return GDK_WINDOW_XID(gtk_widget_get_window(w_.window)); }
  unsigned long next_request() const { return XNextRequest(GDK_DISPLAY_XDISPLAY(gdk_display_get_default())); }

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
