#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/assets.h"
#include "shell/config.h"
#include "shell/platform.h"

namespace shell {

struct GtkPlatformOptions {
  LocalOrigin local;  // scheme and host the embedded pages are served on
  const AssetTable* assets = nullptr;
  std::string webext_dir;  // folder of the web-process extension
  std::string data_dir;    // web storage and cookies
  std::string cache_dir;
  bool automation = false;              // let WebDriver control the views
  std::string automation_name;          // the browser name a WebDriver session asks for
  std::string version;                  // "major.minor.micro"
  std::vector<std::string_view> icons;  // PNG files of the default window icon, any sizes
  std::string app_id;                   // names the tray icons on the session bus
  std::string runtime_dir;              // private folder for files the desktop reads (tray icons)
  bool mock_capture_devices = false;    // test builds: views capture from made-up devices
  // Font files the web processes find by family name, as if installed: read when each process
  // starts, so they must be complete before the first view loads.
  std::vector<std::string> font_files;
  // How far a web process's script heap may grow past what its last full collection kept
  // before it collects again, as a fraction of that (0.1: a tenth); none leaves the engine's
  // own choice, which lets the heaps of long-lived pages grow to several times their size.
  std::optional<double> script_heap_growth;
  // How many times as often as the engine's default a function must run before a web process
  // compiles it to machine code; none leaves the engine's own count. Compiled code is kept for
  // each page apart, and many idle pages each compile what ran only while they started.
  std::optional<double> script_jit_delay;
};

struct GtkBackend;  // the backend's state, private to it

// GTK 3 and WebKitGTK 4.1. Call init() before anything else touches GTK.
class GtkPlatform final : public Platform {
public:
  // Restricts GDK to X11 (so window placement, capture and key hooks work under XWayland
  // too) and starts GTK. False when no display can be opened.
  static bool init(int* argc, char*** argv);

  explicit GtkPlatform(GtkPlatformOptions options);
  ~GtkPlatform() override;

  // EventLoop
  void set_events(PlatformEvents* events) override;
  int run() override;
  void quit(int code) override;
  void post(std::function<void()> task) override;
  TimerId add_timer(std::chrono::milliseconds interval, std::function<void()> tick) override;
  void remove_timer(TimerId id) override;

  // Windows
  bool create_window(const WindowSpec& spec) override;
  bool destroy_window(const std::string& label) override;
  std::vector<std::string> window_labels() const override;
  bool show(const std::string& label) override;
  bool hide(const std::string& label) override;
  bool focus(const std::string& label) override;
  bool unminimize(const std::string& label) override;
  bool present(const std::string& label, std::uint32_t time) override;
  bool request_close(const std::string& label) override;
  std::optional<bool> is_visible(const std::string& label) const override;
  bool set_title(const std::string& label, const std::string& title) override;
  std::optional<std::string> title(const std::string& label) const override;
  bool set_skip_taskbar(const std::string& label, bool skip) override;
  bool set_closable(const std::string& label, bool closable) override;
  bool set_resizable(const std::string& label, bool resizable) override;
  bool set_decorations(const std::string& label, bool decorations) override;
  bool set_theme(const std::string& label, std::optional<Theme> theme) override;
  std::optional<Theme> theme(const std::string& label) const override;
  std::optional<double> scale_factor(const std::string& label) const override;
  std::optional<Point> outer_position(const std::string& label) const override;
  std::optional<Size> outer_size(const std::string& label) const override;
  bool set_position(const std::string& label, Point logical) override;
  bool set_size(const std::string& label, Size logical) override;  // window_size.cpp
  bool center(const std::string& label) override;
  bool start_dragging(const std::string& label) override;
  std::optional<bool> is_fullscreen(const std::string& label) const override;
  bool set_fullscreen(const std::string& label, bool fullscreen) override;
  std::optional<Image> default_window_icon() const override;

  // WebViews
  bool load_url(const std::string& label, const std::string& url) override;
  std::string url(const std::string& label) const override;
  bool evaluate_script(const std::string& label, const std::string& script) override;
  void when_painted(const std::string& label, std::function<void()> done) override;

  // Pointer
  std::optional<Point> pointer_position(const std::string& label) const override;
  bool pointer_button_held() const override;
  bool pointer_over(const std::string& label) const override;
  bool watch_pointer_move(const std::string& label) override;
  void stop_watching_pointer_move(const std::string& label) override;

  // Screens
  std::optional<Size> screen_size() const override;
  std::vector<Monitor> monitors() const override;
  std::optional<Monitor> window_monitor(const std::string& label) const override;
  ScreenGrabber* screen_grabber() override;

  // Overlays
  bool cover_monitor(const std::string& label, const Monitor& monitor, Size logical) override;
  bool set_backdrop(const std::string& label, const Image& picture) override;
  bool set_input_grab(const std::string& label, bool grab) override;

  // Input
  std::optional<std::string> watch_global_keys(std::vector<std::string> keys, GlobalKeyHandler on_key) override;
  void unwatch_global_keys() override;
  void read_clipboard_text(std::function<void(std::optional<std::string>)> done) override;

  // Trays
  bool create_tray(const TraySpec& spec) override;
  bool has_tray(const std::string& id) const override;
  bool set_tray_menu(const std::string& id, const Menu& menu) override;
  bool set_tray_visible(const std::string& id, bool visible) override;
  bool set_tray_title(const std::string& id, const std::string& title) override;
  bool set_menu_bar(const std::string& label, const Menu& menu) override;
  bool set_menu_item_enabled(const std::string& label, const std::string& id, bool enabled) override;

  // Dialogs
  void show_message(const MessageDialog& dialog, MessageAnswer done) override;
  void show_choice(const MessageDialog& dialog, ChoiceAnswer done) override;
  void show_save_dialog(const FileDialog& dialog, SaveAnswer done) override;
  void show_open_dialog(const FileDialog& dialog, OpenAnswer done) override;

  // Desktop
  void open_uri(const std::string& uri, std::function<void(std::optional<std::string> error)> done) override;
  std::optional<std::string> spawn(const std::vector<std::string>& argv) override;
  void set_app_theme(std::optional<Theme> theme) override;
  Theme system_theme() const override;

private:
  std::unique_ptr<GtkBackend> impl_;
};

}  // namespace shell
