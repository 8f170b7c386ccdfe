#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/config.h"
#include "shell/dialogs.h"
#include "shell/invoke.h"
#include "shell/menu.h"

namespace shell {

enum class Theme { Light, Dark };

struct Point { double x = 0, y = 0; };
struct Size { double width = 0, height = 0; };

// Straight (not premultiplied) RGBA, rows top to bottom.
struct Image {
  int width = 0, height = 0;
  Bytes rgba;
};

// A script the web view runs at the start of every document of its top frame.
struct UserScript {
  std::string source;
};

// Everything a backend needs to build one window with its web view.
struct WindowSpec {
  WindowConfig config;
  std::string url;  // absolute address to load
  bool local = false;  // shows embedded pages: shares their web process, never a remote one
  bool load_now = true;  // false: the view waits for load_url()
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

// What a backend reports back. The application core implements it; every call arrives on
// the event-loop thread.
class PlatformEvents {
public:
  virtual ~PlatformEvents() = default;
  // The event loop runs: windows may be created now.
  virtual void on_ready() = 0;
  // A page called the command channel. `message` is the text the page sent, unparsed.
  virtual void on_message(const Caller& caller, std::string message, Responder respond) = 0;
  // The user (or a request) asks a window to close; answer false to keep it.
  virtual bool on_close_requested(const std::string& label) = 0;
  virtual void on_destroyed(const std::string& label) = 0;
  virtual void on_focus_changed(const std::string& label, bool focused) = 0;
  virtual void on_page_load(const std::string& label, const std::string& url, LoadPhase phase) = 0;
  virtual void on_theme_changed(const std::string& label, Theme theme) = 0;
  // The event loop was asked to end (session end, a signal, the last window gone).
  virtual bool on_exit_requested(int code) = 0;
  // An item of a menu bar or of a tray menu was clicked (edit entries act in the platform).
  virtual void on_menu_item(const std::string& id) = 0;
  // The tray icon's secondary activation: a middle click on an indicator, which has no
  // double click.
  virtual void on_tray_activated(const std::string& tray_id) = 0;
};

// The narrow interface between the shell core and a windowing system. Windows are addressed
// by label; every operation on a label that names no window returns false or nothing.
class Platform {
public:
  virtual ~Platform() = default;

  virtual void set_events(PlatformEvents* events) = 0;
  // Runs the event loop until quit(); returns the exit code.
  virtual int run() = 0;
  virtual void quit(int code) = 0;
  // Runs `task` on the event-loop thread; safe from any thread.
  virtual void post(std::function<void()> task) = 0;

  virtual bool create_window(const WindowSpec& spec) = 0;
  virtual bool destroy_window(const std::string& label) = 0;
  virtual std::vector<std::string> window_labels() const = 0;
  bool has_window(const std::string& label) const;

  virtual bool show(const std::string& label) = 0;
  virtual bool hide(const std::string& label) = 0;
  virtual bool focus(const std::string& label) = 0;
  virtual bool unminimize(const std::string& label) = 0;
  virtual bool request_close(const std::string& label) = 0;
  virtual std::optional<bool> is_visible(const std::string& label) const = 0;
  virtual bool set_title(const std::string& label, const std::string& title) = 0;
  virtual bool set_skip_taskbar(const std::string& label, bool skip) = 0;
  virtual bool set_closable(const std::string& label, bool closable) = 0;
  virtual bool set_resizable(const std::string& label, bool resizable) = 0;
  // none: follow the system.
  virtual bool set_theme(const std::string& label, std::optional<Theme> theme) = 0;
  virtual std::optional<Theme> theme(const std::string& label) const = 0;
  virtual std::optional<double> scale_factor(const std::string& label) const = 0;
  // Outer geometry in physical pixels.
  virtual std::optional<Point> outer_position(const std::string& label) const = 0;
  virtual std::optional<Size> outer_size(const std::string& label) const = 0;
  // Logical pixels.
  virtual bool set_position(const std::string& label, Point logical) = 0;
  virtual bool center(const std::string& label) = 0;
  virtual bool start_dragging(const std::string& label) = 0;
  virtual std::optional<std::string> title(const std::string& label) const = 0;
  virtual std::optional<bool> is_fullscreen(const std::string& label) const = 0;
  virtual bool set_fullscreen(const std::string& label, bool fullscreen) = 0;

  virtual bool load_url(const std::string& label, const std::string& url) = 0;
  virtual std::string url(const std::string& label) const = 0;
  // Runs a script in the top frame of the window's web view.
  virtual bool evaluate_script(const std::string& label, const std::string& script) = 0;

  // Theme of the application's own native widgets (dialogs, menus); none: the system's.
  virtual void set_app_theme(std::optional<Theme> theme) = 0;
  // The desktop's colour scheme, whatever the application asked for itself.
  virtual Theme system_theme() const = 0;
  virtual std::optional<Image> default_window_icon() const = 0;
  // The work area of the primary monitor, in logical pixels.
  virtual std::optional<Size> screen_size() const = 0;
  // Hands `uri` to the desktop's default handler for it and does not wait for the handler;
  // `done` hears on the event-loop thread why that failed, or none once it was launched.
  // Callers decide which addresses may go out: this opens whatever it is given.
  virtual void open_uri(const std::string& uri, std::function<void(std::optional<std::string> error)> done) = 0;
  // Starts a program without a shell and without waiting for it; argv[0] is looked up in PATH
  // unless it has a slash. Answers why it could not start, or none.
  virtual std::optional<std::string> spawn(const std::vector<std::string>& argv) = 0;
  // Native dialogs, shown at once and modal to their parent window; each answers exactly
  // once, on the event-loop thread, and the event loop keeps running meanwhile.
  virtual void show_message(const MessageDialog& dialog, MessageAnswer done) = 0;
  virtual void show_save_dialog(const FileDialog& dialog, SaveAnswer done) = 0;
  virtual void show_open_dialog(const FileDialog& dialog, OpenAnswer done) = 0;
  // Watches the presses and releases of every program on the display for the life of the
  // platform. `keys` are key names as the windowing system spells them ("Control_L", "c");
  // `on_key` runs on the watcher's own thread, in the order of the events. Answers why the
  // keys cannot be watched, or none.
  virtual std::optional<std::string> watch_global_keys(std::vector<std::string> keys, GlobalKeyHandler on_key) = 0;
  // The text of the clipboard, asked for without blocking; `done` hears on the event-loop
  // thread the text, or none when the clipboard holds no text.
  virtual void read_clipboard_text(std::function<void(std::optional<std::string>)> done) = 0;
  // Shows, unminimises and raises a window with the time stamp of the user's input that
  // asked for it, so the window manager's focus-stealing rules let it through.
  virtual bool present(const std::string& label, std::uint32_t time) = 0;

  // A menu bar above the window's web view, replacing the one it had.
  virtual bool set_menu_bar(const std::string& label, const Menu& menu) = 0;
  // Enables or disables the first entry of the window's menu bar with that id (the bar's own
  // entries first); false when the window, its bar or the entry is missing.
  virtual bool set_menu_item_enabled(const std::string& label, const std::string& id, bool enabled) = 0;

  // Tray icons, addressed by id; every operation on an id that names none returns false.
  virtual bool create_tray(const TraySpec& spec) = 0;
  virtual bool has_tray(const std::string& id) const = 0;
  virtual bool set_tray_menu(const std::string& id, const Menu& menu) = 0;
  virtual bool set_tray_visible(const std::string& id, bool visible) = 0;
  virtual bool set_tray_title(const std::string& id, const std::string& title) = 0;
};

}  // namespace shell
