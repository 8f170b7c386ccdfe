#pragma once

// The copy shortcut's key rules: left Control held, C pressed, released and pressed again
// within 600 ms. Pure logic on the display server's time stamps; no windowing system here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zarevo {

// Any key but these two is anonymous: the rules only need to know that it was another key.
enum class Key { LeftControl, C, Other };

struct KeyRecord {
  Key key = Key::Other;
  bool released = false;
  std::uint32_t time = 0;  // server milliseconds, wrapping around
};

inline constexpr std::uint32_t kShortcutWindowMs = 600;

// The last four key records, fed in the server's order. One instance per watcher thread.
class KeyRecords {
public:
  // True when this event completes the shortcut.
  bool handle(Key key, bool released, std::uint32_t time);
  std::vector<KeyRecord> records() const;

private:
  bool apply(const KeyRecord& event);
  void record(const KeyRecord& event);

  KeyRecord list_[4];
  std::size_t count_ = 0;
  // A release waits for the next event: auto-repeat may send it as a release and a press of
  // the same key at one time stamp, which stands for one more press with the key held.
  std::optional<KeyRecord> pending_release_;
};

}  // namespace zarevo
