#pragma once

// GTK on an X server of the suite's own, with a second client that plays the world outside the
// program (a window manager, the user's pointer).

// gtest first: Xlib's Bool and None macros would break its templates.
#include <gtest/gtest.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "xvfb.h"

namespace shell::testing {

class GtkOnXvfb : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    const auto program = find_program("Xvfb");
    if (!program) return;
    xvfb_ = new Xvfb(*program, "1024x768x24");
    if (xvfb_->display().empty()) return;
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    gtk_ready_ = gtk_init_check(nullptr, nullptr);
  }
  static void TearDownTestSuite() {
    if (gtk_ready_) gdk_display_close(gdk_display_get_default());
    gtk_ready_ = false;
    delete xvfb_;
    xvfb_ = nullptr;
  }

  // A suite's SetUp calls this first and goes on only when it leaves the test neither skipped
  // nor failed.
  void SetUp() override {
    if (!xvfb_) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(gtk_ready_) << (xvfb_->display().empty() ? xvfb_->error() : "GTK does not start");
    other_ = XOpenDisplay(xvfb_->display().c_str());
    ASSERT_TRUE(other_);
  }
  void TearDown() override {
    if (other_) XCloseDisplay(other_);
  }
  bool ready() const { return !IsSkipped() && !HasFailure(); }

  // Runs GTK's loop until `done`, five seconds at most.
  static bool pump_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      g_main_context_iteration(nullptr, FALSE);
    }
    return true;
  }
  // The other client's requests done, and what GTK heard of them handled.
  void settle() {
    XSync(other_, False);
    gdk_display_sync(gdk_display_get_default());
    for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);
  }

  static inline Xvfb* xvfb_ = nullptr;
  static inline bool gtk_ready_ = false;
  Display* other_ = nullptr;
};

}  // namespace shell::testing
