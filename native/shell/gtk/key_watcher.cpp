/*
 * Reports key presses and releases to a handler, each tagged with the key's position in the
 * caller's list. Two X connections share the work: one creates the recording context and hears of
 * keyboard mapping changes, the other delivers the recorded events. The watcher thread serves
 * both, translating keycodes through a table that is rebuilt when the mapping changes. The table
 * needs no lock, because start() fills it before the thread exists and the thread alone touches it
 * afterwards. Set-up order matters: the context and the table come first, then recording is
 * enabled, then the thread starts.
 */
#include "key_watcher.h"

#include <poll.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "stoppable_thread.h"

namespace shell {

struct KeyWatcher::State {
  std::vector<KeySym> keysyms;
  GlobalKeyHandler on_key;
  Display* control = nullptr;  // context set-up and keyboard mapping
  Display* data = nullptr;     // given over to the recorded events
  XRecordContext context = 0;
  int xkb_event = -1;  // the XKB extension's event code on `control`; -1 without it
  // Indexed by keycode: the position in `keysyms` of the key it carries, or -1 for a key nobody
  // asked for.
  std::array<int, 256> key_of_code{};
  std::unique_ptr<StoppableThread> thread;

  ~State() {
    // The thread uses both displays and the handler until it has ended.
    thread.reset();
    if (context) XRecordFreeContext(control, context);
    if (data) XCloseDisplay(data);
    if (control) XCloseDisplay(control);
  }

  // Keycodes follow the keyboard mapping, which programs (xdotool, setxkbmap) may change. A
  // key counts by every keysym it carries in any group and level, so the physical C key is C
  // even when the first layout puts a Cyrillic or Greek letter on it.
  void map_keys() {
    key_of_code.fill(-1);
    int min = 0, max = 0;
    XDisplayKeycodes(control, &min, &max);
    int per_code = 0;
    KeySym* syms = XGetKeyboardMapping(control, static_cast<KeyCode>(min), max - min + 1, &per_code);
    if (!syms) return;
    for (int code = min; code <= max && code < 256; ++code) {
      // The mapping is one flat array with `per_code` keysyms for each keycode from `min` on: with
      // min 8 and per_code 7, code 54 starts at (54 - 8) * 7 = 322.
      const KeySym* carried = syms + static_cast<std::ptrdiff_t>(code - min) * per_code;
      for (int level = 0; level < per_code && key_of_code[code] < 0; ++level) {
        for (std::size_t i = 0; i < keysyms.size(); ++i) {
          // A level without a symbol holds NoSymbol, and so does a name that XStringToKeysym did
          // not know; without the first test the two would match. The first level with a match
          // decides, and of equal keysyms in the list the last index stays.
          if (carried[level] != NoSymbol && carried[level] == keysyms[i]) key_of_code[code] = static_cast<int>(i);
        }
      }
    }
    XFree(syms);
  }

  static void on_record(XPointer closure, XRecordInterceptData* record) {
    auto* self = reinterpret_cast<State*>(closure);
    // RECORD counts data in units of four bytes, so a whole 32-byte event has a data_len of at
    // least 8. Other categories, such as the start-of-data notice, carry no event to read.
    if (record->category == XRecordFromServer && record->data_len * 4 >= sizeof(xEvent)) {
      const auto* event = reinterpret_cast<const xEvent*>(record->data);
      // The top bit marks an event sent by a client, so it is masked off before comparing.
      const int type = event->u.u.type & 0x7f;
      if (type == KeyPress || type == KeyRelease) {
        GlobalKey key;
        // The keycode is a single byte and cannot run past the 256 entries. Keys outside the list
        // are reported too, with -1.
        key.key = self->key_of_code[event->u.u.detail];
        key.released = type == KeyRelease;
        key.time = static_cast<std::uint32_t>(event->u.keyButtonPointer.time);
        self->on_key(key);
      }
    }
    XRecordFreeData(record);
  }

  void run(int wake_fd) {
    std::array<pollfd, 3> fds{
        {{ConnectionNumber(data), POLLIN, 0}, {ConnectionNumber(control), POLLIN, 0}, {wake_fd, POLLIN, 0}}};
    for (;;) {
      // Both connections are drained before poll() waits: Xlib may already have read events into
      // its own queue, and the socket would then stay silent about them.
      XRecordProcessReplies(data);
      while (XPending(control) > 0) {
        XEvent event;
        XNextEvent(control, &event);
        if (event.type == MappingNotify && event.xmapping.request == MappingKeyboard) {
          XRefreshKeyboardMapping(&event.xmapping);
          map_keys();
        } else if (event.type == xkb_event) {
          // XKB sends all its events under one event code; the real kind is in xkb_type.
          const int kind = reinterpret_cast<const XkbAnyEvent*>(&event)->xkb_type;
          if (kind == XkbNewKeyboardNotify || kind == XkbMapNotify) map_keys();
        }
      }
      if (poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[2].revents) break;
      if ((fds[0].revents | fds[1].revents) & (POLLHUP | POLLERR)) break;
    }
    // Recording is ended through `control`, as `data` is taken up by the recording. The XSync
    // makes sure the server has handled this before the thread ends.
    XRecordDisableContext(control, context);
    XSync(control, False);
  }
};

std::unique_ptr<KeyWatcher> KeyWatcher::start(const std::string& display, const std::vector<std::string>& keys,
                                              GlobalKeyHandler on_key, std::string& error) {
  auto state = std::make_unique<State>();
  state->on_key = std::move(on_key);
  // An unknown name still takes its place as NoSymbol, so that indices keep matching the caller's
  // list.
  for (const auto& name : keys) state->keysyms.push_back(XStringToKeysym(name.c_str()));
  const char* name = display.empty() ? nullptr : display.c_str();
  state->control = XOpenDisplay(name);
  state->data = state->control ? XOpenDisplay(name) : nullptr;
  if (!state->data) {
    error = "the X display cannot be opened";
    return nullptr;
  }
  int major = 0, minor = 0;
  if (!XRecordQueryVersion(state->control, &major, &minor)) {
    error = "the X server has no RECORD extension";
    return nullptr;
  }
  XRecordRange* range = XRecordAllocRange();
  if (!range) {
    error = "out of memory";
    return nullptr;
  }
  range->device_events.first = KeyPress;
  range->device_events.last = KeyRelease;
  XRecordClientSpec clients = XRecordAllClients;
  state->context = XRecordCreateContext(state->control, 0, &clients, 1, &range, 1);
  XFree(range);
  if (!state->context) {
    error = "the X server refused a RECORD context";
    return nullptr;
  }
  // An XKB-aware connection (Xlib makes every one so) hears of a new keymap, as setxkbmap
  // loads, only through XKB's own events: the server sends no MappingNotify for it.
  int opcode = 0, event_base = 0, error_base = 0, xkb_major = XkbMajorVersion, xkb_minor = XkbMinorVersion;
  if (XkbQueryExtension(state->control, &opcode, &event_base, &error_base, &xkb_major, &xkb_minor)) {
    constexpr unsigned long kChanges = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
    if (XkbSelectEvents(state->control, XkbUseCoreKbd, kChanges, kChanges)) state->xkb_event = event_base;
  }
  state->map_keys();
  // The context was created on `control` but is enabled on `data`. The server must have handled
  // the creation first, and it keeps no order between two connections.
  XSync(state->control, False);
  if (!XRecordEnableContextAsync(state->data, state->context, &State::on_record,
                                 reinterpret_cast<XPointer>(state.get()))) {
    error = "the X server refused to record";
    return nullptr;
  }
  // Moving the unique_ptr into the KeyWatcher leaves the State where it is, so this pointer stays
  // good for the thread and for on_record.
  State* s = state.get();
  state->thread = StoppableThread::start(
      "key-watcher", [s](int wake_fd) { s->run(wake_fd); }, error);
  if (!state->thread) {
    XRecordDisableContext(state->control, state->context);
    XSync(state->control, False);
    return nullptr;
  }
  return std::unique_ptr<KeyWatcher>(new KeyWatcher(std::move(state)));
}

KeyWatcher::KeyWatcher(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Defaulted here, where State is complete; the header only declares it.
KeyWatcher::~KeyWatcher() = default;

}  // namespace shell
