#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/json.h"
#include "shell/menu.h"

namespace shell {

enum class TitleBarStyle { Visible, Transparent, Overlay };

// A script run at the start of every document of a window's top frame whose address one of
// `only_on` matches (see shell/page_script.h); with none, of every document.
struct PageScript {
  std::string source;
  std::vector<std::string> only_on;
};

// One window as the application declares it; fields keep the shell's defaults unless set.
struct WindowConfig {
  std::string label;
  std::string url;  // a route of the embedded pages, or an absolute address for remote windows
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> min_width, min_height, max_width, max_height;
  bool center = false;
  bool resizable = true;
  bool closable = true;
  bool visible = true;
  bool decorations = true;
  // Without decorations: its edges and corners resize it while it is resizable, as a frame's
  // border would.
  bool resize_edges = false;
  bool transparent = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool shadow = true;
  bool maximizable = true;
  bool minimizable = true;
  bool focus = true;
  // The window manager keeps the window above this one (a transient window of it).
  std::optional<std::string> parent;
  // Pages from elsewhere that must stay in this window: the view goes only to http and https
  // addresses (and in-page about:, data: and blob: ones), and a page's request for a new
  // window (a link with a target, window.open) opens in the view itself or not at all.
  bool web_only = false;
  // Pages may ask for the microphone and the camera (getUserMedia); each request still needs
  // an answer from the application.
  bool media_stream = false;
  // An embedded page drawn through WebKit's accelerated compositor. The embedded pages go
  // without it unless asked: it costs memory and processor time in their shared web process.
  bool compositing = false;
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;
  std::string user_agent;  // empty: the web view's own
  // Run at the start of the top frame's documents, after the page API.
  std::vector<PageScript> init_scripts;
};

// Where the embedded pages are served from: "scheme://host", a real origin so that storage,
// CORS and the access table can tell local pages from remote ones.
struct LocalOrigin {
  std::string scheme;
  std::string host;
  std::string origin() const { return scheme + "://" + host; }
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  LocalOrigin local;
  // Development builds load the pages from this server instead (empty: embedded files).
  std::string dev_url;
  std::vector<WindowConfig> windows;
  Json plugin_settings = Json::object();
  // Made once the event loop runs, after the declared windows.
  std::optional<TraySpec> tray;
};

}  // namespace shell
