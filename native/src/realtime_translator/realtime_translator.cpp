/*
 * Runs the subtitle window and its two panels in answer to page commands and to desktop close
 * requests. The opening methods send a window its data, theme it and, for the panels, centre it
 * before asking for it to be shown. A step that fails is reported and the sequence carries on. The
 * hover poller is started by open and stopped by hide, while choice_open_ ties the language list's
 * methods together so that one opening passes on one choice at most.
 */
#include "realtime_translator/realtime_translator.h"

#include <array>

#include "app/utils.h"
#include "realtime_translator/payloads.h"
#include "realtime_translator/placement.h"
#include "report/report.h"
#include "windows/webview_window.h"

namespace zarevo::realtime_translator {

namespace {

// The order in which hiding the subtitle window takes its windows away.
constexpr std::array<const char*, 3> kWindowsToHide = {kLanguageWindow, kSubtitleWindow, kSettingsWindow};

// Reports and returns, so callers carry on with their remaining steps: a failed emit, for
// instance, does not keep a window from being shown.
void expect(bool done, const std::string& what) {
  if (!done) report(Level::Error, what + " failed");
}

// The three windows are always dark: re-theming all windows leaves them out.
void make_dark(shell::App& app, const std::string& label) {
  // A page that cannot take the script keeps its look; the window is shown all the same.
  app.platform().evaluate_script(label, color_theme_script("dark"));
}

// A placement error ends here as a report carrying the command's name. The callers still open the
// panel afterwards, wherever it then stands.
void centre_panel(shell::App& app, const std::string& panel, const char* command) {
  if (!app.platform().has_window(kSubtitleWindow)) return;  // it opens where it was
  if (const auto error = centre_over(app.platform(), panel, kSubtitleWindow)) {
    report(Level::Error, std::string("[") + command + "] " + *error);
  }
}

}  // namespace

RealtimeTranslator::RealtimeTranslator(shell::App& app, HoverPoller::Clock clock)
    : app_(app), poller_(app, std::move(clock)) {}

void RealtimeTranslator::open(const ShowRealtimeTranslator& args) {
  auto& platform = app_.platform();
  if (!platform.has_window(kSubtitleWindow)) return;
  // Data and theme are requested before the window is shown, so that it need not first appear with
  // the content of an earlier session.
  expect(app_.emit_to_ordered(kSubtitleWindow, kInitData, init_data_payload(args)),
         "[open_realtime_translator] emit of onRealtimeTranslatorInitData");
  make_dark(app_, kSubtitleWindow);
  show_webview_window(app_, kSubtitleWindow, true);
  poller_.start(kHoverMargin);
  // Comes last, after the subtitle window has been asked to show, so main does not go before its
  // replacement has been requested.
  hide_main_windows(app_);
}

void RealtimeTranslator::hide(bool is_translating) {
  // The subtitle window is taken away together with its panels, since neither panel has a use
  // without it.
  for (const char* label : kWindowsToHide) hide_webview_window(app_, label);
  // Drops a choice still pending, so a language_select arriving after this sends nothing to the
  // hidden subtitle window.
  choice_open_ = false;
  poller_.stop();
  // Sent after the stop: no "true" of the polling can follow it.
  emit_audio_transcript_health_check(app_, "main", false);
  if (is_translating) {
    navigate_main(app_, kRecordingPath);  // also brings back the taskbar entry
  } else {
    bring_main_forward();
  }
}

// The shared way back to main for hide without a translation, history and refresh. It does not
// touch the subtitle window or the poller.
void RealtimeTranslator::bring_main_forward() {
  open_webview_window(app_, "main", true);
  // Opening alone would leave main on screen without a taskbar entry, out of the user's
  // reach once another window covers it.
  if (app_.platform().has_window("main")) {
    // Runs only when main exists, so that an absent window is not also reported as a failed
    // taskbar change.
    expect(app_.platform().set_skip_taskbar("main", false), "[realtime_translator] taskbar entry of main");
  }
}

void RealtimeTranslator::history() {
  // The event goes out before main is brought forward; if it fails, that is reported and main
  // still comes up.
  expect(app_.emit_to("main", kTranscriptCommand, "history"), "[realtime_translator_history] emit");
  bring_main_forward();
}

void RealtimeTranslator::refresh() {
  auto& platform = app_.platform();
  // The script replaces the page main is showing, so whatever that page held is left behind.
  // Without main the script is skipped.
  if (platform.has_window("main")) platform.evaluate_script("main", kRefreshScript);
  bring_main_forward();
}

void RealtimeTranslator::language_open(const RealtimeTranslatorLanguageOpen& args) {
  auto& platform = app_.platform();
  if (!platform.has_window(kLanguageWindow)) return;
  // An unknown visibility counts as hidden: the list is then filled and opened again rather than
  // hidden.
  if (platform.is_visible(kLanguageWindow).value_or(false)) {
    hide_webview_window(app_, kLanguageWindow);
    // Toggling the list away ends its opening without a choice, just as language_close does.
    choice_open_ = false;
    return;
  }
  // The list page draws its own title bar.
  expect(platform.set_decorations(kLanguageWindow, false), "[realtime_translator_language_open] decorations off");
  // Sent at each opening, before the list is shown, so the list works from this call's arguments
  // and not from those of an earlier opening.
  expect(app_.emit_to_ordered(kLanguageWindow, kLanguageData, language_data_payload(args)),
         "[realtime_translator_language_open] emit of onRealtimeTranslatorLanguageData");
  make_dark(app_, kLanguageWindow);
  // Placed while still hidden, so the user does not see the list jump to the centre.
  centre_panel(app_, kLanguageWindow, "realtime_translator_language_open");
  open_webview_window(app_, kLanguageWindow, false);
  // Arms language_select for one choice. The early return for a missing list window leaves the
  // flag as it was.
  choice_open_ = true;
}

// The flag is tested after the close request, so the list goes away even when the choice is
// ignored. After one opening, a first select finds true, clears it and emits; a second finds false
// and returns.
void RealtimeTranslator::language_select(const std::string& selected) {
  close_webview_window(app_, kLanguageWindow);
  // A second click in the same opening (the list is still closing) chooses nothing more.
  if (!choice_open_) return;
  // Cleared before the emit, so a failed emit also uses up this opening's choice.
  choice_open_ = false;
  expect(app_.emit_to(kSubtitleWindow, kLanguageSelect, selected),
         "[realtime_translator_language_select] emit of onRealtimeTranslatorLanguageSelect");
}

// Hiding alone is not enough: with the flag left set, a late select would still reach the subtitle
// window.
void RealtimeTranslator::language_close() {
  hide_webview_window(app_, kLanguageWindow);
  choice_open_ = false;
}

void RealtimeTranslator::settings_open() {
  auto& platform = app_.platform();
  // Only the preparation depends on the window being there; the open call below is made either
  // way.
  if (platform.has_window(kSettingsWindow)) {
    expect(platform.set_decorations(kSettingsWindow, false), "[realtime_translator_settings_open] decorations off");
    // The event carries no data, so it serves purely as a signal to the settings page.
    expect(app_.emit_to(kSettingsWindow, kSettingsData, nullptr),
           "[realtime_translator_settings_open] emit of onRealtimeTranslatorSettingsData");
    make_dark(app_, kSettingsWindow);
    centre_panel(app_, kSettingsWindow, "realtime_translator_settings_open");
  }
  open_webview_window(app_, kSettingsWindow, false);
}

void RealtimeTranslator::settings_close() {
  hide_webview_window(app_, kSettingsWindow);
}

// Forwards the selection and leaves the panel open, so several settings can be changed in one
// opening. Unlike a language choice, nothing limits how often this may be sent.
void RealtimeTranslator::settings_select(const RealtimeTranslatorSettingsSelect& args) {
  expect(app_.emit_to_ordered(kSubtitleWindow, kSettingsSelect, settings_select_payload(args)),
         "[realtime_translator_settings_select] emit of onRealtimeTranslatorSettingsSelect");
}

void RealtimeTranslator::on_window_event(const shell::WindowEvent& event) {
  // The poller gets every window event, before the filter below drops those that are not close
  // requests of the subtitle window.
  poller_.on_window_event(event);
  if (event.kind != shell::WindowEventKind::CloseRequested || event.label != kSubtitleWindow || !event.close) return;
  // Without this the desktop's close would go ahead and the window would be gone for the next
  // open; it is hidden instead.
  event.close->prevent();
  // With false, main is brought forward on the page it already shows, not sent to the recording
  // page.
  hide(false);
}

void fill_realtime_translator(CommandTable& table, shell::App& app, RealtimeTranslator& translator) {
  // Handlers outlive this call, so they capture a copy of the pointer rather than a reference to a
  // local. Each one resolves its call once the method returns; as the methods return nothing, a
  // failed step shows up in the reports and not in the page's answer.
  RealtimeTranslator* const t = &translator;
  table.fill<"show_realtime_translator">([t](shell::Invocation& call, const ShowRealtimeTranslator& args) {
    t->open(args);
    call.resolve();
  });
  table.fill<"hide_realtime_translator">([t](shell::Invocation& call, const HideRealtimeTranslator& args) {
    t->hide(args.is_translating);
    call.resolve();
  });
  table.fill<"realtime_translator_history">([t](shell::Invocation& call, const NoArgs&) {
    t->history();
    call.resolve();
  });
  table.fill<"realtime_translator_refresh">([t](shell::Invocation& call, const NoArgs&) {
    t->refresh();
    call.resolve();
  });
  table.fill<"realtime_translator_language_open">(
      [t](shell::Invocation& call, const RealtimeTranslatorLanguageOpen& args) {
        t->language_open(args);
        call.resolve();
      });
  table.fill<"realtime_translator_language_select">(
      [t](shell::Invocation& call, const RealtimeTranslatorLanguageSelect& args) {
        t->language_select(args.selected);
        call.resolve();
      });
  table.fill<"realtime_translator_language_close">([t](shell::Invocation& call, const NoArgs&) {
    t->language_close();
    call.resolve();
  });
  table.fill<"realtime_translator_settings_open">([t](shell::Invocation& call, const NoArgs&) {
    t->settings_open();
    call.resolve();
  });
  table.fill<"realtime_translator_settings_close">([t](shell::Invocation& call, const NoArgs&) {
    t->settings_close();
    call.resolve();
  });
  table.fill<"realtime_translator_settings_select">(
      [t](shell::Invocation& call, const RealtimeTranslatorSettingsSelect& args) {
        t->settings_select(args);
        call.resolve();
      });
  app.on_window_event([t](const shell::WindowEvent& event) { t->on_window_event(event); });
}

}  // namespace zarevo::realtime_translator
