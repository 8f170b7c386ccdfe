#pragma once

// Turning a display's 32-bit pixels into straight RGBA.

#include <cstddef>
#include <cstdint>

namespace shell {

// How a 32-bit pixel holds its colour: a mask per channel of the value read in the given byte
// order. Bits outside the masks (the pad byte of a depth-24 visual, often 0) are ignored.
struct PixelFormat {
  std::uint32_t red_mask = 0x00ff0000, green_mask = 0x0000ff00, blue_mask = 0x000000ff;
  bool msb_first = false;  // the most significant byte comes first in memory

  // Whether every mask is a single run of 1 to 16 bits, none overlapping.
  bool valid() const;
};

// Writes width x height pixels to `rgba` (4 bytes each, rows packed), alpha always 255 so
// the picture is opaque whatever the pad byte held. `stride` is the bytes of a source row.
void to_rgba(const std::uint8_t* pixels, std::size_t stride, std::uint32_t width, std::uint32_t height,
             const PixelFormat& format, std::uint8_t* rgba);

}  // namespace shell
