/*
 * Gives PlatformEvents callbacks empty bodies, so a test can derive from it and override only
 * those it records; on_close_requested and on_exit_requested return true.
 */
#pragma once

// A platform's events heard by nobody: a test overrides the few it records.

#include <string>

#include "shell/platform/events.h"

namespace shell::testing {

class SilentEvents : public PlatformEvents {
public:
  void on_ready() override {}
  // The Responder is destroyed without being called, so a test that needs a reply overrides this.
  void on_message(const Caller&, std::string, Responder) override {}
  bool on_close_requested(const std::string&) override { return true; }
  void on_destroyed(const std::string&) override {}
  void on_focus_changed(const std::string&, bool) override {}
  void on_page_load(const std::string&, const std::string&, LoadPhase) override {}
  void on_theme_changed(const std::string&, Theme) override {}
  bool on_exit_requested(int) override { return true; }
  void on_menu_item(const std::string&) override {}
  void on_tray_activated(const std::string&) override {}
};

}  // namespace shell::testing
