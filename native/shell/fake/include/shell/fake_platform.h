#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shell/fake_screen_grabber.h"
#include "shell/platform.h"

namespace shell {

// A platform without a display: it keeps each window's state, records every operation as a
// line ("show start", "eval main ..."), and lets a test raise what a user or a page does.
class FakePlatform final : public Platform {
public:
  struct Window {
    WindowSpec spec;
    bool visible = false;
    bool focused = false;
    bool minimized = false;
    bool skip_taskbar = false;
    bool closable = true;
    bool resizable = true;
    bool decorations = true;
    bool fullscreen = false;
    // What the window manager and the compositor were told of the frame.
    bool shadow = true;
    bool focus_on_map = true;  // false: showing it gives it no focus; focus() and present() still do
    TitleBarStyle title_bar_style = TitleBarStyle::Visible;
    std::string title;
    std::string url;
    std::optional<Theme> theme;
    double scale = 1.0;
    Point position;
    Size size;
    std::vector<std::string> scripts;  // evaluated, in order
    std::optional<Menu> menu_bar;
    std::vector<EditCommand> edits;  // edit entries clicked in its menu bar, in order
    // Overlays: the monitor it covers and its logical size there, its backdrop, its grab.
    std::optional<Monitor> covers;
    Size cover_size;
    std::optional<Image> backdrop;
    bool input_grab = false;
  };

  struct Tray {
    TraySpec spec;
    bool visible = true;
    std::optional<Menu> menu;
    std::string title;
  };

  // EventLoop
  void set_events(PlatformEvents* events) override { events_ = events; }
  int run() override;
  void quit(int code) override;
  void post(std::function<void()> task) override;
  // Recorded as "timer <id> <ms>ms" and "timer_remove <id>"; fire_timers() runs them.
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
  // Recorded as "present <label> <time>".
  bool present(const std::string& label, std::uint32_t time) override;
  bool request_close(const std::string& label) override;
  std::optional<bool> is_visible(const std::string& label) const override;
  bool set_title(const std::string& label, const std::string& title) override;
  std::optional<std::string> title(const std::string& label) const override;
  bool set_skip_taskbar(const std::string& label, bool skip) override;
  bool set_closable(const std::string& label, bool closable) override;
  bool set_resizable(const std::string& label, bool resizable) override;
  // Recorded as "decorations <label>" and "no_decorations <label>".
  bool set_decorations(const std::string& label, bool decorations) override;
  bool set_theme(const std::string& label, std::optional<Theme> theme) override;
  std::optional<Theme> theme(const std::string& label) const override;
  std::optional<double> scale_factor(const std::string& label) const override;
  std::optional<Point> outer_position(const std::string& label) const override;
  std::optional<Size> outer_size(const std::string& label) const override;
  bool set_position(const std::string& label, Point logical) override;
  // Recorded as "size <label>"; the window's size becomes the logical size at its scale.
  bool set_size(const std::string& label, Size logical) override;
  bool center(const std::string& label) override;
  bool start_dragging(const std::string& label) override;
  std::optional<bool> is_fullscreen(const std::string& label) const override;
  bool set_fullscreen(const std::string& label, bool fullscreen) override;
  std::optional<Image> default_window_icon() const override { return icon_; }

  // WebViews
  bool load_url(const std::string& label, const std::string& url) override;
  std::string url(const std::string& label) const override;
  bool evaluate_script(const std::string& label, const std::string& script) override;
  // Recorded as "await_paint <label>"; paint() answers.
  void when_painted(const std::string& label, std::function<void()> done) override;

  // Pointer: where set_pointer() put it, from the window's outer corner; refuse("pointer",
  // label) makes it fail.
  std::optional<Point> pointer_position(const std::string& label) const override;
  bool pointer_button_held() const override { return button_held_; }
  // As set_pointer_over() left it for the window.
  bool pointer_over(const std::string& label) const override { return pointer_over_.contains(label); }
  // Logged as "watch_pointer <label>"; refuse("watch_pointer", label) makes it fail.
  bool watch_pointer_move(const std::string& label) override;
  void stop_watching_pointer_move(const std::string& label) override { pointer_watchers_.erase(label); }

  // Screens
  std::optional<Size> screen_size() const override { return Size{1920, 1080}; }
  // What screen_grabber() lists; empty when it fails or is removed.
  std::vector<Monitor> monitors() const override;
  // The first monitor that holds the window's outer position (physical pixels).
  std::optional<Monitor> window_monitor(const std::string& label) const override;
  // The fake grabber below, which a test fills; none after remove_screen_grabber().
  ScreenGrabber* screen_grabber() override;

  // Overlays
  // Recorded as "cover <label> <monitor name> <x>,<y> <width>x<height>" (the logical size);
  // the window becomes full screen at the monitor's corner, with its physical size.
  bool cover_monitor(const std::string& label, const Monitor& monitor, Size logical) override;
  // Recorded as "backdrop <label> <width>x<height>".
  bool set_backdrop(const std::string& label, const Image& picture) override;
  // Recorded as "input_grab <label>" and "input_release <label>".
  bool set_input_grab(const std::string& label, bool grab) override;

  // Input
  // Recorded as "watch_global_keys <keys joined by blanks>"; press_global_key() feeds it.
  std::optional<std::string> watch_global_keys(std::vector<std::string> keys, GlobalKeyHandler on_key) override;
  // Recorded as "unwatch_global_keys"; waits for a press_global_key() under way on another
  // thread, as the real watcher waits for its thread; press_global_key() then finds nothing
  // watching.
  void unwatch_global_keys() override;
  // Answers, as a posted task, with what set_clipboard_text() put there.
  void read_clipboard_text(std::function<void(std::optional<std::string>)> done) override;

  // Trays
  // Recorded as "tray_create <id>", "tray_menu <id>", "tray_show <id>", "tray_hide <id>",
  // "tray_title <id> <title>".
  bool create_tray(const TraySpec& spec) override;
  bool has_tray(const std::string& id) const override { return trays_.contains(id); }
  bool set_tray_menu(const std::string& id, const Menu& menu) override;
  bool set_tray_visible(const std::string& id, bool visible) override;
  bool set_tray_title(const std::string& id, const std::string& title) override;
  // Recorded as "menu_bar <label>", "menu_enabled <label> <id> on|off".
  bool set_menu_bar(const std::string& label, const Menu& menu) override;
  bool set_menu_item_enabled(const std::string& label, const std::string& id, bool enabled) override;

  // Dialogs
  void show_message(const MessageDialog& dialog, MessageAnswer done) override;
  // Recorded as "choice <parent> <title>"; kept with the message dialogs.
  void show_choice(const MessageDialog& dialog, ChoiceAnswer done) override;
  void show_save_dialog(const FileDialog& dialog, SaveAnswer done) override;
  void show_open_dialog(const FileDialog& dialog, OpenAnswer done) override;

  // Desktop
  // Recorded as "open_uri <uri>"; the answer arrives as a posted task, as a real one would.
  void open_uri(const std::string& uri, std::function<void(std::optional<std::string> error)> done) override;
  // Recorded as "spawn <argv joined by blanks>"; nothing runs.
  std::optional<std::string> spawn(const std::vector<std::string>& argv) override;
  void set_app_theme(std::optional<Theme> theme) override;
  Theme system_theme() const override { return system_theme_; }

  // --- What a test can do -------------------------------------------------------------
  // Every running timer ticks once, in the order they were added (a timer removed by an
  // earlier tick does not); posted tasks run afterwards.
  void fire_timers();
  std::size_t timer_count() const { return timers_.size(); }
  // The pointer's place on the screen, physical pixels.
  void set_pointer(Point screen) { pointer_ = screen; }
  void set_button_held(bool held) { button_held_ = held; }
  // The window's crossing notices put the pointer over it or off it; a change is reported.
  void set_pointer_over(const std::string& label, bool over);
  // The user moves the pointer to `screen`: each window that watched for a move hears of it,
  // once.
  void move_pointer(Point screen);
  bool watching_pointer(const std::string& label) const { return pointer_watchers_.contains(label); }
  // The user drags the window: its outer corner goes to `outer` (physical pixels) and the
  // move is reported; false without that window.
  bool move_window(const std::string& label, Point outer);
  Window* window(const std::string& label);
  const std::vector<std::string>& log() const { return log_; }
  void clear_log() { log_.clear(); }
  // Lines of the log that start with `prefix`.
  std::vector<std::string> log_lines(const std::string& prefix) const;

  // A page in `label` sends `message`; returns the answer (none if the call never answered).
  // The document is at `url` (the window's address when none) and its origin is `origin`, by
  // default the address up to its path, spelled as written.
  std::optional<Reply> send(const std::string& label, const std::string& message,
                            const std::optional<std::string>& url = {}, bool main_frame = true,
                            std::optional<std::string> origin = {});
  // As send(), for a call that may be answered later: the slot fills when the answer comes.
  std::shared_ptr<std::optional<Reply>> send_later(const std::string& label, const std::string& message,
                                                   const std::optional<std::string>& url = {}, bool main_frame = true,
                                                   std::optional<std::string> origin = {});
  // The user clicks the close button: true when the window closed.
  bool user_close(const std::string& label);
  void finish_load(const std::string& label);
  // The window's page draws its first frame: those waiting for it hear of it.
  void paint(const std::string& label);
  // A load that server redirects lead through `hops`: a start at each address, as the web
  // view reports them, then the document of the last one commits and finishes.
  void redirected_load(const std::string& label, const std::vector<std::string>& hops);
  void change_theme(const std::string& label, Theme theme);
  // The desktop switches its colour scheme: every window hears of it.
  void change_system_theme(Theme theme);
  std::optional<std::optional<Theme>> app_theme() const { return app_theme_; }
  void set_default_window_icon(std::optional<Image> icon) { icon_ = std::move(icon); }
  bool end_session(int code = 0);
  // Runs posted tasks until none is left.
  void drain();
  // send_later's answer may come from a worker thread: run_until waits for it.
  // Runs posted tasks, waiting for tasks posted from other threads, until `done` holds; false
  // when `limit` passed first.
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit);

  // From now on open_uri (spawn) fails with this text; none: it succeeds again.
  void fail_open_uri(std::optional<std::string> error) { open_uri_failure_ = std::move(error); }
  void fail_spawn(std::optional<std::string> error) { spawn_failure_ = std::move(error); }
  // From now on that window operation ("show", "focus", …) on that window fails.
  void refuse(const std::string& what, const std::string& label) { refused_ops_.insert(what + " " + label); }
  // Dialogs in the order they were shown, answered or not.
  const std::vector<MessageDialog>& message_dialogs() const { return message_dialogs_; }
  const std::vector<FileDialog>& save_dialogs() const { return save_dialogs_; }
  const std::vector<FileDialog>& open_dialogs() const { return open_dialogs_; }
  // Dialogs still waiting for the user.
  std::size_t open_dialog_count() const {
    return pending_messages_.size() + pending_choices_.size() + pending_saves_.size() + pending_opens_.size();
  }
  std::size_t open_choice_count() const { return pending_choices_.size(); }
  // The user closes the oldest waiting dialog of that sort; false when none waits. Posted
  // tasks run afterwards.
  bool answer_message(bool ok);
  bool answer_choice(Choice choice);
  bool answer_save(std::optional<std::string> path);
  bool answer_open(std::vector<std::string> paths);

  // The clipboard's text; none: it holds no text.
  void set_clipboard_text(std::optional<std::string> text) { clipboard_text_ = std::move(text); }
  // From now on watch_global_keys fails with this text; none: it succeeds again.
  void fail_watch_global_keys(std::optional<std::string> error) { watch_failure_ = std::move(error); }
  // A program on the display gets a key event; false while nothing watches. From any thread,
  // as from the watcher's own.
  bool press_global_key(const GlobalKey& key);
  // The user clicks the entry `id` of the window's menu bar (of the tray's menu): an enabled
  // item is reported, an enabled edit entry acts on the window; posted tasks run afterwards.
  // False when there is no such enabled item or edit entry.
  bool click_menu_item(const std::string& label, const std::string& id);
  bool click_edit_entry(const std::string& label, EditCommand command);
  bool click_tray_item(const std::string& tray_id, const std::string& id);
  // The user activates the tray icon (its secondary activation); false without that icon.
  bool activate_tray(const std::string& tray_id);
  Tray* tray(const std::string& id);
  // Whether the panel would show it; none when no such tray.
  std::optional<bool> is_tray_visible(const std::string& id) const {
    const auto it = trays_.find(id);
    return it == trays_.end() ? std::nullopt : std::optional<bool>(it->second.visible);
  }

  // The monitors and pixels the platform's grabber serves.
  FakeScreenGrabber& screen() { return grabber_; }
  // From now on the platform has no grabber, as on a display without one.
  void remove_screen_grabber() { has_grabber_ = false; }

  // The page in `label` (a document of `origin`) asks for `kinds`, or what it would be
  // answered for `kind`. The slot fills once the request is answered; posted tasks run first.
  std::shared_ptr<std::optional<bool>> request_permission(const std::string& label, const std::string& origin,
                                                          std::vector<PermissionKind> kinds);
  std::shared_ptr<std::optional<PermissionState>> query_permission(const std::string& label, const std::string& origin,
                                                                   PermissionKind kind);

  std::optional<int> exit_code() const { return exit_code_; }
  // Events delivered to a window's page listeners (payloads of __dispatch calls).
  std::vector<std::string> dispatched(const std::string& label) const;
  // The sources of the window's page scripts that the web view would run on a document at
  // `url`, in order, as it matches their patterns.
  std::vector<std::string> scripts_run_on(const std::string& label, const std::string& url) const;

private:
  void record(std::string line) { log_.push_back(std::move(line)); }
  bool op(const std::string& what, const std::string& label, const std::function<void(Window&)>& f);

  PlatformEvents* events_ = nullptr;
  std::map<std::string, Window> windows_;
  // post() may be called from any thread.
  std::mutex tasks_mutex_;
  std::condition_variable tasks_posted_;
  std::map<std::string, Tray> trays_;
  std::deque<std::function<void()>> tasks_;
  std::vector<MessageDialog> message_dialogs_;
  std::vector<FileDialog> save_dialogs_;
  std::vector<FileDialog> open_dialogs_;
  std::deque<MessageAnswer> pending_messages_;
  std::deque<ChoiceAnswer> pending_choices_;
  std::deque<SaveAnswer> pending_saves_;
  std::deque<OpenAnswer> pending_opens_;
  std::vector<std::string> log_;
  std::optional<int> exit_code_;
  Theme system_theme_ = Theme::Light;
  std::optional<std::optional<Theme>> app_theme_;  // outer none: never set
  std::optional<Image> icon_;
  std::optional<std::string> open_uri_failure_;
  std::optional<std::string> spawn_failure_;
  std::optional<std::string> clipboard_text_;
  std::optional<std::string> watch_failure_;
  // Held while the handler runs, so that unwatching waits for it.
  std::mutex key_watcher_mutex_;
  GlobalKeyHandler key_watcher_;
  std::set<std::string> refused_ops_;
  std::multimap<std::string, std::function<void()>> awaiting_paint_;  // by window label
  std::map<TimerId, std::function<void()>> timers_;                   // ids rise: the map keeps the order added
  TimerId next_timer_ = 1;
  Point pointer_;
  bool button_held_ = false;
  std::set<std::string> pointer_over_;
  std::set<std::string> pointer_watchers_;
  mutable FakeScreenGrabber grabber_;  // const queries list its monitors
  bool has_grabber_ = true;
};

}  // namespace shell
