#pragma once

// The copy shortcut, Ctrl+C+C in any program: the text the first copy put on the clipboard
// goes to the translator in main when main is on screen, else to mini.

#include <cstdint>
#include <memory>
#include <string>

#include "commands/command_table.h"
#include "shell/app.h"
#include "shell/plugins/store.h"
#include "shortcut/key_records.h"

namespace zarevo {

inline constexpr const char* kShortcutPath = "/?sl=auto&tl=auto&text=";

// Starts watching the keys of every program; a watcher that cannot start is reported and the
// shortcut stays off. Once, from the setup hook.
void listen_global_event(shell::App& app, std::shared_ptr<shell::store::Stores> stores);

// One key event, on the watcher's thread; a fire moves the work to the event loop.
void handle_key_press(shell::App& app, std::shared_ptr<shell::store::Stores> stores, KeyRecords& records,
                      const shell::GlobalKey& key);

// On the event loop: the shortcut fired with the user's key press at `time`.
void on_shortcut(shell::App& app, shell::store::Stores& stores, std::uint32_t time);

void show_mini_translation(shell::App& app, const std::string& text, std::uint32_t time);

// The text a fire leaves for main is process_state().shortcut_text; text_translation_ready
// takes it.
void fill_shortcut_commands(CommandTable& table, shell::App& app);

}  // namespace zarevo
