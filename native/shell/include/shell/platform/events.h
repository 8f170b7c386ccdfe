#pragma once

#include <string>

#include "shell/invoke.h"
#include "shell/permission.h"
#include "shell/platform/types.h"

namespace shell {

// What a backend reports back. The application core implements it; every call arrives on
// the event-loop thread.
class PlatformEvents {
public:
  virtual ~PlatformEvents() = default;
  // The event loop runs: windows may be created now.
  virtual void on_ready() = 0;
  // A page called the command channel. `message` is the text the page sent, unparsed.
  virtual void on_message(const Caller& caller, std::string message, Responder respond) = 0;
  // The user (or a request) asks a window to close; answer false to keep it.
  virtual bool on_close_requested(const std::string& label) = 0;
  virtual void on_destroyed(const std::string& label) = 0;
  virtual void on_focus_changed(const std::string& label, bool focused) = 0;
  // The window's outer top-left moved (the user dragged it, or it was placed), in physical
  // pixels.
  virtual void on_moved(const std::string& label, Point outer) {
    (void)label;
    (void)outer;
  }
  // The pointer came over the window or left it (Pointer::pointer_over).
  virtual void on_pointer_crossed(const std::string& label, bool over) {
    (void)label;
    (void)over;
  }
  // The pointer moved, or a button went down or up, while the window watched for it
  // (Pointer::watch_pointer_move).
  virtual void on_pointer_moved(const std::string& label) { (void)label; }
  virtual void on_page_load(const std::string& label, const std::string& url, LoadPhase phase) = 0;
  virtual void on_theme_changed(const std::string& label, Theme theme) = 0;
  // The event loop was asked to end (session end, a signal, the last window gone).
  virtual bool on_exit_requested(int code) = 0;
  // An item of a menu bar or of a tray menu was clicked (edit entries act in the platform).
  virtual void on_menu_item(const std::string& id) = 0;
  // The tray icon's secondary activation: a middle click on an indicator, which has no
  // double click.
  virtual void on_tray_activated(const std::string& tray_id) = 0;
  // A page asks for a device (a getUserMedia call, the device list): answer once. Refused
  // unless someone decides.
  virtual void on_permission_request(const PermissionRequest& request, PermissionAnswer answer) {
    (void)request;
    answer(false);
  }
  // A page asks what it would be answered (navigator.permissions.query).
  virtual void on_permission_query(const PermissionRequest& request, PermissionStateAnswer answer) {
    (void)request;
    answer(PermissionState::Denied);
  }
};

}  // namespace shell
