/*
 * Builds the property in one growing byte vector whose byte order is fixed at construction. The
 * constructor lays down a 12-byte header; each adding method appends a head and a value, then ends
 * in counted(), which rewrites the count in the header. The bytes are therefore complete after any
 * call, and calls can be chained.
 */
#pragma once

// Writes an _XSETTINGS_SETTINGS property the way a settings manager does, for tests.

#include <cstdint>
#include <string>
#include <vector>

namespace shell::testing {

class Settings {
public:
  explicit Settings(bool msb_first) : msb_(msb_first) {
    bytes_ = {static_cast<std::uint8_t>(msb_first ? 1 : 0), 0, 0, 0};
    card(7, 4);  // serial
    card(0, 4);  // count, filled in as settings are added
  }
  Settings& integer(const std::string& name, std::int32_t value) {
    head(0, name);
    card(static_cast<std::uint32_t>(value), 4);
    return counted();
  }
  Settings& text(const std::string& name, const std::string& value) {
    head(1, name);
    card(static_cast<std::uint32_t>(value.size()), 4);
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    pad();
    return counted();
  }
  Settings& color(const std::string& name) {
    head(2, name);
    bytes_.insert(bytes_.end(), {1, 2, 3, 4, 5, 6, 7, 8});
    return counted();
  }
  std::vector<std::uint8_t> bytes() const { return bytes_; }

private:
  void card(std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) {
      // For four bytes the shifts run 24, 16, 8, 0 with the high byte first, and 0, 8, 16, 24
      // otherwise.
      const int shift = 8 * (msb_ ? n - 1 - i : i);
      bytes_.push_back(static_cast<std::uint8_t>(v >> shift));
    }
  }
  // Padding the whole buffer equals padding the string, because each string starts on a multiple
  // of 4: a 13-byte name gets 3 zeros.
  void pad() {
    while (bytes_.size() % 4) bytes_.push_back(0);
  }
  void head(std::uint8_t type, const std::string& name) {
    bytes_.push_back(type);
    bytes_.push_back(0);
    card(static_cast<std::uint32_t>(name.size()), 2);
    bytes_.insert(bytes_.end(), name.begin(), name.end());
    pad();
    card(3, 4);  // last-change serial
  }
  Settings& counted() {
    ++count_;
    // The count follows the byte-order byte with its 3 zeros and the 4-byte serial.
    const std::size_t at = 8;
    for (int i = 0; i < 4; ++i)
      bytes_[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(count_ >> (8 * (msb_ ? 3 - i : i)));
    return *this;
  }

  bool msb_;
  std::uint32_t count_ = 0;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace shell::testing
