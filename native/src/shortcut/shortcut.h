#pragma once

// The copy shortcut, Ctrl+C+C in any program: the text the first copy put on the clipboard
// goes to the translator in main when main is on screen, else to mini.

#include <cstdint>
#include <memory>
#include <string>

#include "commands/command_table.h"
#include "shell/app.h"
#include "shell/platform.h"
#include "shell/plugins/store.h"
#include "shortcut/key_records.h"

namespace zarevo {

inline constexpr const char* kShortcutPath = "/?sl=auto&tl=auto&text=";

// The watch of the keys of every program, with an owner. Its end stops the watcher and waits
// for its thread, and a fire the watcher posted that the loop has not run yet does nothing
// afterwards; so it goes before the application it serves.
class KeyWatch {
public:
  KeyWatch(shell::App& app, std::shared_ptr<shell::store::Stores> stores);
  ~KeyWatch();
  KeyWatch(const KeyWatch&) = delete;
  KeyWatch& operator=(const KeyWatch&) = delete;

  // Starts watching; a watcher that cannot start is reported and the shortcut stays off. On
  // the event loop, from the setup hook.
  void start();
  // Stops the watcher and waits for its thread; once it returns no key handler runs. Nothing
  // happens when nothing is watched. On the event loop.
  void stop();

private:
  // One key event, on the watcher's thread; a fire moves the work to the event loop.
  void on_key(const shell::GlobalKey& key);

  shell::App& app_;
  std::shared_ptr<shell::store::Stores> stores_;
  KeyRecords records_;  // the watcher's thread only
  // Set before the watcher starts and dropped once it has stopped; the flag, read by the fires
  // queued on the event loop, goes false there at the stop.
  std::shared_ptr<bool> live_;
};

// On the event loop: the shortcut fired with the user's key press at `time`.
void on_shortcut(shell::App& app, shell::store::Stores& stores, std::uint32_t time);

void show_mini_translation(shell::App& app, const std::string& text, std::uint32_t time);

// The text a fire leaves for main is process_state().shortcut_text; text_translation_ready
// takes it.
void fill_shortcut_commands(CommandTable& table, shell::App& app);

}  // namespace zarevo
