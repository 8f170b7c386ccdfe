// Whether the pointer is over a window, from the window's own crossing notices, against an X
// server of the test's own whose pointer a second client moves.

#include <string>
#include <vector>

#include "../silent_events.h"
#include "backend.h"
#include "gtk_on_xvfb.h"
#include "pointer_crossing.h"

namespace shell {
namespace {

struct Crossings : testing::SilentEvents {
  std::vector<std::string> heard;
  void on_pointer_crossed(const std::string& label, bool over) override {
    heard.push_back(label + (over ? " over" : " left"));
  }
};

class PointerCrossingTest : public testing::GtkOnXvfb {
protected:
  void SetUp() override {
    GtkOnXvfb::SetUp();
    if (!ready()) return;
    warp(900, 700);  // away from where the window comes
    backend_.events = &events_;
    w_.label = "sub";
    w_.impl = &backend_;
    // As a view fills a window: a child with a window of its own, here inside a 20 px border
    // that belongs to the window itself.
    w_.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(w_.window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(w_.window), 300, 200);
    gtk_window_move(GTK_WINDOW(w_.window), 100, 100);
    gtk_container_set_border_width(GTK_CONTAINER(w_.window), 20);
    GtkWidget* child = gtk_event_box_new();
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(child), TRUE);
    gtk_container_add(GTK_CONTAINER(w_.window), child);
    gtk_widget_show(child);
    watch_pointer_crossing(&w_);
    gtk_widget_show(w_.window);
    ASSERT_TRUE(pump_until([&] { return gtk_widget_get_mapped(w_.window); }));
    settle();
  }
  void TearDown() override {
    if (w_.window) gtk_widget_destroy(w_.window);
    GtkOnXvfb::TearDown();
  }

  void warp(int x, int y) {
    XWarpPointer(other_, 0, DefaultRootWindow(other_), 0, 0, 0, 0, x, y);
    XSync(other_, False);
  }
  // The pointer to (x, y) on the screen, and the notices that came of it.
  std::vector<std::string> move_to(int x, int y) {
    events_.heard.clear();
    warp(x, y);
    settle();
    return events_.heard;
  }

  using Lines = std::vector<std::string>;
  Crossings events_;
  GtkBackend backend_;
  NativeWindow w_;
};

TEST_F(PointerCrossingTest, OverFromTheEnterToTheLeaveWhereverInsideThePointerGoes) {
  EXPECT_FALSE(w_.pointer_over);
  struct Step {
    int x, y;
    Lines heard;
    bool over;
  };
  const Step steps[] = {
      {250, 200, {"sub over"}, true},   // straight onto the child
      {105, 105, {}, true},             // into the window's own border: still over it
      {250, 250, {}, true},             // back onto the child
      {50, 50, {"sub left"}, false},    // out from the child
      {110, 110, {"sub over"}, true},   // onto the border from outside
      {500, 100, {"sub left"}, false},  // out from the border
  };
  for (const auto& s : steps) {
    EXPECT_EQ(move_to(s.x, s.y), s.heard) << s.x << "," << s.y;
    EXPECT_EQ(w_.pointer_over, s.over) << s.x << "," << s.y;
  }
}

TEST_F(PointerCrossingTest, AHiddenWindowHasNoPointerOverIt) {
  ASSERT_EQ(move_to(250, 200), Lines{"sub over"});
  events_.heard.clear();
  gtk_widget_hide(w_.window);
  settle();
  EXPECT_FALSE(w_.pointer_over);
  EXPECT_EQ(events_.heard, Lines{"sub left"});
  // Shown again under the pointer: over it once more.
  events_.heard.clear();
  gtk_widget_show(w_.window);
  ASSERT_TRUE(pump_until([&] { return w_.pointer_over; }));
  EXPECT_EQ(events_.heard, Lines{"sub over"});
}

}  // namespace
}  // namespace shell
