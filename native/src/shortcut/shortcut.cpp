/*
 * Carries a completed copy shortcut from the watcher's thread to a translator window. on_key()
 * feeds the key rules and posts a fire to the event loop, where on_shortcut() checks the setting
 * and asks for the clipboard; deliver() then picks main or mini. The text for main is also kept in
 * the process state, so that a page can ask for it with text_translation_ready.
 */
#include "shortcut/shortcut.h"

#include <utility>

#include "app/process_state.h"
#include "app/store.h"
#include "app/utils.h"
#include "report/report.h"
#include "windows/click_log.h"
#include "windows/webview_window.h"

namespace zarevo {

namespace {

// Names the watcher knows the keys by, in the order of Key.
const std::vector<std::string> kWatchedKeys = {"Control_L", "c"};

// The index is a position in kWatchedKeys, so the list and these cases must change together.
Key key_of(int index) {
  if (index == 0) return Key::LeftControl;
  if (index == 1) return Key::C;
  return Key::Other;
}

void emit_to_main(shell::App& app, const char* event, const std::string& text) {
  if (!app.emit_to("main", event, text)) report(Level::Error, std::string("emit of ") + event + " to main failed");
}

// A clipboard text arrived for a fire.
void deliver(shell::App& app, const std::string& clipboard, std::uint32_t time) {
  const std::string text = percent_encode(clipboard);
  auto& platform = app.platform();
  if (!platform.has_window("main")) {
    report(Level::Error, "[handle_key_press] main webview window not found");
  } else if (platform.is_visible("main").value_or(false)) {
    // Stored before the navigation: a page that loads because of it may not listen yet when the
    // event below goes out, and can fetch the text instead.
    process_state().shortcut_text.set(text);
    navigate_main(app, kShortcutPath);
    platform.present("main", time);
    emit_to_main(app, "onTextTranslationRequest", text);
  } else {
    show_mini_translation(app, text, time);
  }
  emit_log_click(app, kDesktopClicks, "sho.text");
}

}  // namespace

KeyWatch::KeyWatch(shell::App& app, std::shared_ptr<shell::store::Stores> stores)
    : app_(app), stores_(std::move(stores)) {}

KeyWatch::~KeyWatch() {
  stop();
}

void KeyWatch::start() {
  if (live_) return;
  // Each start makes its own flag; fires still queued from an earlier watch keep the old one,
  // which stays false.
  live_ = std::make_shared<bool>(true);
  records_ = {};
  const auto error =
      app_.platform().watch_global_keys(kWatchedKeys, [this](const shell::GlobalKey& key) { on_key(key); });
  if (!error) return;
  // With the flag gone a later start() can try again, and stop() has nothing to do.
  live_.reset();
  report(Level::Error, "[listen global event] keyboard (" + *error + ")");
}

void KeyWatch::stop() {
  if (!live_) return;
  // First the thread ends, then the flag goes: on_key() copies live_ without a lock, so resetting
  // it earlier would race with that copy.
  app_.platform().unwatch_global_keys();
  *live_ = false;
  live_.reset();
}

void KeyWatch::on_key(const shell::GlobalKey& key) {
  if (!records_.handle(key_of(key.key), key.released, key.time)) return;
  // Copied here: the loop may run the task after this watch has gone.
  app_.platform().post([live = live_, a = &app_, stores = stores_, time = key.time] {
    // Read on the loop, where stop() also writes it, so a plain bool is enough.
    if (*live) on_shortcut(*a, *stores, time);
  });
}

void on_shortcut(shell::App& app, shell::store::Stores& stores, std::uint32_t time) {
  // Looked up at each fire, so a changed setting counts without restarting the watcher; any value
  // but "disabled" leaves the shortcut on.
  if (read_store_string(stores, "globalShortCut") == "disabled") return;
  shell::App* const a = &app;
  app.platform().read_clipboard_text([a, time](std::optional<std::string> text) {
    if (!text || text->empty()) return;
    deliver(*a, *text, time);
  });
}

void show_mini_translation(shell::App& app, const std::string& text, std::uint32_t time) {
  auto& platform = app.platform();
  if (!platform.has_window("mini")) return;
  if (!app.emit_to("mini", "onTranslationReady", text)) report(Level::Error, "emit of onTranslationReady failed");
  // mini is built to stay on top; presenting it shows and focuses it.
  if (!platform.center("mini")) report(Level::Error, "show_mini_translation: mini cannot be centred");
  if (!platform.present("mini", time)) report(Level::Error, "show_mini_translation: mini cannot be shown");
}

void fill_shortcut_commands(CommandTable& table, shell::App& app) {
  shell::App* const a = &app;
  table.fill<"mini_mode_off">([a](shell::Invocation& call, const MiniModeOff& args) {
    emit_log_click(*a, kDesktopClicks, "sho.textedit");
    process_state().shortcut_text.set(args.text);
    hide_webview_window(*a, "mini");
    navigate_main(*a, args.url);
    if (!args.text.empty()) emit_to_main(*a, "onTextTranslationRequest", args.text);
    call.resolve();
  });
  table.fill<"text_translation_ready">([a](shell::Invocation& call, const NoArgs&) {
    // Takes the text and leaves an empty one, so asking twice does not send it twice.
    const std::string text = process_state().shortcut_text.exchange({});
    if (!text.empty()) emit_to_main(*a, "onTextTranslationRequest", text);
    call.resolve();
  });
}

}  // namespace zarevo
