/*
 * Finds one integer setting by walking a block of XSETTINGS bytes from its start. Entries vary in
 * length, so each is stepped over in full to reach the next. Reader keeps the position and byte
 * order, and its failed reads end the search with none.
 */
#include "xsettings.h"

#include <cstring>

namespace shell {

namespace {

enum SettingType : std::uint8_t { kInteger = 0, kString = 1, kColor = 2 };

class Reader {
public:
  Reader(std::span<const std::uint8_t> data, bool msb_first) : data_(data), msb_first_(msb_first) {}

  // `pos_` never passes the end, so the subtraction cannot wrap. The 64-bit count lets a padded
  // length above 32 bits arrive whole and be refused.
  bool skip(std::uint64_t bytes) {
    if (bytes > data_.size() - pos_) return false;
    pos_ += static_cast<std::size_t>(bytes);
    return true;
  }
  // Builds the number from its highest byte down: bytes 01 02 give 258 with the highest first, 513
  // otherwise.
  std::optional<std::uint32_t> card(int bytes) {
    if (static_cast<std::size_t>(bytes) > data_.size() - pos_) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
      const std::uint32_t byte = data_[pos_ + static_cast<std::size_t>(msb_first_ ? i : bytes - 1 - i)];
      value = (value << 8) | byte;
    }
    pos_ += static_cast<std::size_t>(bytes);
    return value;
  }
  bool equals(std::string_view text) const {
    return text.size() <= data_.size() - pos_ && std::memcmp(data_.data() + pos_, text.data(), text.size()) == 0;
  }

private:
  std::span<const std::uint8_t> data_;
  bool msb_first_;
  std::size_t pos_ = 0;
};

// Rounds up to a multiple of four: 23 becomes 24, and 24 stays.
std::uint64_t padded(std::uint64_t n) {
  return (n + 3) & ~std::uint64_t{3};
}

}  // namespace

std::optional<std::int32_t> xsettings_integer(std::span<const std::uint8_t> data, std::string_view name) {
  if (data.empty() || data[0] > 1) return std::nullopt;
  Reader in(data, data[0] == 1);
  if (!in.skip(8)) return std::nullopt;  // byte order, padding, serial
  const auto count = in.card(4);
  if (!count) return std::nullopt;
  // A count larger than the data holds ends at the first read that fails.
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto type = in.card(1);
    if (!type || !in.skip(1)) return std::nullopt;
    const auto name_length = in.card(2);
    if (!name_length) return std::nullopt;
    // Compared before the skip, as equals() looks at the current position without moving it.
    const bool match = *name_length == name.size() && in.equals(name);
    if (!in.skip(padded(*name_length)) || !in.skip(4)) return std::nullopt;  // name, last-change serial
    switch (*type) {
      case kInteger: {
        const auto value = in.card(4);
        if (!value) return std::nullopt;
        if (match) return static_cast<std::int32_t>(*value);
        break;
      }
      case kString: {
        const auto length = in.card(4);
        if (!length || !in.skip(padded(*length))) return std::nullopt;
        if (match) return std::nullopt;
        break;
      }
      case kColor:
        if (!in.skip(8)) return std::nullopt;
        if (match) return std::nullopt;
        break;
      default:
        // An unknown type has an unknown length, so the next entry cannot be found.
        return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace shell
