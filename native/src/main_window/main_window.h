#pragma once

// The three windows built at run time on the hosted site: main (the central window), mini
// (the compact translator the copy shortcut fills) and popup (an address the site opens, or
// the open-source notices).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_table.h"
#include "shell/app.h"

namespace zarevo {

// The calling page's user agent with the desktop token the site recognises the program by.
std::string desktop_user_agent(std::string_view ua);

// Links the program was started with; the first that names a site page is where main opens.
void set_startup_links(std::vector<std::string> links);

// A site address a link asked for before main existed; main opens there instead.
void keep_link_for_main(std::string target);

// Where main first opens: the sign-in page towards a kept link, else the first start link
// that names a site page, else the web base. Takes the kept link.
std::string main_start_address(const std::vector<std::string>& links);

std::string main_user_agent();
bool main_page_started();

// The script main runs in every document of the site: it reports navigations and hides the
// site's back button on a fresh sign-in page.
std::string main_script();

// Builds main hidden, or, once main has loaded a page, tells welcome whether it is signed in.
void main_create(shell::App& app, const std::string& ua);
void create_main_window(shell::App& app, const std::string& ua);
// Builds mini hidden, unless it exists.
void create_mini_window(shell::App& app, const std::string& ua);
// A popup on a site address (url empty: an empty page), or, while one is open, its closing.
void open_popup_window(shell::App& app, const WindowOpen& args);
void open_license_popup(shell::App& app, std::string_view os);

// Main's page-load hook: a load starting off the site's host means signed out.
void on_main_page_load(shell::App& app, const shell::PageLoadEvent& load);

// Fills main_create, window_open and license_open, and installs main's page-load hook.
void fill_main_window_commands(CommandTable& table, shell::App& app);

// The folder's commands and hooks: the ones above, browser_open and listen_update_event. The
// site's listeners and the menu handlers come with the setup hook.
void fill_main_window(CommandTable& table, shell::App& app);

}  // namespace zarevo
