#include "shell/png.h"

#include <glib.h>
#include <png.h>

#include <cstring>
#include <new>

namespace shell {

namespace {

struct Writer {
  Bytes* out = nullptr;
  std::string error;
};

void on_error(png_structp png, png_const_charp message) {
  static_cast<Writer*>(png_get_error_ptr(png))->error = message ? message : "unknown error";
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void on_write(png_structp png, png_bytep data, std::size_t size) {
  auto* writer = static_cast<Writer*>(png_get_io_ptr(png));
  try {
    writer->out->insert(writer->out->end(), data, data + size);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

void on_flush(png_structp) {}

int filter_mask(PngFilter filter) {
  switch (filter) {
    case PngFilter::None:
      return PNG_FILTER_NONE;
    case PngFilter::Sub:
      return PNG_FILTER_SUB;
    case PngFilter::Up:
      return PNG_FILTER_UP;
    case PngFilter::Average:
      return PNG_FILTER_AVG;
    case PngFilter::Paeth:
      return PNG_FILTER_PAETH;
    case PngFilter::Adaptive:
      return PNG_ALL_FILTERS;
  }
  return PNG_FILTER_NONE;
}

void write_rows(png_structp png, const Image& image) {
  const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
  for (int y = 0; y < image.height; ++y) png_write_row(png, image.rgba.data() + y * stride);
}

// Kept apart from its caller: nothing here may need unwinding when libpng jumps back.
bool write_png(png_structp png, png_infop info, const Image& image, const PngOptions& options, Writer& writer) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &writer, on_write, on_flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, options.zlib_level);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, filter_mask(options.filter));
  // Fewer, larger IDAT chunks: less per-chunk work for big pictures.
  png_set_compression_buffer_size(png, 1 << 18);
  png_write_info(png, info);
  write_rows(png, image);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::variant<Bytes, std::string> encode_png(const Image& image, const PngOptions& options) {
  if (image.width <= 0 || image.height <= 0) return std::string("the picture is empty");
  const auto pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  if (image.rgba.size() / 4 != pixels || image.rgba.size() % 4) {
    return std::string("the picture's pixels do not match its size");
  }
  if (options.zlib_level < 0 || options.zlib_level > 9) return std::string("zlib levels run from 0 to 9");
  Bytes out;
  Writer writer{&out, {}};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, on_error, on_warning);
  if (!png) return std::string("libpng cannot start");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return std::string("libpng cannot start");
  }
  const bool written = write_png(png, info, image, options, writer);
  png_destroy_write_struct(&png, &info);
  if (!written) return "libpng: " + writer.error;
  return out;
}

std::string png_data_url(std::span<const std::uint8_t> png) {
  // GLib asks for room for a final group and its padding beyond 4 characters per 3 bytes.
  std::string url(kPngDataUrlPrefix.size() + (png.size() / 3 + 1) * 4 + 4, '\0');
  std::memcpy(url.data(), kPngDataUrlPrefix.data(), kPngDataUrlPrefix.size());
  char* text = url.data() + kPngDataUrlPrefix.size();
  gint state = 0, save = 0;
  std::size_t length = g_base64_encode_step(png.data(), png.size(), FALSE, text, &state, &save);
  length += g_base64_encode_close(FALSE, text + length, &state, &save);
  url.resize(kPngDataUrlPrefix.size() + length);
  return url;
}

}  // namespace shell
