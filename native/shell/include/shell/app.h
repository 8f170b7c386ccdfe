#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "shell/acl.h"
#include "shell/assets.h"
#include "shell/config.h"
#include "shell/event.h"
#include "shell/event_rules.h"
#include "shell/invoke.h"
#include "shell/platform.h"
#include "shell/plugin.h"

namespace shell {

// Notices of the shell about a page's own window, emitted to that window only: "window://moved"
// with the outer top-left {x, y} in physical pixels. Pages cannot emit names with the prefix.
inline constexpr const char* kWindowEventPrefix = "window://";
inline constexpr const char* kWindowMovedEvent = "window://moved";

// A request to close a window, or to end the event loop; a handler may prevent it.
struct CloseRequest {
  std::string label;
  bool prevented = false;
  void prevent() { prevented = true; }
};

// Who asked to end: the application itself (request_exit), or the system through the
// platform (a signal, the end of the session), where nobody is there to answer a question.
enum class ExitOrigin { Application, System };

struct ExitRequest {
  int code = 0;
  bool prevented = false;
  ExitOrigin origin = ExitOrigin::Application;
  void prevent() { prevented = true; }
};

// PointerMoved: anywhere on the screen, while the window watched for it.
enum class WindowEventKind {
  CloseRequested,
  Destroyed,
  Focused,
  Blurred,
  ThemeChanged,
  PointerOver,
  PointerLeft,
  PointerMoved
};

struct WindowEvent {
  WindowEventKind kind;
  std::string label;
  CloseRequest* close = nullptr;  // CloseRequested only
  std::optional<Theme> theme;     // ThemeChanged only
};

struct PageLoadEvent {
  std::string label;
  std::string url;
  LoadPhase phase = LoadPhase::Started;
};

// An item of a menu bar or of a tray menu was clicked.
struct MenuEvent {
  std::string id;
};

// The tray icon was activated (its secondary activation: see PlatformEvents).
struct TrayEvent {
  std::string id;
};

// The application's own commands: the names it serves, and the function that serves them.
struct CommandHandler {
  std::unordered_set<std::string> names;
  std::function<void(Invocation&)> invoke;
};

struct AppOptions {
  std::size_t max_message_bytes = 64u << 20;
  // Calls of one web view not yet answered; beyond, a call is refused at once.
  std::size_t max_calls_in_flight = 256;
};

// The application object: declared windows, the command channel with its access check, the
// event bus and the plugins, on top of one Platform. Everything runs on the event-loop
// thread unless a member says otherwise.
class App final : private PlatformEvents {
public:
  App(AppConfig config, Platform& platform, const AccessTable& access, AppOptions options = {});
  ~App() override;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  void set_command_handler(CommandHandler handler);
  void add_plugin(Plugin plugin);
  void set_setup(std::function<void(App&)> setup);
  void on_window_event(std::function<void(const WindowEvent&)> handler);
  void on_exit_request(std::function<void(ExitRequest&)> handler);
  void on_page_load(std::function<void(const PageLoadEvent&)> handler);
  // `gone(label)` whenever a window's document goes away: another one committed, or the window
  // destroyed. For state that belongs to one page.
  void on_document_gone(const std::function<void(const std::string& label)>& gone);
  void on_menu_event(std::function<void(const MenuEvent&)> handler);
  void on_tray_event(std::function<void(const TrayEvent&)> handler);
  // Who decides pages' device requests and permission queries; one each, the last set.
  // Without one every request is refused and every query answered denied.
  using PermissionHandler = std::function<void(const PermissionRequest&, PermissionAnswer)>;
  using PermissionQueryHandler = std::function<void(const PermissionRequest&, PermissionStateAnswer)>;
  void set_permission_handler(PermissionHandler handler) { permission_handler_ = std::move(handler); }
  void set_permission_query_handler(PermissionQueryHandler handler) { permission_query_handler_ = std::move(handler); }
  // Event names starting with one of these can be emitted by native code only.
  void reserve_event_prefix(std::string prefix);
  // Pages in the windows the rules name use only that much of the event bus; the first rules
  // that name a window are its rules.
  void restrict_page_events(EventRules rules);

  // Creates the declared windows, calls the plugins' setup and the setup hook, then runs the
  // event loop until exit(). Returns the exit code.
  int run();
  // Asks the event loop to end; the exit-request handler may prevent it.
  void request_exit(int code);
  // Ends the event loop without asking.
  void exit(int code);

  const AppConfig& config() const { return config_; }
  Platform& platform() { return platform_; }
  const AccessTable& access() const { return access_; }

  // Creates a window at run time (declared windows exist from the start).
  bool create_window(const WindowConfig& window);
  // Absolute address of a page of the embedded user interface.
  std::string local_url(std::string_view path) const;
  bool is_local_url(std::string_view url) const;
  // A document at `url` whose own origin is `origin`: one of the embedded pages' origins,
  // spelled exactly as they are served.
  bool is_local_document(std::string_view url, std::string_view origin) const;

  // Event bus. Native listeners hear every event; `target` limits one to events for a window.
  ListenerId listen(std::string name, EventHandler handler, std::optional<std::string> target = {});
  void unlisten(ListenerId id);
  bool emit(const std::string& name, const Json& payload);
  bool emit_to(const std::string& label, const std::string& name, const Json& payload);
  // As emit_to, and pages get the payload's members in the order given.
  bool emit_to_ordered(const std::string& label, const std::string& name, const OrderedJson& payload);

  // Handles one message from a page; public for tests and the platform.
  void dispatch(const Caller& caller, std::string_view message, Responder respond);

private:
  struct PageListener;
  struct NativeListener;

  // PlatformEvents
  void on_ready() override;
  void on_message(const Caller& caller, std::string message, Responder respond) override;
  bool on_close_requested(const std::string& label) override;
  void on_destroyed(const std::string& label) override;
  void on_focus_changed(const std::string& label, bool focused) override;
  void on_moved(const std::string& label, Point outer) override;
  void on_pointer_crossed(const std::string& label, bool over) override;
  void on_pointer_moved(const std::string& label) override;
  void on_page_load(const std::string& label, const std::string& url, LoadPhase phase) override;
  void on_theme_changed(const std::string& label, Theme theme) override;
  bool on_exit_requested(int code) override;
  void on_menu_item(const std::string& id) override;
  void on_tray_activated(const std::string& tray_id) override;
  void on_permission_request(const PermissionRequest& request, PermissionAnswer answer) override;
  void on_permission_query(const PermissionRequest& request, PermissionStateAnswer answer) override;

  bool ask_exit_handlers(int code, ExitOrigin origin);
  // The windows hidden at start get their pages.
  void load_deferred();
  WindowSpec spec_for(const WindowConfig& window) const;
  std::string page_scripts_for(const WindowConfig& window) const;
  Caller identify(const Caller& from) const;
  void run_command(Invocation& call);
  void serve_event_plugin(Invocation& call, const std::string& command);
  void deliver(const Event& event);
  const EventRules* page_event_rules(std::string_view window) const;

  AppConfig config_;
  Platform& platform_;
  const AccessTable& access_;
  AppOptions options_;
  CommandHandler commands_;
  std::vector<Plugin> plugins_;
  std::function<void(App&)> setup_;
  std::vector<std::function<void(const WindowEvent&)>> window_handlers_;
  std::vector<std::function<void(ExitRequest&)>> exit_handlers_;
  std::vector<std::function<void(const PageLoadEvent&)>> page_load_handlers_;
  std::vector<std::function<void(const MenuEvent&)>> menu_handlers_;
  std::vector<std::function<void(const TrayEvent&)>> tray_handlers_;
  PermissionHandler permission_handler_;
  PermissionQueryHandler permission_query_handler_;
  std::vector<std::string> reserved_prefixes_;
  std::vector<EventRules> page_event_rules_;
  std::vector<PageListener> page_listeners_;
  std::vector<NativeListener> native_listeners_;
  std::vector<std::pair<std::string, std::string>> deferred_loads_;  // label, address
  std::optional<TimerId> first_paint_wait_;
  // Held by callbacks the platform may still have when the application is gone.
  std::shared_ptr<void> alive_ = std::make_shared<int>(0);
  // Per web view; answers may come from other threads.
  std::map<std::string, std::shared_ptr<std::atomic<std::size_t>>> in_flight_;
  ListenerId next_listener_ = 1;
  bool ready_ = false;
};

}  // namespace shell
