/*
 * Recognises the copy shortcut in a stream of key events. handle() holds a release back until the
 * next event shows whether it was auto-repeat; apply() feeds a sliding list of four records and
 * tests it on every press.
 */
#include "shortcut/key_records.h"

#include <cstring>

namespace zarevo {

bool KeyRecords::handle(Key key, bool released, std::uint32_t time) {
  const KeyRecord event{key, released, time};
  if (pending_release_) {
    const KeyRecord release = *pending_release_;
    pending_release_.reset();
    const bool repeat = !released && key == release.key && time == release.time;
    if (!repeat) apply(release);
  }
  if (released) {
    pending_release_ = event;
    return false;
  }
  return apply(event);
}

bool KeyRecords::apply(const KeyRecord& event) {
  if (event.released) {
    if (event.key == Key::C) record(event);
    // Letting go of Control empties the list, so the next try starts with a new Control press.
    if (event.key == Key::LeftControl) count_ = 0;
    return false;
  }
  record(event);
  if (count_ != 4) return false;
  const KeyRecord* r = list_;
  if (r[0].key != Key::LeftControl || r[1].key != Key::C || r[2].key != Key::C || !r[2].released || r[3].key != Key::C)
    return false;
  // Server time wraps every 49.7 days; a stamp that goes backwards counts as no time at all.
  const auto elapsed = static_cast<std::int32_t>(r[3].time - r[1].time);
  // C first pressed at 1000 and again at 1599 gives 599 and fires; at 1600 it does not.
  return elapsed < static_cast<std::int32_t>(kShortcutWindowMs);
}

void KeyRecords::record(const KeyRecord& event) {
  if (count_ == 4) {
    std::memmove(list_, list_ + 1, 3 * sizeof(KeyRecord));
    count_ = 3;
  }
  list_[count_++] = event;
}

std::vector<KeyRecord> KeyRecords::records() const {
  return {list_, list_ + count_};
}

}  // namespace zarevo
