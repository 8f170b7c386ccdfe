#pragma once

// Start at logon through the desktop's autostart folder: one desktop entry,
// <folder>/<identifier>.desktop, that starts the program as an ordinary start.
//   plugin:autostart|enable     → null; writes the entry
//   plugin:autostart|disable    → null; removes the entry (an absent one is no failure)
//   plugin:autostart|is_enabled → bool
// A failure rejects the call with its text.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/plugin.h"

namespace shell::autostart {

struct Settings {
  std::filesystem::path folder;  // as a rule <user configuration folder>/autostart
  std::string identifier;        // names the entry's file
  std::string name;              // what the desktop shows for it
  std::string program;           // absolute path of the program to start
  std::vector<std::string> args;
};

struct Status {
  bool enabled = false;
  std::optional<std::string> error;  // set when the entry could not be read
};

// One argument of an entry's Exec line, quoted where the desktop-entry rules ask for it and
// with "%" doubled (field codes), before the key file's own escaping.
std::string exec_argument(std::string_view arg);

class AutoStart {
public:
  explicit AutoStart(Settings settings);

  // Each answers the failure's text, or none. Safe on any thread.
  std::optional<std::string> enable() const;
  std::optional<std::string> disable() const;
  // On when the entry is there and neither hidden nor switched off for GNOME sessions.
  Status is_enabled() const;
  // Removes what writes of the entry killed mid-way left in the folder (nothing else there
  // is touched); the plugin does it when the application starts. Answers how many went.
  std::size_t clear_stale() const;

  std::filesystem::path file() const;
  const Settings& settings() const { return settings_; }
  // The text enable() writes.
  std::string entry() const;

private:
  Settings settings_;
};

Plugin plugin(const std::shared_ptr<const AutoStart>& autostart);

}  // namespace shell::autostart
