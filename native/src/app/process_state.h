#pragma once

// The values the whole process shares, in one place. Each member carries its own lock, so
// reading one never waits for another; none is held while a caller's code runs.

#include <mutex>
#include <string>
#include <utility>

namespace zarevo {

// One value under its own mutex; readers get a copy.
template <class T>
class Locked {
public:
  explicit Locked(T initial = T()) : value_(std::move(initial)) {}
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

  T get() const {
    const std::lock_guard lock(mutex_);
    return value_;
  }
  void set(T value) {
    const std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  // Puts `value` in and answers what was there.
  T exchange(T value) {
    const std::lock_guard lock(mutex_);
    return std::exchange(value_, std::move(value));
  }

private:
  mutable std::mutex mutex_;
  T value_;
};

struct ProcessState {
  // The hosted site's sign-in state; false at start. Written by the sign-in listener, read by
  // is_logged_in and main's close handling: all on the event loop.
  Locked<bool> logged_in{false};

  // Where the last close came from: empty at start, "window" when main's close button asked,
  // "menu" after every exit request handled while main existed. Event loop only (the window-
  // and run-event handlers).
  Locked<std::string> close_source;

  // Whether exit requests are still intercepted: true until the application ends itself
  // (exit_app). Written and read on the event loop (exit_app, the run-event handler).
  Locked<bool> intercept_exit{true};

  // Whether the back and forward items make sense on the page main shows; true at start.
  // Written by the navigation listener, read by the menu bar built on the event loop.
  Locked<bool> history_nav_enabled{true};

  // The text a copy-shortcut fire left for main, until text_translation_ready takes it.
  // Written by the fire and by mini_mode_off, taken by text_translation_ready: event loop (the
  // key watcher's thread only posts the fire there).
  Locked<std::string> shortcut_text;

  // Whether main was visible when a screen capture started; false at start. Written by the
  // capture's start, read when it ends: event loop.
  Locked<bool> main_visible_before_capture{false};
};

// The one instance, made on first use and kept until the process ends.
ProcessState& process_state();

}  // namespace zarevo
