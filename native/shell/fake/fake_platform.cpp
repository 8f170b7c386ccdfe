/*
 * Keeps windows, trays and dialogs in memory, turning platform calls into state changes and log
 * lines, and a test's user or page actions into calls on events_. Plain window operations go
 * through op(), which handles unknown windows, refusals and logging in one place. Deferred work is
 * queued by post() and run by drain() on the caller's thread; methods that raise events often end
 * with drain(), so follow-up tasks have run when they return. Dialog answers wait in queues,
 * oldest first, until an answer method takes them.
 */
#include "shell/fake_platform.h"

#include <cmath>

#include "shell/page_script.h"

namespace shell {

// There is no blocking loop: this returns as soon as the queue is empty, with 0 if nothing called
// quit().
int FakePlatform::run() {
  if (events_) events_->on_ready();
  drain();
  return exit_code_.value_or(0);
}

void FakePlatform::quit(int code) {
  record("quit " + std::to_string(code));
  // The first code wins: quit(3) followed by quit(0) leaves 3, though both calls are logged.
  if (!exit_code_) exit_code_ = code;
}

void FakePlatform::post(std::function<void()> task) {
  {
    std::lock_guard lock(tasks_mutex_);
    tasks_.push_back(std::move(task));
  }
  tasks_posted_.notify_all();
}

// Tasks run in posting order, including those posted by a running task, so a task that keeps
// posting itself would keep this from returning.
void FakePlatform::drain() {
  for (;;) {
    std::function<void()> task;
    {
      // The lock covers only taking the task out. The task runs without it, because it may call
      // post(), which locks the same mutex.
      std::lock_guard lock(tasks_mutex_);
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

bool FakePlatform::run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  // The deadline is fixed once, so tasks that keep arriving do not extend the limit.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    drain();
    if (done()) return true;
    std::unique_lock lock(tasks_mutex_);
    // Only a posted task wakes this wait. A condition that becomes true without one is noticed at
    // the deadline, by the last call of done().
    if (!tasks_posted_.wait_until(lock, deadline, [this] { return !tasks_.empty(); })) return done();
  }
}

bool FakePlatform::create_window(const WindowSpec& spec) {
  const auto& label = spec.config.label;
  // A duplicate label leaves the existing window untouched and logs nothing.
  if (windows_.contains(label)) return false;
  Window w;
  // The spec is kept as it was asked for; later operations change the fields copied from it below.
  w.spec = spec;
  w.visible = spec.config.visible;
  w.skip_taskbar = spec.config.skip_taskbar;
  w.closable = spec.config.closable;
  w.resizable = spec.config.resizable;
  w.decorations = spec.config.decorations;
  w.shadow = spec.config.shadow;
  w.focus_on_map = spec.config.focus;
  w.title_bar_style = spec.config.title_bar_style;
  w.title = spec.config.title;
  w.size = {spec.config.width, spec.config.height};
  // A deferred window has an empty address until load_url(), and when_painted() relies on that to
  // answer at once.
  w.url = spec.load_now ? spec.url : "";
  windows_.emplace(label, std::move(w));
  record("create " + label + (spec.load_now ? " " + spec.url : " (deferred)"));
  return true;
}

bool FakePlatform::destroy_window(const std::string& label) {
  if (windows_.erase(label) == 0) return false;
  // Callbacks waiting for a paint are dropped without being called. The window and its waiters are
  // gone before on_destroyed() runs, so a handler no longer finds the label.
  pointer_watchers_.erase(label);
  awaiting_paint_.erase(label);
  record("destroy " + label);
  if (events_) events_->on_destroyed(label);
  return true;
}

std::vector<std::string> FakePlatform::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& [label, _] : windows_) labels.push_back(label);
  return labels;
}

// An unknown window fails without a log line, while a refused operation fails with one: after
// refuse("show", "main"), show("main") logs "refused show main". Refusals match the exact text of
// `what`, so setters that pass a different word for each value are refused per value: refusing
// "closable" still lets "not_closable" through.
bool FakePlatform::op(const std::string& what, const std::string& label, const std::function<void(Window&)>& f) {
  const auto it = windows_.find(label);
  if (it == windows_.end()) return false;
  if (refused_ops_.contains(what + " " + label)) {
    record("refused " + what + " " + label);
    return false;
  }
  // The line is logged before f runs; present() depends on this to extend it.
  record(what + " " + label);
  f(it->second);
  return true;
}

// The pointer stays valid while other windows come and go, since std::map does not move its
// elements, but not after this window is destroyed.
FakePlatform::Window* FakePlatform::window(const std::string& label) {
  const auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : &it->second;
}

bool FakePlatform::show(const std::string& label) {
  return op("show", label, [](Window& w) { w.visible = true; });
}
bool FakePlatform::hide(const std::string& label) {
  // Hiding takes the focus away too, whereas show() does not give it back.
  return op("hide", label, [](Window& w) {
    w.visible = false;
    w.focused = false;
  });
}
bool FakePlatform::focus(const std::string& label) {
  return op("focus", label, [](Window& w) { w.focused = true; });
}
bool FakePlatform::unminimize(const std::string& label) {
  return op("unminimize", label, [](Window& w) { w.minimized = false; });
}

// True means that the window existed, even when the handler kept it open. user_close() differs: it
// returns true only when the window closed, and it logs no request.
bool FakePlatform::request_close(const std::string& label) {
  if (!windows_.contains(label)) return false;
  record("request_close " + label);
  if (!events_ || events_->on_close_requested(label)) destroy_window(label);
  return true;
}

std::optional<bool> FakePlatform::is_visible(const std::string& label) const {
  const auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second.visible;
}

bool FakePlatform::set_title(const std::string& label, const std::string& title) {
  return op("title", label, [&](Window& w) { w.title = title; });
}
bool FakePlatform::set_skip_taskbar(const std::string& label, bool skip) {
  return op(skip ? "skip_taskbar" : "taskbar", label, [&](Window& w) { w.skip_taskbar = skip; });
}
bool FakePlatform::set_closable(const std::string& label, bool closable) {
  return op(closable ? "closable" : "not_closable", label, [&](Window& w) { w.closable = closable; });
}
bool FakePlatform::set_resizable(const std::string& label, bool resizable) {
  return op(resizable ? "resizable" : "not_resizable", label, [&](Window& w) { w.resizable = resizable; });
}
bool FakePlatform::set_theme(const std::string& label, std::optional<Theme> theme) {
  const char* name = !theme ? "theme_system" : *theme == Theme::Dark ? "theme_dark" : "theme_light";
  return op(name, label, [&](Window& w) { w.theme = theme; });
}
std::optional<Theme> FakePlatform::theme(const std::string& label) const {
  const auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  // A window without its own theme follows the system theme. The value from set_app_theme() plays
  // no part here.
  return it->second.theme.value_or(system_theme_);
}
void FakePlatform::set_app_theme(std::optional<Theme> theme) {
  record(!theme ? "app_theme_system" : *theme == Theme::Dark ? "app_theme_dark" : "app_theme_light");
  app_theme_ = theme;
}
std::optional<double> FakePlatform::scale_factor(const std::string& label) const {
  const auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second.scale;
}
std::optional<Point> FakePlatform::outer_position(const std::string& label) const {
  const auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second.position;
}
std::optional<Size> FakePlatform::outer_size(const std::string& label) const {
  const auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second.size;
}
bool FakePlatform::set_position(const std::string& label, Point logical) {
  // As a real window lands: on the nearest whole physical pixel, halves away from zero.
  return op("position", label, [&](Window& w) {
    // At scale 1.5 a logical x of 3 becomes 4.5 and lands on 5, and -3 lands on -5.
    w.position = {std::round(logical.x * w.scale), std::round(logical.y * w.scale)};
  });
}
bool FakePlatform::center(const std::string& label) {
  // Only the log line is produced; the stored position does not change.
  return op("center", label, [](Window&) {});
}
bool FakePlatform::start_dragging(const std::string& label) {
  return op("drag", label, [](Window&) {});
}
std::optional<std::string> FakePlatform::title(const std::string& label) const {
  const auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second.title;
}
std::optional<bool> FakePlatform::is_fullscreen(const std::string& label) const {
  const auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second.fullscreen;
}
bool FakePlatform::set_fullscreen(const std::string& label, bool fullscreen) {
  return op(fullscreen ? "fullscreen" : "unfullscreen", label, [&](Window& w) { w.fullscreen = fullscreen; });
}

bool FakePlatform::load_url(const std::string& label, const std::string& url) {
  // The address is part of the operation's name, so the log reads "load <url> <label>", and a
  // refusal must name "load <url>".
  return op("load " + url, label, [&](Window& w) {
    w.url = url;
    // Those waiting for the previous page's paint are dropped uncalled; a later paint() belongs to
    // the new page.
    awaiting_paint_.erase(label);
  });
}

std::string FakePlatform::url(const std::string& label) const {
  const auto it = windows_.find(label);
  return it == windows_.end() ? std::string() : it->second.url;
}

// This bypasses op(), so refuse() has no effect on it. The log names only the window; the script
// text is kept on the window, where dispatched() reads it.
bool FakePlatform::evaluate_script(const std::string& label, const std::string& script) {
  const auto it = windows_.find(label);
  if (it == windows_.end()) return false;
  it->second.scripts.push_back(script);
  record("eval " + label);
  return true;
}

void FakePlatform::when_painted(const std::string& label, std::function<void()> done) {
  record("await_paint " + label);
  const auto it = windows_.find(label);
  // With no window or no page there is no paint to wait for, so the callback runs now, before this
  // returns.
  if (it == windows_.end() || it->second.url.empty()) {
    done();
    return;
  }
  awaiting_paint_.emplace(label, std::move(done));
}

void FakePlatform::paint(const std::string& label) {
  const auto [from, to] = awaiting_paint_.equal_range(label);
  std::vector<std::function<void()>> waiting;
  // The callbacks are moved out and their entries erased before any of them runs, because one may
  // call when_painted() or load_url() and change the map. One that waits again is kept for the
  // next paint().
  for (auto it = from; it != to; ++it) waiting.push_back(std::move(it->second));
  awaiting_paint_.erase(from, to);
  for (auto& done : waiting) done();
  drain();
}

void FakePlatform::open_uri(const std::string& uri, std::function<void(std::optional<std::string> error)> done) {
  record("open_uri " + uri);
  // The failure text is copied at the time of the call, so a later fail_open_uri() does not alter
  // an answer already queued.
  post([done = std::move(done), failure = open_uri_failure_] {
    if (done) done(failure);
  });
}

std::optional<std::string> FakePlatform::spawn(const std::vector<std::string>& argv) {
  std::string line = "spawn";
  for (const auto& arg : argv) line += " " + arg;
  record(std::move(line));
  return spawn_failure_;
}

std::vector<std::string> FakePlatform::log_lines(const std::string& prefix) const {
  std::vector<std::string> lines;
  for (const auto& line : log_) {
    if (line.starts_with(prefix)) lines.push_back(line);
  }
  return lines;
}

std::optional<Reply> FakePlatform::send(const std::string& label, const std::string& message,
                                        const std::optional<std::string>& url, bool main_frame,
                                        std::optional<std::string> origin) {
  // The slot is read right after the tasks have run; an answer that comes later is lost to this
  // caller, who needs send_later() for it.
  return *send_later(label, message, url, main_frame, std::move(origin));
}

std::shared_ptr<std::optional<Reply>> FakePlatform::send_later(const std::string& label, const std::string& message,
                                                               const std::optional<std::string>& url, bool main_frame,
                                                               std::optional<std::string> origin) {
  // The slot is shared with the reply callback, so it stays alive for a late answer even if the
  // caller has dropped it.
  auto answer = std::make_shared<std::optional<Reply>>();
  const auto it = windows_.find(label);
  Caller caller{label,      label, url.value_or(it == windows_.end() ? std::string() : it->second.url),
                main_frame, false, {}};
  if (origin) {
    caller.origin = *origin;
  } else {
    const auto authority = caller.url.find("://");
    caller.origin = authority == std::string::npos ? "null" : caller.url.substr(0, caller.url.find('/', authority + 3));
  }
  if (events_) events_->on_message(caller, message, [answer](Reply r) { *answer = std::move(r); });
  drain();
  return answer;
}

bool FakePlatform::user_close(const std::string& label) {
  if (!windows_.contains(label)) return false;
  // Without an event handler nobody can object, so the window closes.
  if (events_ && !events_->on_close_requested(label)) return false;
  destroy_window(label);
  return true;
}

void FakePlatform::finish_load(const std::string& label) {
  const auto it = windows_.find(label);
  if (it == windows_.end() || !events_) return;
  // A copy, since a handler may load another address or destroy the window between the phases.
  const std::string url = it->second.url;
  events_->on_page_load(label, url, LoadPhase::Started);
  events_->on_page_load(label, url, LoadPhase::Committed);
  events_->on_page_load(label, url, LoadPhase::Finished);
  drain();
}

void FakePlatform::redirected_load(const std::string& label, const std::vector<std::string>& hops) {
  const auto it = windows_.find(label);
  if (it == windows_.end() || !events_ || hops.empty()) return;
  // The final address is set before any event, so a handler that asks url() during the first hop
  // already gets the last one.
  it->second.url = hops.back();
  for (const auto& hop : hops) events_->on_page_load(label, hop, LoadPhase::Started);
  events_->on_page_load(label, hops.back(), LoadPhase::Committed);
  events_->on_page_load(label, hops.back(), LoadPhase::Finished);
  drain();
}

void FakePlatform::change_theme(const std::string& label, Theme theme) {
  if (events_) events_->on_theme_changed(label, theme);
}

void FakePlatform::change_system_theme(Theme theme) {
  // Set before the events go out, so theme() already answers with the new value inside a handler.
  system_theme_ = theme;
  // The loop runs over a copy of the labels, so handlers may create or destroy windows. Windows
  // with a theme of their own are notified as well.
  for (const auto& label : window_labels()) change_theme(label, theme);
  drain();
}

bool FakePlatform::end_session(int code) {
  // The handler may veto the exit; then no exit code is set and nothing is logged.
  const bool allowed = !events_ || events_->on_exit_requested(code);
  if (allowed) quit(code);
  return allowed;
}

void FakePlatform::show_message(const MessageDialog& dialog, MessageAnswer done) {
  record("message " + dialog.parent + " " + dialog.title);
  // The dialog goes into the lasting history and its answer into the queue; answering shortens
  // only the queue. show_choice() shares this history but has its own queue, so the two kinds are
  // answered independently.
  message_dialogs_.push_back(dialog);
  pending_messages_.push_back(std::move(done));
}

void FakePlatform::show_choice(const MessageDialog& dialog, ChoiceAnswer done) {
  record("choice " + dialog.parent + " " + dialog.title);
  message_dialogs_.push_back(dialog);
  pending_choices_.push_back(std::move(done));
}

void FakePlatform::show_save_dialog(const FileDialog& dialog, SaveAnswer done) {
  record("save_dialog " + dialog.parent + " " + dialog.file_name);
  save_dialogs_.push_back(dialog);
  pending_saves_.push_back(std::move(done));
}

void FakePlatform::show_open_dialog(const FileDialog& dialog, OpenAnswer done) {
  record("open_dialog " + dialog.parent);
  open_dialogs_.push_back(dialog);
  pending_opens_.push_back(std::move(done));
}

namespace {
// Takes the oldest answer out first: answering may show the next dialog.
template <class Answer, class Value>
bool answer_oldest(std::deque<Answer>& pending, Value value) {
  if (pending.empty()) return false;
  Answer done = std::move(pending.front());
  pending.pop_front();
  // A dialog shown without a callback still counts as answered.
  if (done) done(std::move(value));
  return true;
}
}  // namespace

bool FakePlatform::answer_message(bool ok) {
  const bool answered = answer_oldest(pending_messages_, ok);
  // Queued tasks run even when no dialog was waiting.
  drain();
  return answered;
}

bool FakePlatform::answer_choice(Choice choice) {
  const bool answered = answer_oldest(pending_choices_, choice);
  drain();
  return answered;
}

std::shared_ptr<std::optional<bool>> FakePlatform::request_permission(const std::string& label,
                                                                      const std::string& origin,
                                                                      std::vector<PermissionKind> kinds) {
  // The slot stays empty until the handler answers, which may be after this returns; an empty slot
  // therefore differs from a denial. Without a handler the request is denied at once.
  auto slot = std::make_shared<std::optional<bool>>();
  const PermissionRequest request{label, origin, std::move(kinds)};
  PermissionAnswer answer([slot](bool allow) { *slot = allow; }, false);
  if (events_) {
    events_->on_permission_request(request, std::move(answer));
  } else {
    answer(false);
  }
  drain();
  return slot;
}

std::shared_ptr<std::optional<PermissionState>> FakePlatform::query_permission(const std::string& label,
                                                                               const std::string& origin,
                                                                               PermissionKind kind) {
  auto slot = std::make_shared<std::optional<PermissionState>>();
  const PermissionRequest request{label, origin, {kind}};
  PermissionStateAnswer answer([slot](PermissionState state) { *slot = state; }, PermissionState::Denied);
  if (events_) {
    events_->on_permission_query(request, std::move(answer));
  } else {
    answer(PermissionState::Denied);
  }
  drain();
  return slot;
}

bool FakePlatform::answer_save(std::optional<std::string> path) {
  const bool answered = answer_oldest(pending_saves_, std::move(path));
  drain();
  return answered;
}

bool FakePlatform::answer_open(std::vector<std::string> paths) {
  const bool answered = answer_oldest(pending_opens_, std::move(paths));
  drain();
  return answered;
}

bool FakePlatform::set_menu_bar(const std::string& label, const Menu& menu) {
  return op("menu_bar", label, [&](Window& w) { w.menu_bar = menu; });
}

bool FakePlatform::set_menu_item_enabled(const std::string& label, const std::string& id, bool enabled) {
  Window* w = window(label);
  if (!w || !w->menu_bar) return false;
  MenuEntry* entry = find_menu_entry(*w->menu_bar, id);
  if (!entry) return false;
  // The entry belongs to the window's own menu, so the click methods see the change. A missing
  // window, menu or entry fails without a log line.
  entry->enabled = enabled;
  record("menu_enabled " + label + " " + id + (enabled ? " on" : " off"));
  return true;
}

bool FakePlatform::create_tray(const TraySpec& spec) {
  if (trays_.contains(spec.id)) return false;
  Tray t;
  t.spec = spec;
  t.visible = spec.visible;
  t.title = spec.title;
  trays_.emplace(spec.id, std::move(t));
  record("tray_create " + spec.id);
  return true;
}

FakePlatform::Tray* FakePlatform::tray(const std::string& id) {
  const auto it = trays_.find(id);
  return it == trays_.end() ? nullptr : &it->second;
}

bool FakePlatform::set_tray_menu(const std::string& id, const Menu& menu) {
  Tray* t = tray(id);
  if (!t) return false;
  t->menu = menu;
  record("tray_menu " + id);
  return true;
}

bool FakePlatform::set_tray_visible(const std::string& id, bool visible) {
  Tray* t = tray(id);
  if (!t) return false;
  t->visible = visible;
  record((visible ? "tray_show " : "tray_hide ") + id);
  return true;
}

bool FakePlatform::set_tray_title(const std::string& id, const std::string& title) {
  Tray* t = tray(id);
  if (!t) return false;
  t->title = title;
  record("tray_title " + id + " " + title);
  return true;
}

namespace {
bool clickable_item(const std::optional<Menu>& menu, const std::string& id) {
  if (!menu) return false;
  const MenuEntry* entry = find_menu_entry(*menu, id);
  // Submenus and edit entries do not count, even when enabled; edit entries go through
  // click_edit_entry().
  return entry && entry->kind == MenuEntry::Kind::Item && entry->enabled;
}

// Searches depth first and returns the first match, enabled or not. A disabled entry thus hides a
// later enabled one with the same command, and click_edit_entry() then fails.
const MenuEntry* find_edit(const Menu& menu, EditCommand command) {
  for (const auto& entry : menu) {
    if (entry.kind == MenuEntry::Kind::Edit && entry.edit == command) return &entry;
    if (entry.kind == MenuEntry::Kind::Submenu) {
      if (const MenuEntry* found = find_edit(entry.entries, command)) return found;
    }
  }
  return nullptr;
}
}  // namespace

bool FakePlatform::click_menu_item(const std::string& label, const std::string& id) {
  Window* w = window(label);
  if (!w || !clickable_item(w->menu_bar, id)) return false;
  if (events_) events_->on_menu_item(id);
  drain();
  return true;
}

bool FakePlatform::click_edit_entry(const std::string& label, EditCommand command) {
  Window* w = window(label);
  if (!w || !w->menu_bar) return false;
  const MenuEntry* entry = find_edit(*w->menu_bar, command);
  if (!entry || !entry->enabled) return false;
  // No event is raised for an edit command; it is only noted on the window.
  w->edits.push_back(command);
  return true;
}

bool FakePlatform::click_tray_item(const std::string& tray_id, const std::string& id) {
  Tray* t = tray(tray_id);
  if (!t || !clickable_item(t->menu, id)) return false;
  if (events_) events_->on_menu_item(id);
  drain();
  return true;
}

bool FakePlatform::activate_tray(const std::string& tray_id) {
  if (!trays_.contains(tray_id)) return false;
  if (events_) events_->on_tray_activated(tray_id);
  drain();
  return true;
}

std::vector<std::string> FakePlatform::scripts_run_on(const std::string& label, const std::string& url) const {
  std::vector<std::string> out;
  const auto it = windows_.find(label);
  if (it == windows_.end()) return out;
  for (const auto& s : it->second.spec.scripts) {
    if (page_script_runs_on(s.only_on, url)) out.push_back(s.source);
  }
  return out;
}

std::vector<std::string> FakePlatform::dispatched(const std::string& label) const {
  static const std::string prefix = "window.__SHELL__&&window.__SHELL__.__dispatch(";
  std::vector<std::string> out;
  const auto it = windows_.find(label);
  if (it == windows_.end()) return out;
  for (const auto& s : it->second.scripts) {
    // Strips the call around the payload: the prefix followed by {"a":1} and ")" yields {"a":1}.
    // The prefix ends in "(", so a script that passes both tests is longer than the prefix and the
    // length cannot underflow. A script with anything after the closing parenthesis is left out.
    if (s.starts_with(prefix) && s.ends_with(")")) out.push_back(s.substr(prefix.size(), s.size() - prefix.size() - 1));
  }
  return out;
}

}  // namespace shell

namespace shell {

std::optional<std::string> FakePlatform::watch_global_keys(std::vector<std::string> keys, GlobalKeyHandler on_key) {
  std::string line = "watch_global_keys";
  for (const auto& key : keys) line += " " + key;
  record(line);
  // A failed attempt is still logged and leaves an earlier handler in place.
  if (watch_failure_) return watch_failure_;
  const std::lock_guard lock(key_watcher_mutex_);
  // The keys serve only the log line; press_global_key() passes any key to the handler.
  key_watcher_ = std::move(on_key);
  return std::nullopt;
}

void FakePlatform::unwatch_global_keys() {
  record("unwatch_global_keys");
  const std::lock_guard lock(key_watcher_mutex_);
  key_watcher_ = nullptr;
}

bool FakePlatform::press_global_key(const GlobalKey& key) {
  const std::lock_guard lock(key_watcher_mutex_);
  if (!key_watcher_) return false;
  // The handler runs with the mutex held, so it must not call watch_global_keys() or
  // unwatch_global_keys() itself: std::mutex is not recursive.
  key_watcher_(key);
  return true;
}

void FakePlatform::read_clipboard_text(std::function<void(std::optional<std::string>)> done) {
  record("read_clipboard_text");
  // The text is captured now, so a clipboard change before the task runs does not show in this
  // answer.
  post([done = std::move(done), text = clipboard_text_] { done(text); });
}

bool FakePlatform::present(const std::string& label, std::uint32_t time) {
  return op("present", label, [time, this](Window& w) {
    w.visible = true;
    w.minimized = false;
    w.focused = true;
    // Extends the line op() has just logged, giving "present main 42" for time 42. Nothing may be
    // logged between the two.
    log_.back() += " " + std::to_string(time);
  });
}

}  // namespace shell
