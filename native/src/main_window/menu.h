#pragma once

// The main window's menu bar and the tray menu, built from the language files, the tray
// icon's visibility, and the one handler that serves the clicks of both menus.
//
// Unless a function says otherwise it runs on the event-loop thread, where every listener
// and command handler of the shell runs.

#include <string>

#include "commands/command_table.h"
#include "shell/app.h"
#include "shell/json.h"
#include "shell/menu.h"

namespace zarevo {

// The tray icon the configuration declares.
inline constexpr const char* kTrayId = "tray";

// The two menus for a sign-in state, with the texts of a language file (its "desktop" and
// "common" sections). `history_enabled` is the navigation rule for the back and forward
// items, which a signed-out menu bar enables regardless.
shell::Menu main_menu(const shell::Json& texts, bool signed_in, bool history_enabled);
shell::Menu tray_menu(const shell::Json& texts, bool signed_in);

// The same with the system language's file and the current navigation rule.
shell::Menu build_main_menu(shell::App& app, bool signed_in);
shell::Menu build_tray_menu(shell::App& app, bool signed_in);

// Gives main the menu bar of build_main_menu, replacing the one it had. Safe on any thread:
// the work is posted to the event loop and the caller does not wait; the last request
// posted decides. Nothing when main is missing by then.
void rebuild_main_menu(shell::App& app, bool signed_in);

// Enables or disables an entry of main's menu bar (the history items); posted like
// rebuild_main_menu. Nothing when main, its bar or the entry is missing.
void set_menu_item_enabled(shell::App& app, const std::string& id, bool enabled);

// The tray icon: its menu for a sign-in state, and whether it shows. Nothing without it.
void set_tray_menu(shell::App& app, bool signed_in);
void set_tray_visible(shell::App& app, bool visible);
void hide_tray_icon(shell::App& app);

// Windows carry their own menu bars here; there is no application-wide menu to remove.
void remove_app_menu(shell::App& app);

// onAccountMenuSelect {"type": type} to the windows and views labelled `target`.
void emit_account_menu_select(shell::App& app, const std::string& target, const std::string& type);

// A click on an item of either menu; ids it does not know change nothing.
void on_menu_event(shell::App& app, const std::string& id);
// The tray icon's activation: main with focus, then the two website views without.
void on_tray_icon_event(shell::App& app, const shell::TrayEvent& event);

// At start: gives the tray icon the signed-out menu and hides it (it shows only while signed
// in), and installs both handlers.
void setup_menus(shell::App& app);

// Fills listen_update_event.
void fill_menu_commands(CommandTable& table, shell::App& app);

}  // namespace zarevo
