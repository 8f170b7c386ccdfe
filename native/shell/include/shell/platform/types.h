#pragma once

// Values that travel between the shell core and a backend, whatever the facet.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shell/config.h"
#include "shell/invoke.h"

namespace shell {

enum class Theme { Light, Dark };

struct Point {
  double x = 0, y = 0;
};
struct Size {
  double width = 0, height = 0;
};

// Straight (not premultiplied) RGBA, rows top to bottom.
struct Image {
  int width = 0, height = 0;
  Bytes rgba;
};

// A script the web view runs at the start of the documents of its top frame, those whose
// address one of `only_on` matches, or all when it names none.
struct UserScript {
  std::string source;
  std::vector<std::string> only_on;
};

// Everything a backend needs to build one window with its web view.
struct WindowSpec {
  WindowConfig config;
  std::string url;       // absolute address to load
  bool local = false;    // shows embedded pages: shares their web process, never a remote one
  bool load_now = true;  // false: the view waits for load_url(), or loads `url` at its first show
  std::vector<UserScript> scripts;
};

enum class LoadPhase { Started, Committed, Finished };

// One key press or release of any program on the display. `key` is the index of the key in
// the list the watcher was given, or -1 for any other key, whose identity is not passed on.
struct GlobalKey {
  int key = -1;
  bool released = false;
  std::uint32_t time = 0;  // the display server's time stamp in ms; it wraps around
};
using GlobalKeyHandler = std::function<void(const GlobalKey&)>;

}  // namespace shell
