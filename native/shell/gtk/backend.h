#pragma once

// Private to the GTK backend: the state behind GtkPlatform, shared by its files.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "key_watcher.h"
#include "pointer_moves.h"
#include "shell/gtk_platform.h"
#include "shell/screen_capture.h"
#include "system_theme.h"

namespace shell {

struct OverlayState;  // overlay.cpp: what a window covering a monitor adds

// The window manager's frame around a window, in logical pixels: its outer corner lies
// `left`, `top` before the window's own, and it is `width`, `height` larger (frame_extents.cpp).
struct FrameExtents {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const FrameExtents&) const = default;
};

struct NativeWindow {
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  GtkWidget* box = nullptr;  // the menu bar (when it has one) above the view
  GtkWidget* menu_bar = nullptr;
  GtkBackend* impl = nullptr;
  WindowConfig config;
  bool local = false;
  std::optional<Theme> theme;   // none: follows the system
  std::vector<gint64> crashes;  // times of recent web-process crashes
  std::shared_ptr<OverlayState> overlay;
  std::string document_origin;         // permissions.cpp: of the committed document; empty for none
  std::optional<FrameExtents> frame;   // frame_extents.cpp: none until read, or since it changed
  bool pointer_over = false;           // pointer.cpp: by the window's own crossing notices
  std::vector<UserScript> scripts;     // for the view, until it is made
  std::string address;                 // the page last asked for; without a view, the one it waits for
  std::pair<int, int> view_size;       // what a window the user cannot resize holds its view to
  GCancellable* paint_wait = nullptr;  // when_painted: the question out to the page, if any
};

struct NativeTray;  // tray.cpp

struct GtkBackend {
  GtkPlatformOptions options;
  GtkPlatform* platform = nullptr;
  PlatformEvents* events = nullptr;
  WebKitWebContext* context = nullptr;
  // The first view of the embedded pages; the others share its web process.
  WebKitWebView* anchor = nullptr;
  std::map<std::string, std::unique_ptr<NativeWindow>> windows;
  std::vector<GtkWidget*> automation_windows;
  std::vector<guint> signal_sources;
  int exit_code = 0;
  bool quit_requested = false;
  std::unique_ptr<SystemTheme> system_theme;
  std::optional<Theme> app_theme;                  // none: the system's
  std::optional<Image> icon;                       // the default window icon, its largest size
  std::map<std::string, std::string> user_agents;  // near form → exact text, for new web processes
  std::unique_ptr<KeyWatcher> key_watcher;
  std::unique_ptr<PointerMoves> pointer_moves;  // pointer.cpp: made at the first watch
  std::map<std::string, std::shared_ptr<NativeTray>> trays;
  std::set<guint> timers;                  // timers.cpp: the sources add_timer made and that still run
  std::unique_ptr<ScreenGrabber> grabber;  // screens.cpp; none when the display offers none
  std::string input_grab_holder;           // overlay.cpp: the window that holds the seat's grab
  guint input_grab_source = 0;             // a pending look at who should hold it
  int input_grab_retries = 0;
  bool overlays_stopped = false;

  void start();
  void stop();
  NativeWindow* find(const std::string& label) const;
  bool create(const WindowSpec& spec);
  // The window's web view, made at its first load; the window is shown without one until then.
  void make_view(NativeWindow* w, const std::vector<UserScript>& scripts);
  bool destroy(const std::string& label);
  void forget(NativeWindow* w);

  void on_system_theme_changed();
  void apply_app_theme();
  void load_icons();
  void set_user_agent(WebKitSettings* settings, const std::string& agent);
  void remove_trays();
  void open_screen_grabber();
  // Gives the seat's grab to a shown window that wants it, or releases it (overlay.cpp).
  void update_input_grab();
  void schedule_input_grab(guint delay_ms = 0);
  void stop_overlays();
  // An item was clicked: reported once the menu has closed, so that a handler may destroy the
  // window that holds it.
  void report_menu_item(const std::string& id);
};

// Those waiting for the window's page to paint hear nothing more (when_painted).
void stop_paint_wait(NativeWindow* w);

// Holds a window the user cannot resize to this size of its view (logical pixels), also one
// made later.
void hold_view_size(NativeWindow* w, int width, int height);

// Runs `task` on the event-loop thread; safe from any thread.
void post_to_main(std::function<void()> task);
bool on_main_thread();

// A web_only window's view: where it may go and what becomes of the new windows its pages
// ask for (web_only_view.cpp).
void keep_view_on_the_web(NativeWindow* window);

// Hands the view's device requests and permission queries to the application
// (permissions.cpp).
void watch_permissions(NativeWindow* window);

// Fills a menu bar or a menu with the entries; edit entries act on `window`'s view (none in a
// tray menu, where they do nothing).
void fill_menu(GtkMenuShell* shell, const Menu& menu, GtkBackend* impl, NativeWindow* window);

}  // namespace shell
