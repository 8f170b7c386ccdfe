#pragma once

#include <functional>
#include <string>

namespace shell {

// The web view of a window, addressed by the window's label.
class WebViews {
public:
  virtual ~WebViews() = default;

  virtual bool load_url(const std::string& label, const std::string& url) = 0;
  // Empty when the window is missing or has loaded nothing.
  virtual std::string url(const std::string& label) const = 0;
  // Runs a script in the top frame of the window's web view.
  virtual bool evaluate_script(const std::string& label, const std::string& script) = 0;
  // Calls `done` on the event loop once the window's page has drawn its first frame with
  // content (soon when it already has), at once when the window has no page, and never when
  // the page goes first (another load, the window destroyed).
  virtual void when_painted(const std::string& label, std::function<void()> done) = 0;
};

}  // namespace shell
