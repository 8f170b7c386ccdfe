#include "screen_capture/capture_windows.h"

#include <mutex>

#include "report/report.h"

namespace zarevo {

namespace {

std::mutex visible_mutex;
bool visible_flag = false;

}  // namespace

void close_capture_windows(shell::App& app) {
  auto& platform = app.platform();
  for (const auto& label : platform.window_labels()) {
    if (!label.starts_with("capture-")) continue;
    // A capture overlay left on screen would cover the monitor with nothing behind it.
    if (!platform.destroy_window(label)) fatal("close_capture_windows: destroy of " + label + " failed");
  }
}

bool main_visible_before_capture() {
  const std::lock_guard lock(visible_mutex);
  return visible_flag;
}

void set_main_visible_before_capture(bool visible) {
  const std::lock_guard lock(visible_mutex);
  visible_flag = visible;
}

}  // namespace zarevo
