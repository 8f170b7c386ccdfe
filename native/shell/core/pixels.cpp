/*
 * Converts rows of 32-bit pixels, described by three colour masks and a byte order, to RGBA bytes
 * with full opacity. to_rgba() picks one of three routes for the whole picture: a word swap for
 * the commonest layout, plain shifts for 8-bit channels, and scaling through Channel for other
 * widths.
 */
#include "shell/pixels.h"

#include <bit>
#include <cstring>

namespace shell {

namespace {

struct Channel {
  int shift = 0;
  int bits = 0;
  std::uint32_t max = 0;

  // The members are initialised in the order they are declared, so max can use shift. The mask
  // 0xf800 gives shift 11, 5 bits and max 31.
  explicit Channel(std::uint32_t mask)
      : shift(mask ? std::countr_zero(mask) : 0), bits(std::popcount(mask)), max(mask >> shift) {}

  std::uint8_t value(std::uint32_t pixel) const {
    const std::uint32_t v = (pixel >> shift) & max;
    if (max == 0) return 0;
    // Wide channels keep their top 8 bits: with 10 bits, 1023 >> 2 is 255.
    if (bits >= 8) return static_cast<std::uint8_t>(v >> (bits - 8));
    // Half of max is added to round to nearest: with 5 bits, 16 becomes (4080 + 15) / 31 = 132 and
    // 31 becomes 255.
    return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
  }
};

bool contiguous(std::uint32_t mask) {
  if (mask == 0) return false;
  const std::uint32_t run = mask >> std::countr_zero(mask);
  // A run of ones plus one shares no bit with it: 0xff & 0x100 is 0, while a mask with a hole,
  // 0x0f0f, leaves 0xf00. The limit of 16 bits keeps v * 255 in value() within 32 bits.
  return (run & (run + 1)) == 0 && std::popcount(mask) <= 16;
}

std::uint32_t read(const std::uint8_t* p, bool msb_first) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  // Only the order of the display matters, not the machine's.
  if ((std::endian::native == std::endian::big) != msb_first) v = __builtin_bswap32(v);
  return v;
}

// The common case: B, G, R, pad in memory, on a little-endian machine. Whole words, so the
// compiler vectorises it.
void bgrx_to_rgba(const std::uint8_t* row, std::uint32_t width, std::uint8_t* out) {
  for (std::uint32_t i = 0; i < width; ++i) {
    std::uint32_t v;
    std::memcpy(&v, row + std::size_t{i} * 4, 4);
    // Read as a little-endian word the pixel is 0xXXRRGGBB; swapped it is 0xBBGGRRXX, and shifted
    // 0x00BBGGRR, which is stored as R, G, B and then the alpha.
    v = (__builtin_bswap32(v) >> 8) | 0xff000000u;
    std::memcpy(out + std::size_t{i} * 4, &v, 4);
  }
}

// Channels of 8 bits anywhere in the word: a shift each.
void shifted_to_rgba(const std::uint8_t* row, std::uint32_t width, bool msb_first, int red, int green, int blue,
                     std::uint8_t* out) {
  for (std::uint32_t i = 0; i < width; ++i, row += 4, out += 4) {
    const std::uint32_t pixel = read(row, msb_first);
    out[0] = static_cast<std::uint8_t>(pixel >> red);
    out[1] = static_cast<std::uint8_t>(pixel >> green);
    out[2] = static_cast<std::uint8_t>(pixel >> blue);
    out[3] = 255;
  }
}

}  // namespace

bool PixelFormat::valid() const {
  return contiguous(red_mask) && contiguous(green_mask) && contiguous(blue_mask) && !(red_mask & green_mask) &&
         !(red_mask & blue_mask) && !(green_mask & blue_mask);
}

// The format is not checked here, so callers need valid() first. The stride is in bytes and may
// include padding; rgba must hold width * height * 4 bytes, without padding.
void to_rgba(const std::uint8_t* pixels, std::size_t stride, std::uint32_t width, std::uint32_t height,
             const PixelFormat& format, std::uint8_t* rgba) {
  const std::size_t out_stride = std::size_t{width} * 4;
  const Channel red(format.red_mask), green(format.green_mask), blue(format.blue_mask);
  const bool bgrx = format.red_mask == 0x00ff0000 && format.green_mask == 0x0000ff00 &&
                    format.blue_mask == 0x000000ff && !format.msb_first && std::endian::native == std::endian::little;
  const bool bytes = red.bits == 8 && green.bits == 8 && blue.bits == 8;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* in = pixels + y * stride;
    std::uint8_t* out = rgba + y * out_stride;
    if (bgrx) {
      bgrx_to_rgba(in, width, out);
    } else if (bytes) {
      shifted_to_rgba(in, width, format.msb_first, red.shift, green.shift, blue.shift, out);
    } else {
      for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
        const std::uint32_t pixel = read(in, format.msb_first);
        out[0] = red.value(pixel);
        out[1] = green.value(pixel);
        out[2] = blue.value(pixel);
        out[3] = 255;
      }
    }
  }
}

}  // namespace shell
