#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/platform/types.h"

namespace shell {

// What the desktop offers around the windows: other programs, the colour scheme.
class Desktop {
public:
  virtual ~Desktop() = default;

  // Hands `uri` to the desktop's default handler for it and does not wait for the handler;
  // `done` hears on the event-loop thread why that failed, or none once it was launched.
  // Callers decide which addresses may go out: this opens whatever it is given.
  virtual void open_uri(const std::string& uri, std::function<void(std::optional<std::string> error)> done) = 0;
  // Starts a program without a shell and without waiting for it; argv[0] is looked up in PATH
  // unless it has a slash. Answers why it could not start, or none.
  virtual std::optional<std::string> spawn(const std::vector<std::string>& argv) = 0;
  // Theme of the application's own native widgets (dialogs, menus); none: the system's.
  virtual void set_app_theme(std::optional<Theme> theme) = 0;
  // The desktop's colour scheme, whatever the application asked for itself.
  virtual Theme system_theme() const = 0;
};

}  // namespace shell
