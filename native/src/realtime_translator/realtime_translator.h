#pragma once

// The real-time translator's windows: the floating subtitle window that the site in main
// opens for a speech session, its language list and its settings panel, and the way back to
// main. The three windows are declared and live for the whole run; these commands only fill,
// theme, place, show and hide them. Everything runs on the event loop.

#include <chrono>
#include <string>

#include "commands/command_table.h"
#include "realtime_translator/hover_poller.h"
#include "shell/app.h"

namespace zarevo::realtime_translator {

inline constexpr double kHoverMargin = 5.0;
inline constexpr const char* kRecordingPath = "/voice/recording";
// Loads the site's voice page anew in main, whatever main shows.
inline constexpr const char* kRefreshScript = "\n            window.location.href=\"/voice\";\n        ";

class RealtimeTranslator {
public:
  explicit RealtimeTranslator(shell::App& app, HoverPoller::Clock clock = std::chrono::steady_clock::now);

  // show_realtime_translator: the page's start data (to the subtitle window only), the dark
  // theme, shown and focused, the hover polling unless it runs, then main and its companions
  // go. Nothing at all without the subtitle window.
  void open(const ShowRealtimeTranslator& args);
  // hide_realtime_translator: the three windows hidden, the polling stopped, the health check
  // false to main, and main back (sent to the recording page first while translating). Main
  // comes back with its taskbar entry however the subtitle window was closed.
  void hide(bool is_translating);
  // realtime_translator_history, realtime_translator_refresh: main forward, the subtitle
  // window left open.
  void history();
  void refresh();

  // realtime_translator_language_open toggles the list: shown, it is hidden; hidden, it is
  // filled, themed, centred over the subtitle window and shown.
  void language_open(const RealtimeTranslatorLanguageOpen& args);
  // The list's choice goes to the subtitle window once per opening of the list; the list is
  // asked to close in any case.
  void language_select(const std::string& selected);
  void language_close();

  void settings_open();
  void settings_close();
  void settings_select(const RealtimeTranslatorSettingsSelect& args);

  // A close request of the subtitle window from the desktop ends it as the page's own close
  // does, but for the page's state, which only the page knows.
  void on_window_event(const shell::WindowEvent& event);

  bool polling() const { return poller_.running(); }

private:
  void bring_main_forward();

  shell::App& app_;
  HoverPoller poller_;
  bool choice_open_ = false;  // the list is showing an opening whose choice is still to come
};

// Fills the real-time translator's commands and listens for its windows' close requests;
// `translator` must outlive both.
void fill_realtime_translator(CommandTable& table, shell::App& app, RealtimeTranslator& translator);

}  // namespace zarevo::realtime_translator
