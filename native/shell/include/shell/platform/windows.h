#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/platform/types.h"

namespace shell {

// Native windows, each holding one web view, addressed by label; every operation on a label
// that names no window returns false or nothing.
class Windows {
public:
  virtual ~Windows() = default;

  virtual bool create_window(const WindowSpec& spec) = 0;
  virtual bool destroy_window(const std::string& label) = 0;
  virtual std::vector<std::string> window_labels() const = 0;
  bool has_window(const std::string& label) const;

  virtual bool show(const std::string& label) = 0;
  virtual bool hide(const std::string& label) = 0;
  virtual bool focus(const std::string& label) = 0;
  virtual bool unminimize(const std::string& label) = 0;
  // Shows, unminimises and raises a window with the time stamp of the user's input that
  // asked for it, so the window manager's focus-stealing rules let it through.
  virtual bool present(const std::string& label, std::uint32_t time) = 0;
  virtual bool request_close(const std::string& label) = 0;
  virtual std::optional<bool> is_visible(const std::string& label) const = 0;
  virtual bool set_title(const std::string& label, const std::string& title) = 0;
  virtual std::optional<std::string> title(const std::string& label) const = 0;
  virtual bool set_skip_taskbar(const std::string& label, bool skip) = 0;
  virtual bool set_closable(const std::string& label, bool closable) = 0;
  // A window declared resizable keeps its size while not resizable; its limits come back
  // with resizing.
  virtual bool set_resizable(const std::string& label, bool resizable) = 0;
  // Title bar and frame on or off, also once the window is shown.
  virtual bool set_decorations(const std::string& label, bool decorations) = 0;
  // none: follow the system.
  virtual bool set_theme(const std::string& label, std::optional<Theme> theme) = 0;
  virtual std::optional<Theme> theme(const std::string& label) const = 0;
  virtual std::optional<double> scale_factor(const std::string& label) const = 0;
  // Outer geometry in physical pixels.
  virtual std::optional<Point> outer_position(const std::string& label) const = 0;
  virtual std::optional<Size> outer_size(const std::string& label) const = 0;
  // Logical pixels.
  virtual bool set_position(const std::string& label, Point logical) = 0;
  // The size of the window's content; a window the user cannot resize keeps it as its fixed size.
  virtual bool set_size(const std::string& label, Size logical) = 0;
  virtual bool center(const std::string& label) = 0;
  virtual bool start_dragging(const std::string& label) = 0;
  virtual std::optional<bool> is_fullscreen(const std::string& label) const = 0;
  virtual bool set_fullscreen(const std::string& label, bool fullscreen) = 0;
  // The icon windows get unless they have their own.
  virtual std::optional<Image> default_window_icon() const = 0;
};

}  // namespace shell
