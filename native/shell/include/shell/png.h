#pragma once

// PNG pictures in memory and as data URLs. Nothing here touches the event loop or keeps
// state, so a worker thread may encode while the loop runs.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "shell/invoke.h"
#include "shell/platform.h"

namespace shell {

enum class PngFilter { None, Sub, Up, Average, Paeth, Adaptive };

// zlib's match-finding strategies: Rle looks only one pixel back, Huffman never.
enum class PngStrategy { Default, Filtered, Rle, HuffmanOnly };

struct PngOptions {
  // Chosen by measurement (bench/run --only capture): of zlib levels 1-3 with each filter,
  // level 1 with Up gave the least size x time on a 3840x2160 screen-like scene (3.35 MB in
  // 59 ms split across 8 threads, 170 ms on one, against 2.99 MB in 120 ms for level 3), and Up
  // was the smallest filter at every level on a screenshot of the program. zlib's RLE strategy
  // gave the same size no faster.
  int zlib_level = 1;
  PngFilter filter = PngFilter::Up;
  PngStrategy strategy = PngStrategy::Default;
  // How many threads share the deflate of a large picture (None, Sub and Up only: the others
  // go through libpng on the calling thread). 0: one per processor, at most 8; 1: none.
  int threads = 0;
};

inline constexpr std::string_view kPngDataUrlPrefix = "data:image/png;base64,";

// An 8-bit RGBA PNG (colour type 6) of the picture, or why it cannot be written (an empty
// picture, pixels that do not match its size, the encoder's own failure).
std::variant<Bytes, std::string> encode_png(const Image& image, const PngOptions& options = {});

// "data:image/png;base64," followed by the bytes in standard base64, padded, on one line.
std::string png_data_url(std::span<const std::uint8_t> png);

}  // namespace shell
