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

struct PngOptions {
  // Chosen by measurement on screenshots (bench/run --only capture): level 1 with the Up filter
  // is the fastest, and its output hardly larger than that of the slower settings.
  int zlib_level = 1;
  PngFilter filter = PngFilter::Up;
};

inline constexpr std::string_view kPngDataUrlPrefix = "data:image/png;base64,";

// An 8-bit RGBA PNG (colour type 6) of the picture, or why it cannot be written (an empty
// picture, pixels that do not match its size, the encoder's own failure).
std::variant<Bytes, std::string> encode_png(const Image& image, const PngOptions& options = {});

// "data:image/png;base64," followed by the bytes in standard base64, padded, on one line.
std::string png_data_url(std::span<const std::uint8_t> png);

}  // namespace shell
