#pragma once

// Reading the settings that an XSETTINGS manager publishes on its selection window (the
// toolkit's window scale among them). Pure parsing, no X connection.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace shell {

// The integer setting of that name in the bytes of an _XSETTINGS_SETTINGS property; none when
// it is absent, not an integer, or the data is cut short or malformed.
std::optional<std::int32_t> xsettings_integer(std::span<const std::uint8_t> data, std::string_view name);

}  // namespace shell
