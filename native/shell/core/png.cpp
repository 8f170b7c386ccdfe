/*
 * Encodes RGBA pictures as PNG and PNG bytes as a data URL. encode_png() checks its input, then
 * either hands the rows to libpng or, for large pictures with a simple filter, goes through
 * encode_in_pieces(). There each Piece is filtered and deflated on its own, after which the
 * checksums are combined and the pieces are written in order as IDAT chunks. Both routes collect
 * their output in a Writer and report failure as a string in place of the bytes.
 */
#include "shell/png.h"

#include <glib.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace shell {

namespace {

// libpng gets this one object both as error pointer and as output pointer, and it must outlive the
// png struct.
struct Writer {
  Bytes* out = nullptr;
  std::string error;
};

void on_error(png_structp png, png_const_charp message) {
  static_cast<Writer*>(png_get_error_ptr(png))->error = message ? message : "unknown error";
  // libpng requires that an error handler does not return; this lands at the setjmp of write_png()
  // or write_pieces().
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void on_write(png_structp png, png_bytep data, std::size_t size) {
  auto* writer = static_cast<Writer*>(png_get_io_ptr(png));
  // A C++ exception must not pass through libpng's C frames, so it becomes a libpng error here.
  try {
    writer->out->insert(writer->out->end(), data, data + size);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

// A vector has nothing to flush, but with a null function libpng would use its own, which takes
// the output pointer for a FILE.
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
      // With all filters allowed, libpng chooses one for each row.
      return PNG_ALL_FILTERS;
  }
  return PNG_FILTER_NONE;
}

int zlib_strategy(PngStrategy strategy) {
  switch (strategy) {
    case PngStrategy::Default:
      return Z_DEFAULT_STRATEGY;
    case PngStrategy::Filtered:
      return Z_FILTERED;
    case PngStrategy::Rle:
      return Z_RLE;
    case PngStrategy::HuffmanOnly:
      return Z_HUFFMAN_ONLY;
  }
  return Z_DEFAULT_STRATEGY;
}

void write_rows(png_structp png, const Image& image) {
  // The cast comes before the multiplication, so that offsets into large pictures are not computed
  // in int.
  const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
  for (int y = 0; y < image.height; ++y) png_write_row(png, image.rgba.data() + y * stride);
}

// Kept apart from its caller: nothing here may need unwinding when libpng jumps back.
bool write_png(png_structp png, png_infop info, const Image& image, const PngOptions& options, Writer& writer) {
  // setjmp returns 0 at first and non-zero after an error in any call below. The caller still owns
  // both structs and destroys them in either case.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &writer, on_write, on_flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, options.zlib_level);
  png_set_compression_strategy(png, zlib_strategy(options.strategy));
  png_set_filter(png, PNG_FILTER_TYPE_BASE, filter_mask(options.filter));
  // Fewer, larger IDAT chunks: less per-chunk work for big pictures.
  png_set_compression_buffer_size(png, 1 << 18);
  png_write_info(png, info);
  write_rows(png, image);
  png_write_end(png, nullptr);
  return true;
}

// ---- the deflate split across threads ---------------------------------------------------
//
// libpng compresses on one thread only. A zlib stream may be cut into pieces that each thread
// deflates on its own (as pigz does): every piece but the last ends on a sync flush, so the
// pieces join on byte boundaries; each is primed with the 32 KiB of filtered rows before it,
// so matches across the cut are still found; the adler-32s are combined. libpng still frames
// the chunks. Filtering is done here because libpng filters only while it compresses.

constexpr std::size_t kWindow = 32768;
// Measured in RGBA bytes: 512 x 512 x 4 is exactly this, so such a picture is already split.
constexpr std::size_t kMinParallelBytes = std::size_t{1} << 20;
constexpr std::size_t kIdatChunk = std::size_t{1} << 18;

// Each piece is written by a single thread and read by the others' owner only after the join, so
// it needs no lock.
struct Piece {
  int first_row = 0, rows = 0;
  Bytes deflated;
  uLong adler = 0;
  std::size_t length = 0;  // filtered bytes, for combining the adler-32s
  std::string error;
};

// One row with its filter byte in front; `above` is null on the first row, read as zeros.
void filter_row(PngFilter filter, const std::uint8_t* row, const std::uint8_t* above, std::size_t n,
                std::uint8_t* out) {
  std::uint8_t* to = out + 1;
  switch (filter) {
    case PngFilter::Sub:
      out[0] = 1;
      // Subtracts the same channel of the pixel to the left, 4 bytes back; the first pixel has
      // none and counts it as 0. The cast wraps modulo 256, as PNG filters do.
      for (std::size_t i = 0; i < n; ++i) to[i] = static_cast<std::uint8_t>(row[i] - (i >= 4 ? row[i - 4] : 0));
      return;
    case PngFilter::Up:
      out[0] = 2;
      // Minus a row of zeros is the row itself, so the copy below is right and the filter byte
      // stays 2.
      if (!above) break;
      for (std::size_t i = 0; i < n; ++i) to[i] = static_cast<std::uint8_t>(row[i] - above[i]);
      return;
    // Stands for no filter. Average, Paeth and Adaptive do not come this way, because
    // thread_count() keeps them on the libpng route.
    default:
      out[0] = 0;
      break;
  }
  std::memcpy(to, row, n);
}

// Deflates one piece, meant for a single run(). It holds references, so image, options and piece
// must outlive it. Failures go into piece_.error, since the result is read on another thread.
class PieceDeflater {
public:
  PieceDeflater(const Image& image, const PngOptions& options, Piece& piece, bool last)
      : image_(image), options_(options), piece_(piece), last_(last) {}

  // The negative window size, -15, asks zlib for raw deflate with a 32 KiB window. Once the stream
  // has started, deflateEnd() runs on success and failure alike.
  void run() {
    // Bare deflate data: the zlib header and trailer are written around the joined pieces.
    if (deflateInit2(&z_, options_.zlib_level, Z_DEFLATED, -15, 8, zlib_strategy(options_.strategy)) != Z_OK) {
      piece_.error = "zlib cannot start";
      return;
    }
    // An exception that left a thread's function would end the process.
    try {
      deflate_rows();
    } catch (const std::bad_alloc&) {
      piece_.error = "out of memory";
    }
    deflateEnd(&z_);
  }

private:
  std::size_t row_bytes() const { return static_cast<std::size_t>(image_.width) * 4; }

  void filter_rows(int first, int count, Bytes& out) const {
    const std::size_t n = row_bytes();
    out.resize((n + 1) * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      const std::uint8_t* row = image_.rgba.data() + static_cast<std::size_t>(first + i) * n;
      // The row above is read from the picture, even where it belongs to the piece before, so the
      // filtered bytes are the same as without a split.
      filter_row(options_.filter, row, first + i > 0 ? row - n : nullptr, n, out.data() + (n + 1) * i);
    }
  }

  bool prime() {
    if (piece_.first_row == 0) return true;
    const std::size_t filtered = row_bytes() + 1;
    // Rounds up to enough rows for 32768 bytes, but no more than there are. At 1000 pixels a
    // filtered row has 4001 bytes, so 9 rows give 36009, of which the last 32768 are used.
    const int rows = std::min(piece_.first_row, static_cast<int>((kWindow + filtered - 1) / filtered));
    Bytes before;
    filter_rows(piece_.first_row - rows, rows, before);
    const std::size_t use = std::min(before.size(), kWindow);
    return deflateSetDictionary(&z_, before.data() + before.size() - use, static_cast<uInt>(use)) == Z_OK;
  }

  // Passes one batch to zlib and loops until it has taken all of it and, on a flush, written
  // everything out. The output grows as needed and out_used_ carries on from batch to batch.
  bool feed(const Bytes& data, int flush) {
    z_.next_in = const_cast<Bytef*>(data.data());
    z_.avail_in = static_cast<uInt>(data.size());
    for (;;) {
      if (out_used_ == piece_.deflated.size()) piece_.deflated.resize(piece_.deflated.size() * 2 + 4096);
      z_.next_out = piece_.deflated.data() + out_used_;
      // zlib counts space in 32 bits, so a larger buffer is offered in parts of at most 1 GiB.
      z_.avail_out = static_cast<uInt>(std::min<std::size_t>(piece_.deflated.size() - out_used_, 1u << 30));
      const uInt room = z_.avail_out;
      const int status = deflate(&z_, flush);
      out_used_ += room - z_.avail_out;
      if (status == Z_STREAM_ERROR) return false;
      // No progress is normal when the previous call filled the buffer exactly while finishing its
      // work. Under Z_FINISH the end of the stream is still owed, so there it is a failure.
      if (status == Z_BUF_ERROR && room == z_.avail_out) return flush != Z_FINISH;  // nothing left to do
      // Unless finishing, space left over is the sign that zlib holds back no more output for this
      // call; a full buffer means asking again.
      if (flush == Z_FINISH ? status == Z_STREAM_END : z_.avail_out != 0) return true;
    }
  }

  void deflate_rows() {
    if (!prime()) {
      piece_.error = "zlib refused the rows before the piece";
      return;
    }
    const std::size_t filtered = row_bytes() + 1;
    // Sized to avoid regrowth as a rule; feed() enlarges it if the bound is not enough.
    piece_.deflated.resize(deflateBound(&z_, static_cast<uLong>(filtered * piece_.rows)) + 64);
    piece_.adler = adler32(0, nullptr, 0);
    // A few rows at a time, so the filtered copy stays in the cache.
    const int batch = std::max(1, static_cast<int>((std::size_t{1} << 18) / filtered));
    Bytes rows;
    for (int done = 0; done < piece_.rows;) {
      const int count = std::min(batch, piece_.rows - done);
      filter_rows(piece_.first_row + done, count, rows);
      done += count;
      // The checksum covers the filtered bytes before compression, as the zlib trailer demands.
      piece_.adler = adler32(piece_.adler, rows.data(), static_cast<uInt>(rows.size()));
      piece_.length += rows.size();
      // The flush falls on the last batch of the piece alone. Z_FINISH marks the end of the
      // deflate stream, so just the last piece may use it.
      const int flush = done < piece_.rows ? Z_NO_FLUSH : last_ ? Z_FINISH : Z_SYNC_FLUSH;
      if (!feed(rows, flush)) {
        piece_.error = "zlib failed";
        return;
      }
    }
    piece_.deflated.resize(out_used_);
  }

  const Image& image_;
  const PngOptions& options_;
  Piece& piece_;
  bool last_;
  z_stream z_{};
  std::size_t out_used_ = 0;
};

int thread_count(const Image& image, const PngOptions& options) {
  // These three are the filters that filter_row() implements.
  if (options.filter != PngFilter::None && options.filter != PngFilter::Sub && options.filter != PngFilter::Up) {
    return 1;
  }
  if (image.rgba.size() < kMinParallelBytes) return 1;
  int threads = options.threads;
  // Zero or less means automatic, with at most 8 threads; hardware_concurrency() may return 0 when
  // it does not know.
  if (threads <= 0) threads = std::min(8, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  // No more threads than rows. The upper bound must be at least 1, which encode_png() has checked.
  return std::clamp(threads, 1, image.height);
}

// Every piece deflated; the threads are joined before this returns.
std::string deflate_pieces(const Image& image, const PngOptions& options, std::vector<Piece>& pieces) {
  const int count = static_cast<int>(pieces.size());
  auto work = [&](int i) { PieceDeflater(image, options, pieces[i], i == count - 1).run(); };
  std::vector<std::thread> threads;
  // The caller's thread takes piece 0 itself, so n pieces start n - 1 threads.
  std::vector<int> here{0};
  for (int i = 1; i < count; ++i) {
    try {
      threads.emplace_back(work, i);
    } catch (const std::system_error&) {
      here.push_back(i);  // no thread to be had: this one runs on the caller's
    }
  }
  for (const int i : here) work(i);
  for (auto& t : threads) t.join();
  // Read after the joins; if several pieces failed, the first in picture order is reported.
  for (const auto& piece : pieces) {
    if (!piece.error.empty()) return piece.error;
  }
  return {};
}

// The two bytes before the deflate data: a 32 KiB window, the level's class, the check.
Bytes zlib_header(int level) {
  const unsigned cmf = 0x78, level_class = level <= 1 ? 0 : level <= 5 ? 1 : level == 6 ? 2 : 3;
  unsigned flg = level_class << 6;
  // Raises the pair to a multiple of 31, as zlib requires. Level 6 gives flg 128, and 0x7800 + 128
  // leaves 3, so 28 is added and the bytes are 0x78 0x9c.
  flg += 31 - (cmf * 256 + flg) % 31;
  return {static_cast<std::uint8_t>(cmf), static_cast<std::uint8_t>(flg)};
}

bool write_pieces(png_structp png, png_infop info, const Image& image, const std::vector<Piece>& pieces,
                  const Bytes& header, const Bytes& trailer, Writer& writer) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &writer, on_write, on_flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  static const png_byte idat[5] = "IDAT", iend[5] = "IEND";
  // PNG readers join the data of consecutive IDAT chunks into one zlib stream, so header, pieces
  // and trailer may sit in chunks of their own as long as the order holds.
  png_write_chunk(png, idat, header.data(), header.size());
  for (const auto& piece : pieces) {
    for (std::size_t at = 0; at < piece.deflated.size(); at += kIdatChunk) {
      png_write_chunk(png, idat, piece.deflated.data() + at, std::min(kIdatChunk, piece.deflated.size() - at));
    }
  }
  png_write_chunk(png, idat, trailer.data(), trailer.size());
  // Written by hand like the IDAT chunks, because png_write_end() expects libpng to have written
  // the picture data itself.
  png_write_chunk(png, iend, nullptr, 0);
  return true;
}

std::variant<Bytes, std::string> encode_in_pieces(const Image& image, const PngOptions& options, int threads) {
  std::vector<Piece> pieces(static_cast<std::size_t>(threads));
  // Rounded up: 10 rows on 4 threads give 3, 3, 3 and 1, while 5 rows give 2, 2, 1 and 0.
  const int rows = (image.height + threads - 1) / threads;
  for (int i = 0; i < threads; ++i) {
    pieces[i].first_row = std::min(image.height, i * rows);
    pieces[i].rows = std::min(image.height, (i + 1) * rows) - pieces[i].first_row;
  }
  // Rounding up may leave the last pieces without rows; nothing may follow the final one.
  while (pieces.size() > 1 && pieces.back().rows == 0) pieces.pop_back();
  if (auto problem = deflate_pieces(image, options, pieces); !problem.empty()) return "zlib: " + problem;
  uLong adler = pieces[0].adler;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    // Combining depends on order and needs the uncompressed length of the piece being appended.
    adler = adler32_combine(adler, pieces[i].adler, static_cast<z_off_t>(pieces[i].length));
  }
  // zlib stores its checksum with the highest byte first.
  const Bytes trailer{static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
                      static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)};
  Bytes out;
  std::size_t total = 64;
  // Each chunk costs 12 bytes of length, type and CRC. This is an estimate for reserve(), and the
  // output can still grow past it.
  for (const auto& piece : pieces) total += piece.deflated.size() + 12 * (piece.deflated.size() / kIdatChunk + 1);
  out.reserve(total);
  Writer writer{&out, {}};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, on_error, on_warning);
  if (!png) return std::string("libpng cannot start");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return std::string("libpng cannot start");
  }
  const bool written = write_pieces(png, info, image, pieces, zlib_header(options.zlib_level), trailer, writer);
  png_destroy_write_struct(&png, &info);
  // The message lives in writer, not in libpng's structs, so it can be read after they are
  // destroyed.
  if (!written) return "libpng: " + writer.error;
  return out;
}

}  // namespace

std::variant<Bytes, std::string> encode_png(const Image& image, const PngOptions& options) {
  if (image.width <= 0 || image.height <= 0) return std::string("the picture is empty");
  const auto pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  // Dividing the buffer size avoids multiplying the pixel count by 4; the remainder check catches
  // a partial pixel.
  if (image.rgba.size() / 4 != pixels || image.rgba.size() % 4) {
    return std::string("the picture's pixels do not match its size");
  }
  if (options.zlib_level < 0 || options.zlib_level > 9) return std::string("zlib levels run from 0 to 9");
  // Comes after the checks because thread_count() relies on a positive height and the pieces on a
  // full buffer.
  if (const int threads = thread_count(image, options); threads > 1) return encode_in_pieces(image, options, threads);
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
  // FALSE asks for no line breaks. The step encodes whole groups of 3 bytes and keeps up to 2 in
  // state and save, which the close call writes out with padding.
  std::size_t length = g_base64_encode_step(png.data(), png.size(), FALSE, text, &state, &save);
  length += g_base64_encode_close(FALSE, text + length, &state, &save);
  // Cuts the spare room: 4 bytes reserve 12 characters after the prefix and use 8.
  url.resize(kPngDataUrlPrefix.size() + length);
  return url;
}

}  // namespace shell
