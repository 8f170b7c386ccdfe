/*
 * Reports the first pointer move or button event after a watch, once per watching label. The first
 * label makes the raw events selected on a private X connection, and the GLib loop calls
 * `read_events` when that connection has data. It then empties the watcher set, ends the selection
 * and calls `moved_` for each label, so a listener that wants more has to call `watch` again.
 */
#include "pointer_moves.h"

#include <gdk/gdk.h>
#include <glib-unix.h>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <array>
#include <utility>

namespace shell {

PointerMoves::PointerMoves(std::function<void(const std::string&)> moved) : moved_(std::move(moved)) {}

PointerMoves::~PointerMoves() {
  // The source goes first, since it polls the descriptor that closing the display gives up.
  if (source_) g_source_remove(source_);
  if (display_) XCloseDisplay(display_);
}

bool PointerMoves::open() {
  if (display_) return true;
  if (failed_) return false;
  // Set in advance so that each early return below leaves it standing; only the end of a full
  // setup clears it.
  failed_ = true;
  GdkDisplay* gdk = gdk_display_get_default();
  display_ = XOpenDisplay(gdk ? gdk_display_get_name(gdk) : nullptr);
  if (!display_) return false;
  int event = 0;
  int error = 0;
  // Raw events reach a root window whoever holds a grab only from 2.1 on.
  int major = 2;
  int minor = 1;
  if (!XQueryExtension(display_, "XInputExtension", &opcode_, &event, &error) ||
      XIQueryVersion(display_, &major, &minor) != Success || major < 2 || (major == 2 && minor < 1)) {
    XCloseDisplay(display_);
    display_ = nullptr;
    return false;
  }
  source_ = g_unix_fd_add(
      ConnectionNumber(display_), G_IO_IN,
      +[](gint, GIOCondition, gpointer self) -> gboolean {
        static_cast<PointerMoves*>(self)->read_events();
        return G_SOURCE_CONTINUE;
      },
      this);
  failed_ = false;
  return true;
}

void PointerMoves::select(bool on) {
  std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> bits{};
  if (on) {
    XISetMask(bits.data(), XI_RawMotion);
    XISetMask(bits.data(), XI_RawButtonPress);
    XISetMask(bits.data(), XI_RawButtonRelease);
  }
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(bits.size()), bits.data()};
  XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
  // The loop only waits for incoming data, so an unflushed request could sit in Xlib's buffer and
  // no event would ever come.
  XFlush(display_);
}

bool PointerMoves::watch(const std::string& label) {
  if (!open()) return false;
  const bool first = watchers_.empty();
  watchers_.insert(label);
  // Further labels share the selection the first one made.
  if (first) select(true);
  return true;
}

void PointerMoves::stop(const std::string& label) {
  if (watchers_.erase(label) > 0 && watchers_.empty() && display_) select(false);
}

void PointerMoves::read_events() {
  bool moved = false;
  // Drains the whole queue, so a burst of moves makes one report.
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    // Raw events are the only ones selected on this connection.
    moved = moved || (event.xcookie.type == GenericEvent && event.xcookie.extension == opcode_);
  }
  if (!moved || watchers_.empty()) return;
  // The set is emptied and the selection ended before any callback, so a `watch` made inside one
  // finds no watchers and selects again.
  const auto watchers = std::exchange(watchers_, {});
  select(false);
  // A listener may watch again, which selects anew.
  for (const auto& label : watchers) moved_(label);
}

}  // namespace shell
