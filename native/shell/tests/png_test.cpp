// PNG pictures: what is written decodes (with libpng itself) to the same pixels as 8-bit RGBA
// for every level and filter, on one thread and with the deflate split across threads, bad
// pictures are refused, and the data URL is exactly the prefix and standard padded base64 on
// one line.

#include <glib.h>
#include <png.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <thread>

#include "shell/png.h"

namespace shell {
namespace {

// Encodes made-up pictures and reads them back with libpng, so the encoder is judged by an
// independent reader and not by its own code. pattern() draws a repeatable picture, encoded()
// turns it into a PNG or records a failure, and decode() returns the header fields and pixels to
// compare. Larger pictures also have their compressed data joined and handed to zlib, which checks
// the stream that the threads wrote in pieces. The last tests cover the data URL, down to decoding
// a picture back out of one.
struct Decoded {
  png_uint_32 width = 0, height = 0;
  int bit_depth = 0, color_type = 0, interlace = 0;
  Bytes rgba;
};

// A read position over bytes it does not own; they must outlive the decoding.
struct Source {
  const Bytes* bytes;
  std::size_t pos = 0;
};

void read_bytes(png_structp png, png_bytep out, std::size_t size) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  // png_error does not return but jumps to the setjmp in decode_into, so a truncated file becomes
  // a failed decode. The position never passes the end, so the subtraction cannot wrap.
  if (size > source->bytes->size() - source->pos) png_error(png, "read past the end");
  std::memcpy(out, source->bytes->data() + source->pos, size);
  source->pos += size;
}

void read_rows(png_structp png, Decoded& d) {
  // The size_t comes first so that the product is not computed in 32 bits. A 97 by 61 picture
  // takes 388 bytes a row and 23668 in all.
  d.rgba.resize(std::size_t{d.width} * d.height * 4);
  for (png_uint_32 y = 0; y < d.height; ++y) png_read_row(png, d.rgba.data() + std::size_t{y} * d.width * 4, nullptr);
}

// Holds the jump target for libpng's errors. Neither this function nor those called from it that
// are defined here keep a local object with a destructor, which the jump would skip; the pixels
// and the source belong to decode().
bool decode_into(png_structp png, png_infop info, Source& source, Decoded& d) {
  // Must come before the first read: setjmp returns 0 now and a nonzero value when libpng jumps
  // back with an error.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &source, read_bytes);
  png_read_info(png, info);
  png_get_IHDR(png, info, &d.width, &d.height, &d.bit_depth, &d.color_type, &d.interlace, nullptr, nullptr);
  // Another format is not a decoding error: the header fields are returned with no pixels, and the
  // caller's comparisons show what differs.
  if (d.color_type != PNG_COLOR_TYPE_RGBA || d.bit_depth != 8 || d.interlace != PNG_INTERLACE_NONE) return true;
  read_rows(png, d);
  // Reads on to the end chunk, so a file cut off after its pixels fails as well.
  png_read_end(png, nullptr);
  return true;
}

// The file as libpng reads it, without asking for any conversion.
std::optional<Decoded> decode(const Bytes& bytes) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) return std::nullopt;
  Source source{&bytes};
  Decoded d;
  const bool ok = decode_into(png, info, source, d);
  // Frees both structures before the result is looked at, so success and failure share one
  // cleanup.
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) return std::nullopt;
  return d;
}

// A picture with smooth areas, edges, noise and every alpha value, like a screen and worse.
Image pattern(int width, int height) {
  Image image{width, height, Bytes(static_cast<std::size_t>(width) * height * 4)};
  // A fixed seed makes the same size give the same picture, which comparisons between separate
  // encodings rely on.
  std::uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245 + 12345;
      auto* p = &image.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 7);
      p[1] = static_cast<std::uint8_t>(y < height / 2 ? y * 3 : 0x80);
      // The right part takes the top 8 bits of the generator, since its low bits repeat with short
      // periods; the rest stays flat.
      p[2] = static_cast<std::uint8_t>(x > width / 2 ? noise >> 24 : 0x20);
      // Wraps at 256, so a picture runs through all alpha values once width and height add up to
      // 257 or more; 97 by 61 ends at 156.
      p[3] = static_cast<std::uint8_t>(x + y);
    }
  }
  return image;
}

Bytes encoded(const Image& image, const PngOptions& options = {}) {
  auto result = encode_png(image, options);
  if (auto* error = std::get_if<std::string>(&result)) {
    // ADD_FAILURE rather than a fatal assertion, which cannot be used in a function that returns a
    // value. The empty result then fails to decode in the caller.
    ADD_FAILURE() << *error;
    return {};
  }
  return std::get<Bytes>(std::move(result));
}

struct OptionCase {
  const char* name;
  PngOptions options;

  // googletest finds this when it prints a parameter; otherwise it would dump the raw bytes of the
  // struct.
  friend void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }
};

class PngRoundTrip : public ::testing::TestWithParam<OptionCase> {};

TEST_P(PngRoundTrip, DecodesToTheSamePixelsAsEightBitRgba) {
  const Image image = pattern(97, 61);
  const auto decoded = decode(encoded(image, GetParam().options));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 97u);
  EXPECT_EQ(decoded->height, 61u);
  EXPECT_EQ(decoded->color_type, PNG_COLOR_TYPE_RGBA);
  EXPECT_EQ(decoded->bit_depth, 8);
  EXPECT_EQ(decoded->interlace, PNG_INTERLACE_NONE);
  // Compared inside EXPECT_TRUE so that a failure does not print thousands of pixel values.
  EXPECT_TRUE(decoded->rgba == image.rgba) << "the pixels differ";
}

INSTANTIATE_TEST_SUITE_P(Options, PngRoundTrip,
                         ::testing::Values(OptionCase{"Default", {}}, OptionCase{"StoredOnly", {0, PngFilter::None}},
                                           OptionCase{"Level1Sub", {1, PngFilter::Sub}},
                                           OptionCase{"Level2Up", {2, PngFilter::Up}},
                                           OptionCase{"Level3Paeth", {3, PngFilter::Paeth}},
                                           OptionCase{"Level6Average", {6, PngFilter::Average}},
                                           OptionCase{"Level9Adaptive", {9, PngFilter::Adaptive}}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(PngEncode, KeepsAOnePixelPictureAndATallThinOne) {
  // A single column has no pixel to the left and a single row has none above, the neighbours that
  // PNG filters predict from.
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{1, 300}, std::pair{300, 1}}) {
    const Image image = pattern(w, h);
    const auto decoded = decode(encoded(image));
    ASSERT_TRUE(decoded) << w << "x" << h;
    EXPECT_TRUE(decoded->rgba == image.rgba) << w << "x" << h;
  }
}

// The byte count must be exactly width * height * 4: a 2 by 2 picture needs 16, so 15 and 17 are
// both refused.
TEST(PngEncode, RefusesPicturesItCannotWrite) {
  const struct {
    const char* what;
    Image image;
    PngOptions options;
  } cases[] = {
      {"no pixels", Image{0, 0, {}}, {}},
      {"no rows", Image{4, 0, {}}, {}},
      {"negative width", Image{-1, 1, Bytes(4)}, {}},
      {"too few bytes", Image{2, 2, Bytes(15)}, {}},
      {"too many bytes", Image{2, 2, Bytes(17)}, {}},
      {"level above 9", pattern(2, 2), {10, PngFilter::None}},
      {"negative level", pattern(2, 2), {-1, PngFilter::None}},
  };
  for (const auto& c : cases) {
    const auto result = encode_png(c.image, c.options);
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.what;
    EXPECT_FALSE(std::get<std::string>(result).empty()) << c.what;
  }
}

TEST(PngEncode, RunsOnWorkerThreadsAtOnce) {
  const Image a = pattern(300, 200), b = pattern(200, 300);
  // Encoded one after the other first; equal bytes from the threads then show that concurrent
  // calls do not disturb each other.
  const Bytes want_a = encoded(a), want_b = encoded(b);
  Bytes got_a, got_b;
  std::thread first([&] { got_a = encoded(a); });
  std::thread second([&] { got_b = encoded(b); });
  first.join();
  second.join();
  EXPECT_TRUE(got_a == want_a);
  EXPECT_TRUE(got_b == want_b);
}

// The IDAT chunks joined, as one zlib stream.
Bytes idat_of(const Bytes& png) {
  Bytes joined;
  // Chunks begin after the 8-byte signature. Each has 4 bytes of length, 4 of type, the data and a
  // 4-byte checksum, hence 12 plus the length: a header chunk with 13 bytes of data puts the next
  // one at 33.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::size_t length =
        std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 | std::size_t{png[at + 2]} << 8 | png[at + 3];
    if (std::memcmp(&png[at + 4], "IDAT", 4) == 0) {
      joined.insert(joined.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                    png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    }
    at += length + 12;
  }
  return joined;
}

struct SplitCase {
  const char* name;
  int width, height;
  PngOptions options;

  friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
};

class PngSplit : public ::testing::TestWithParam<SplitCase> {};

// Large enough for the split; rows that do not share out evenly, more threads than rows, rows
// wider than zlib's window, and a piece left without rows.
TEST_P(PngSplit, DecodesToTheSamePixelsAndZlibAcceptsTheStream) {
  const SplitCase& c = GetParam();
  const Image image = pattern(c.width, c.height);
  const Bytes png = encoded(image, c.options);
  const auto decoded = decode(png);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, static_cast<png_uint_32>(c.width));
  EXPECT_EQ(decoded->height, static_cast<png_uint_32>(c.height));
  EXPECT_EQ(decoded->color_type, PNG_COLOR_TYPE_RGBA);
  EXPECT_TRUE(decoded->rgba == image.rgba) << "the pixels differ";
  // zlib itself checks the header, that the pieces join into one stream and the adler-32.
  const Bytes stream = idat_of(png);
  // PNG puts a filter byte before each row, so 800 by 401 inflates to 3201 * 401 = 1283601 bytes.
  // The extra byte at the end gives a stream that is too long room to show itself in the size.
  Bytes raw((static_cast<std::size_t>(c.width) * 4 + 1) * c.height + 1);
  uLongf size = raw.size();
  ASSERT_EQ(uncompress(raw.data(), &size, stream.data(), static_cast<uLong>(stream.size())), Z_OK);
  EXPECT_EQ(size, raw.size() - 1);
}

// At 90000 pixels a row is 360001 bytes with its filter byte, far beyond zlib's 32 KiB window, and
// 3 rows cannot fill 8 pieces.
INSTANTIATE_TEST_SUITE_P(
    Pieces, PngSplit,
    ::testing::Values(SplitCase{"DefaultsOnAScreen", 800, 401, {}},
                      SplitCase{"UpOnThree", 700, 401, {1, PngFilter::Up, PngStrategy::Default, 3}},
                      SplitCase{"SubOnTwo", 700, 400, {2, PngFilter::Sub, PngStrategy::Default, 2}},
                      SplitCase{"NoneStored", 700, 400, {0, PngFilter::None, PngStrategy::Default, 4}},
                      SplitCase{"RleLevel3", 700, 400, {3, PngFilter::Up, PngStrategy::Rle, 8}},
                      SplitCase{"HuffmanOnly", 700, 400, {1, PngFilter::Sub, PngStrategy::HuffmanOnly, 5}},
                      SplitCase{"RowsWiderThanTheWindow", 90000, 3, {1, PngFilter::Up, PngStrategy::Default, 8}},
                      SplitCase{"APieceWithoutRows", 29200, 9, {1, PngFilter::Up, PngStrategy::Default, 8}},
                      SplitCase{"Level9", 600, 500, {9, PngFilter::Sub, PngStrategy::Filtered, 3}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(PngEncode, SplitAndWholeGiveTheSamePixelsAtLikeSizes) {
  const Image image = pattern(1000, 300);
  const Bytes whole = encoded(image, {1, PngFilter::Up, PngStrategy::Default, 1});
  const Bytes split = encoded(image, {1, PngFilter::Up, PngStrategy::Default, 4});
  // Without this check the size comparison below would also pass if both encodings had taken the
  // unsplit path.
  EXPECT_FALSE(split == whole) << "the picture was not split";
  const auto a = decode(whole), b = decode(split);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->rgba == b->rgba);
  // Each piece starts from the rows before it, so cutting costs little.
  EXPECT_LT(split.size(), whole.size() * 102 / 100);
}

Bytes decode_base64(const std::string& text) {
  gsize length = 0;
  guchar* data = g_base64_decode(text.c_str(), &length);
  // Copies the bytes out, because GLib's buffer has to be released with g_free.
  Bytes bytes(data, data + length);
  g_free(data);
  return bytes;
}

TEST(PngDataUrl, IsThePrefixAndPaddedBase64OnOneLine) {
  // Lengths with 0, 2 and 1 padding characters; long enough that a line-breaking encoder would
  // have broken them.
  for (const std::size_t n : {300u, 301u, 302u}) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
    const std::string url = png_data_url(bytes);
    ASSERT_TRUE(url.starts_with("data:image/png;base64,")) << n;
    const std::string body = url.substr(22);
    // Three bytes become four characters, rounded up: 300 bytes give 400, while 301 and 302 both
    // give 404.
    EXPECT_EQ(body.size(), 4 * ((n + 2) / 3)) << n;
    EXPECT_EQ(body.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos)
        << n;
    const std::size_t padding = body.size() - body.find_last_not_of('=') - 1;
    // The outer remainder turns 3 into 0 when n divides evenly, as for 300.
    EXPECT_EQ(padding, (3 - n % 3) % 3) << n;
    EXPECT_TRUE(decode_base64(body) == bytes) << n;
  }
}

TEST(PngDataUrl, OfAKnownTextAndOfNothing) {
  const std::string hello = "hello";
  EXPECT_EQ(png_data_url(std::span(reinterpret_cast<const std::uint8_t*>(hello.data()), hello.size())),
            "data:image/png;base64,aGVsbG8=");
  // No bytes give the bare prefix, not an error.
  EXPECT_EQ(png_data_url({}), "data:image/png;base64,");
}

TEST(PngDataUrl, OfAnEncodedPictureDecodesBackToIt) {
  const Image image = pattern(64, 48);
  const std::string url = png_data_url(encoded(image));
  // Cuts at the prefix constant's own length, so the rest is the base64 of the whole file.
  const auto decoded = decode(decode_base64(url.substr(kPngDataUrlPrefix.size())));
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->rgba == image.rgba);
}

}  // namespace
}  // namespace shell
