#pragma once

// Reads back the PNG data URLs a capture hands over, so tests compare pixels, not bytes.

#include <png.h>

#include <glib.h>

#include <optional>
#include <string>
#include <utility>

#include "shell/platform/types.h"

namespace zarevo::testing {

inline constexpr const char* kPngDataUrlPrefix = "data:image/png;base64,";

// The picture, or nothing when the text is not a PNG data URL or the PNG does not decode.
inline std::optional<shell::Image> decode_png_data_url(const std::string& url) {
  const std::string prefix = kPngDataUrlPrefix;
  if (!url.starts_with(prefix)) return std::nullopt;
  gsize size = 0;
  guchar* bytes = g_base64_decode(url.c_str() + prefix.size(), &size);
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  std::optional<shell::Image> out;
  if (png_image_begin_read_from_memory(&png, bytes, size)) {
    png.format = PNG_FORMAT_RGBA;
    shell::Image image{static_cast<int>(png.width), static_cast<int>(png.height), shell::Bytes(PNG_IMAGE_SIZE(png))};
    if (png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) out = std::move(image);
  }
  png_image_free(&png);
  g_free(bytes);
  return out;
}

}  // namespace zarevo::testing
