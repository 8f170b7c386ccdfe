// Helper of bench/run --only capture, built with the shell's X11 grabber and PNG encoder.
//
//   capture_bench scene  --display D [--text FILE]...   draw a screen-like scene as the root
//                                                      window's background
//   capture_bench run    --display D --area X,Y,W,H [--runs N] [--level L --filter F]
//                        [--strategy S] [--threads T]
//                        time grab -> PNG -> data URL beside the raw read of the same area
//                        and beside the same picture stored (level 0: the encoder's floor)
//   capture_bench matrix (--display D --area X,Y,W,H | --png FILE) [--runs N]
//                        time and weigh zlib levels 0-3 and 6 against every PNG filter, on one
//                        thread and split across threads, and zlib's strategies
//   capture_bench watch  --display D [--timeout SECONDS]
//                        prints "ready" once it listens, then the CLOCK_REALTIME second at which
//                        a top-level window created afterwards and as large as the screen is
//                        mapped (an overlay), as JSON; exits 1 when none came in time
//
// Prints one JSON object on stdout; times are milliseconds of the steady clock.

#include <cairo.h>
#include <pango/pangocairo.h>
#include <png.h>
#include <xcb/xcb.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/png.h"
#include "x11_screen_grabber.h"

namespace {

using Clock = std::chrono::steady_clock;
using shell::Image;
using shell::PixelArea;
using shell::PngFilter;

// Uses the steady clock, so a change of the system time during a run cannot bend a measurement.
// The result keeps fractions of a millisecond.
double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes the list by value, so sorting leaves the caller's order alone. An odd count gives the
// middle value, an even one the mean of the two middle ones: {4, 1, 3, 2} sorts to {1, 2, 3, 4}
// and gives (2 + 3) / 2 = 2.5. An empty list gives 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Ends the process with status 2, which keeps usage and setup errors apart from the 1 that scene
// and watch return for a failed result. Because it never returns, callers go on to use a value
// without a further check. std::exit does not unwind the stack, so destructors of the callers'
// locals do not run.
[[noreturn]] void die(const std::string& message) {
  std::cerr << "capture_bench: " << message << "\n";
  std::exit(2);
}

// One set of options for all modes; parse fills it without checking that an option suits the mode.
// has_area is kept apart from area so that a mode can tell a missing --area from one that was
// given. The default of 9 runs is odd, so a median over them is a time really measured.
struct Args {
  std::string mode, display, png;
  std::vector<std::string> texts;
  PixelArea area;
  bool has_area = false;
  int runs = 9;
  int timeout_s = 30;
  shell::PngOptions options;
};

// Read in both directions: parse turns a name into a filter, and filter_name turns the filter back
// into the name for the JSON. A filter left out of this table cannot be chosen by --filter and
// would be printed as "?".
const std::map<std::string, PngFilter> kFilters = {{"none", PngFilter::None},   {"sub", PngFilter::Sub},
                                                   {"up", PngFilter::Up},       {"average", PngFilter::Average},
                                                   {"paeth", PngFilter::Paeth}, {"adaptive", PngFilter::Adaptive}};

const std::map<std::string, shell::PngStrategy> kStrategies = {{"default", shell::PngStrategy::Default},
                                                               {"filtered", shell::PngStrategy::Filtered},
                                                               {"rle", shell::PngStrategy::Rle},
                                                               {"huffman", shell::PngStrategy::HuffmanOnly}};

// Searches the table by value, in the map's alphabetical order, so if two names ever shared one
// value the alphabetically first would be printed.
template <class T>
std::string name_of(const std::map<std::string, T>& names, T v) {
  for (const auto& [name, value] : names) {
    if (value == v) return name;
  }
  return "?";
}

std::string filter_name(PngFilter f) {
  return name_of(kFilters, f);
}

// Each option takes exactly one value, so the loop uses up two arguments per round. The value is
// demanded before the key is looked up, and the mode's name is checked only later, in main.
Args parse(int argc, char** argv) {
  if (argc < 2) die("usage: capture_bench scene|run|matrix [options]");
  Args a;
  a.mode = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string key = argv[i];
    if (i + 1 >= argc) die(key + " needs a value");
    const std::string value = argv[++i];
    if (key == "--display") {
      a.display = value;
    } else if (key == "--text") {
      a.texts.push_back(value);
    } else if (key == "--png") {
      a.png = value;
    } else if (key == "--runs") {
      // atoi gives 0 for text that holds no number, so "0" and "abc" both end up as one run. The
      // timing loops therefore always have at least one sample.
      a.runs = std::max(1, std::atoi(value.c_str()));
    } else if (key == "--level") {
      a.options.zlib_level = std::atoi(value.c_str());
    } else if (key == "--filter") {
      if (!kFilters.count(value)) die("unknown filter " + value);
      a.options.filter = kFilters.at(value);
    } else if (key == "--strategy") {
      if (!kStrategies.count(value)) die("unknown strategy " + value);
      a.options.strategy = kStrategies.at(value);
    } else if (key == "--timeout") {
      a.timeout_s = std::max(1, std::atoi(value.c_str()));
    } else if (key == "--threads") {
      a.options.threads = std::atoi(value.c_str());
    } else if (key == "--area") {
      long x = 0, y = 0, w = 0, h = 0;
      // All four numbers must be converted: "0,0,1920" yields three and ends the program. X and Y
      // are kept signed, while the width and height are stored unsigned.
      if (std::sscanf(value.c_str(), "%ld,%ld,%ld,%ld", &x, &y, &w, &h) != 4) die("--area wants X,Y,W,H");
      a.area = {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::uint32_t>(w),
                static_cast<std::uint32_t>(h)};
      a.has_area = true;
    } else {
      die("unknown option " + key);
    }
  }
  return a;
}

// The grabber's own open returns either an error text or the grabber. The error ends the program
// here, so callers need no error path; the grabber is moved out because a unique_ptr cannot be
// copied.
std::unique_ptr<shell::X11ScreenGrabber> open(const std::string& display, bool shared_memory) {
  auto result = shell::X11ScreenGrabber::open({display, shared_memory});
  if (auto* error = std::get_if<std::string>(&result)) die(*error);
  return std::move(std::get<std::unique_ptr<shell::X11ScreenGrabber>>(result));
}

// ---- the scene ----------------------------------------------------------------------------

std::string read_text(const std::string& path) {
  // A path that cannot be opened gives an empty string rather than an error. It still counts as a
  // given text in draw_scene, so the filler is not used in its place.
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Smooth value noise of a few octaves: a photograph's gradients and texture, not white noise.
double noise(double x, double y, unsigned seed) {
  // Gives each grid point a fixed value from 0 to 1 that depends only on the point and the seed,
  // so the same screen size gets the same picture in every run and PNG sizes stay comparable. The
  // arithmetic is unsigned because it is meant to wrap around; signed overflow would be undefined.
  auto hash = [seed](int i, int j) {
    std::uint32_t h = static_cast<std::uint32_t>(i) * 374761393u + static_cast<std::uint32_t>(j) * 668265263u + seed;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<double>(h ^ (h >> 16)) / 4294967295.0;
  };
  // Six layers, each half as strong and twice as fine as the one before. The grid cells shrink
  // from 64 pixels to 2, and the strengths 1/2 + 1/4 + ... + 1/64 add up to 63/64, so the result
  // stays within 0 and about 0.98.
  double total = 0, amplitude = 0.5, frequency = 1.0 / 64;
  for (int octave = 0; octave < 6; ++octave) {
    const double fx = x * frequency, fy = y * frequency;
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    const double tx = fx - ix, ty = fy - iy;
    // Eases the position inside the cell before blending its four corners: 0.25 becomes 0.156,
    // while 0, 0.5 and 1 stay put. The slope is zero at the cell's edges, so neighbouring cells
    // join without a visible crease.
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const double top = hash(ix, iy) + (hash(ix + 1, iy) - hash(ix, iy)) * sx;
    const double bottom = hash(ix, iy + 1) + (hash(ix + 1, iy + 1) - hash(ix, iy + 1)) * sx;
    total += amplitude * (top + (bottom - top) * sy);
    amplitude /= 2;
    frequency *= 2;
  }
  return total;
}

void photo(cairo_t* cr, int x0, int y0, int w, int h) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  unsigned char* data = cairo_image_surface_get_data(s);
  // Cairo may pad its rows, so a row is found by its stride in bytes and not by w * 4.
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double sky = 1.0 - static_cast<double>(y) / h;
      const double n = noise(x, y, 7), m = noise(x, y, 99);
      // The noise is taken at y = 0, so the skyline depends on the column alone and each column
      // changes from sky to land once. It moves between about 0.475 and 0.62 of the height: rows
      // 475 to 622 in a picture of 1000 rows.
      const bool land = y > h * (0.55 + 0.15 * (noise(x, 0, 3) - 0.5));
      // With these factors no channel passes 250, so the clamp below changes nothing today. It
      // matters once a factor is raised, since a value above 255 would spill into the neighbouring
      // channel's bits.
      const double r = land ? 60 + 120 * n : 90 + 110 * sky + 40 * m;
      const double g = land ? 90 + 110 * m : 140 + 80 * sky + 30 * n;
      const double b = land ? 40 + 60 * n : 200 + 50 * sky;
      auto* p = reinterpret_cast<std::uint32_t*>(data + y * stride) + x;
      *p = static_cast<std::uint32_t>(std::clamp(r, 0.0, 255.0)) << 16 |
           static_cast<std::uint32_t>(std::clamp(g, 0.0, 255.0)) << 8 |
           static_cast<std::uint32_t>(std::clamp(b, 0.0, 255.0));
    }
  }
  // The pixels were written straight into memory, so cairo must be told before the surface serves
  // as a source; otherwise it may use contents it had cached.
  cairo_surface_mark_dirty(s);
  cairo_set_source_surface(cr, s, x0, y0);
  cairo_paint(cr);
  cairo_surface_destroy(s);
}

void fill(cairo_t* cr, double x, double y, double w, double h, double r, double g, double b) {
  cairo_set_source_rgb(cr, r, g, b);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
}

void text(cairo_t* cr, const std::string& body, const char* font, double x, double y, double w, double h, double r,
          double g, double b) {
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  // Pango wraps at the width but knows nothing of the height, so the clip cuts off the lines that
  // run past the box. The save and restore around it matter: without them each later drawing would
  // be confined to this box too.
  cairo_clip(cr);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* description = pango_font_description_from_string(font);
  pango_layout_set_font_description(layout, description);
  pango_layout_set_width(layout, static_cast<int>(w * PANGO_SCALE));
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_text(layout, body.c_str(), static_cast<int>(body.size()));
  cairo_set_source_rgb(cr, r, g, b);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(description);
  g_object_unref(layout);
  cairo_restore(cr);
}

void window(cairo_t* cr, double x, double y, double w, double h, bool dark) {
  cairo_set_source_rgba(cr, 0, 0, 0, 0.35);  // shadow
  cairo_rectangle(cr, x + 6, y + 8, w, h);
  cairo_fill(cr);
  // Drawn over the shadow, which is shifted by 6 and 8 pixels, so only a strip along the right and
  // lower edges remains visible.
  fill(cr, x, y, w, h, dark ? 0.12 : 0.98, dark ? 0.12 : 0.98, dark ? 0.13 : 0.98);
  fill(cr, x, y, w, 44, dark ? 0.2 : 0.9, dark ? 0.2 : 0.9, dark ? 0.22 : 0.91);
  const double colours[3][3] = {{0.93, 0.33, 0.31}, {0.96, 0.75, 0.2}, {0.3, 0.78, 0.35}};
  for (int i = 0; i < 3; ++i) {
    cairo_set_source_rgb(cr, colours[i][0], colours[i][1], colours[i][2]);
    cairo_arc(cr, x + 22 + i * 26, y + 22, 7, 0, 2 * M_PI);
    cairo_fill(cr);
  }
}

// Windows over a photographic wallpaper: a page of prose with a toolbar and a sidebar, a dark
// code editor, a picture viewer and a task bar, as a working screen shows them.
void draw_scene(cairo_t* cr, int width, int height, const std::vector<std::string>& texts) {
  photo(cr, 0, 0, width, height);
  // Without any --text both panes show the filler. A single text fills the page and the editor
  // alike, and a second one goes to the editor.
  const std::string prose = texts.size() > 0 ? texts[0] : std::string(4000, 'x');
  const std::string code = texts.size() > 1 ? texts[1] : prose;
  // The positions below are written for a screen 3840 pixels wide and scaled by its width on both
  // axes. At 1920 pixels s is 0.5, so the page at 80 with width 2000 lands at 40 with width 1000.
  const double s = width / 3840.0;

  window(cr, 80 * s, 60 * s, 2000 * s, 1500 * s, false);
  fill(cr, 80 * s, 104 * s, 2000 * s, 56 * s, 0.95, 0.95, 0.96);
  fill(cr, 300 * s, 114 * s, 1500 * s, 36 * s, 1, 1, 1);
  text(cr, "https://example.org/docs/README", "DejaVu Sans 11", 316 * s, 120 * s, 1400 * s, 30 * s, 0.3, 0.3, 0.3);
  fill(cr, 80 * s, 160 * s, 380 * s, 1400 * s, 0.96, 0.97, 0.98);
  for (int i = 0; i < 18; ++i) {
    text(cr, "Section " + std::to_string(i + 1), "DejaVu Sans 11", 110 * s, (190 + i * 40) * s, 330 * s, 30 * s,
         i == 3 ? 0.1 : 0.35, i == 3 ? 0.4 : 0.35, i == 3 ? 0.8 : 0.35);
  }
  text(cr, "What it does", "DejaVu Sans Bold 22", 520 * s, 190 * s, 1500 * s, 50 * s, 0.1, 0.1, 0.1);
  text(cr, prose, "DejaVu Sans 11", 520 * s, 260 * s, 1500 * s, 1280 * s, 0.15, 0.15, 0.15);

  window(cr, 2160 * s, 120 * s, 1600 * s, 1320 * s, true);
  fill(cr, 2160 * s, 164 * s, 60 * s, 1276 * s, 0.16, 0.16, 0.17);
  text(cr, code, "DejaVu Sans Mono 10", 2240 * s, 180 * s, 1500 * s, 1250 * s, 0.83, 0.83, 0.8);

  // Drawing order is stacking order. This window spans 1250 to 2400 across and starts at 1380, so
  // it must come after the page, which ends at 2080 and 1560, and the editor, which starts at 2160
  // and ends at 1440, to overlap both.
  window(cr, 1250 * s, 1380 * s, 1150 * s, 660 * s, false);
  photo(cr, static_cast<int>(1270 * s), static_cast<int>(1440 * s), static_cast<int>(1110 * s),
        static_cast<int>(580 * s));

  // The bar and its contents are placed from the bottom edge, so they stay there whatever the
  // screen's proportions.
  fill(cr, 0, height - 56 * s, width, 56 * s, 0.13, 0.13, 0.14);
  for (int i = 0; i < 9; ++i) {
    cairo_set_source_rgb(cr, 0.2 + 0.08 * i, 0.5, 0.9 - 0.08 * i);
    cairo_rectangle(cr, (20 + i * 64) * s, height - 48 * s, 40 * s, 40 * s);
    cairo_fill(cr);
  }
  text(cr, "14:32", "DejaVu Sans 11", width - 120 * s, height - 40 * s, 100 * s, 30 * s, 0.9, 0.9, 0.9);
}

int scene(const Args& a) {
  xcb_connection_t* c = xcb_connect(a.display.c_str(), nullptr);
  if (xcb_connection_has_error(c)) die("cannot connect to " + a.display);
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  // The cairo pixels go to the server unconverted, into a pixmap of depth 24 that becomes the
  // root's background, so the root must have that depth as well.
  if (screen->root_depth != 24) die("the scene wants a depth-24 screen");
  const int width = screen->width_in_pixels, height = screen->height_in_pixels;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  std::vector<std::string> texts;
  for (const auto& path : a.texts) texts.push_back(read_text(path));
  draw_scene(cr, width, height, texts);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  // Cairo's RGB24 is the X server's depth-24 layout on this machine: B, G, R, pad.
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const std::size_t stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_create_pixmap(c, 24, pixmap, screen->root, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, pixmap, 0, nullptr);
  // The server states its request limit in units of 4 bytes, and 64 bytes are set aside for the
  // request's header. With a limit of 65535 units and a stride of 15360 bytes (3840 pixels),
  // 262076 / 15360 gives 17 whole rows per request.
  const std::size_t rows = (std::size_t{xcb_get_maximum_request_length(c)} * 4 - 64) / stride;
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); y += rows) {
    // The last strip may be shorter: 2160 rows in strips of 17 make 127 full strips and one single
    // row.
    const std::size_t n = std::min(rows, static_cast<std::size_t>(height) - y);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<std::uint16_t>(width),
                  static_cast<std::uint16_t>(n), 0, static_cast<std::int16_t>(y), 0, 24,
                  static_cast<std::uint32_t>(n * stride), data + y * stride);
  }
  xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, &pixmap);
  // Setting a background does not repaint the window. Clearing it does, and a width and height of
  // 0 mean up to the window's far edges.
  xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
  xcb_free_gc(c, gc);
  // The server keeps the pixmap alive for as long as the root uses it as background, so its id can
  // be given up here.
  xcb_free_pixmap(c, pixmap);
  // The reply itself is of no interest. Waiting for it sends what is still buffered and makes sure
  // the server has handled the requests before it, so the scene is in place when the JSON is
  // printed.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  const bool ok = !xcb_connection_has_error(c);
  xcb_disconnect(c);
  cairo_surface_destroy(surface);
  std::cout << nlohmann::json{{"scene", ok}, {"width", width}, {"height", height}}.dump() << "\n";
  return ok ? 0 : 1;
}

// ---- timings ------------------------------------------------------------------------------

Image grabbed(shell::ScreenGrabber& grabber, const PixelArea& area) {
  // The image is moved out of the result. A copy of the whole picture here would be counted in
  // grab_ms.
  auto result = grabber.grab(area);
  if (auto* error = std::get_if<std::string>(&result)) die(*error);
  return std::get<Image>(std::move(result));
}

shell::Bytes encoded(const Image& image, const shell::PngOptions& options) {
  auto result = shell::encode_png(image, options);
  if (auto* error = std::get_if<std::string>(&result)) die(*error);
  return std::get<shell::Bytes>(std::move(result));
}

// The callback does nothing with the pixels, so only the transfer from the server is timed. An
// empty string from read_pixels means success, and it is checked after the clock has been read.
double read_only(shell::X11ScreenGrabber& grabber, const PixelArea& area) {
  const auto start = Clock::now();
  const std::string problem = grabber.read_pixels(area, [](const std::uint8_t*, std::size_t) {});
  const double ms = ms_since(start);
  if (!problem.empty()) die(problem);
  return ms;
}

int run(const Args& a) {
  if (!a.has_area) die("run wants --area");
  auto shm = open(a.display, true);
  auto plain = open(a.display, false);
  nlohmann::json runs = nlohmann::json::array();
  std::size_t png_bytes = 0, url_chars = 0, stored_bytes = 0;
  bool shared = false;
  // One unmeasured round: the shared segment, the first page faults.
  read_only(*shm, a.area);
  (void)encoded(grabbed(*shm, a.area), a.options);
  // Both raw reads, the full path and the stored picture are timed in the same round, so a slow
  // spell of the machine touches the floors as well as the path they are compared with.
  for (int i = 0; i < a.runs; ++i) {
    const double floor_shm = read_only(*shm, a.area);
    const double floor_getimage = read_only(*plain, a.area);
    const auto start = Clock::now();
    const Image image = grabbed(*shm, a.area);
    const double grab_ms = ms_since(start);
    // Records whether the grab really went through shared memory, since asking for it in open is
    // not proof. Like the byte counts, it is overwritten in each round, so the JSON shows the last
    // one.
    shared = shm->last_read_shared();
    const auto png_start = Clock::now();
    const shell::Bytes png = encoded(image, a.options);
    const double png_ms = ms_since(png_start);
    const auto url_start = Clock::now();
    const std::string url = shell::png_data_url(png);
    const double url_ms = ms_since(url_start);
    // Measured from the start of the grab rather than summed, so it also holds the small gaps
    // between the three steps.
    const double total_ms = ms_since(start);
    png_bytes = png.size();
    url_chars = url.size();
    // The encoder's floor: the same picture stored (no deflate), with the road's filter and
    // threads, so filtering, copies and checksums alone.
    shell::PngOptions stored = a.options;
    stored.zlib_level = 0;
    const auto stored_start = Clock::now();
    stored_bytes = encoded(image, stored).size();
    const double floor_stored = ms_since(stored_start);
    runs.push_back({{"floor_shm_ms", floor_shm},
                    {"floor_getimage_ms", floor_getimage},
                    {"floor_stored_ms", floor_stored},
                    {"grab_ms", grab_ms},
                    {"png_ms", png_ms},
                    {"base64_ms", url_ms},
                    {"total_ms", total_ms}});
  }
  std::cout << nlohmann::json{{"area", {a.area.x, a.area.y, a.area.width, a.area.height}},
                              {"level", a.options.zlib_level},
                              {"filter", filter_name(a.options.filter)},
                              {"strategy", name_of(kStrategies, a.options.strategy)},
                              {"threads", a.options.threads},
                              {"shared_memory", shared},
                              {"png_bytes", png_bytes},
                              {"stored_bytes", stored_bytes},
                              {"url_chars", url_chars},
                              {"runs", runs}}
                   .dump()
            << "\n";
  return 0;
}

// The four conversions bring palette, grey, 16-bit and alpha-less files to one form, 8-bit RGBA
// with missing alpha set to opaque. They must be requested before png_read_update_info, which
// applies them to the row layout; the buffer relies on exactly 4 bytes per pixel, so 1920 x 1080
// needs 8294400 bytes.
void read_png_rows(png_structp png, png_infop info, Image& image) {
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  image.width = static_cast<int>(png_get_image_width(png, info));
  image.height = static_cast<int>(png_get_image_height(png, info));
  image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
  for (int y = 0; y < image.height; ++y) {
    png_read_row(png, image.rgba.data() + static_cast<std::size_t>(y) * image.width * 4, nullptr);
  }
}

bool read_png_file(std::FILE* file, png_structp png, png_infop info, Image& image) {
  // On an error libpng jumps back to this line, where setjmp then returns non-zero. The jump runs
  // no destructors, so this function and read_png_rows should hold no local objects that need one;
  // the file, the image and the libpng structures belong to load_png.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  read_png_rows(png, info, image);
  return true;
}

Image load_png(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) die("cannot open " + path);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Image image;
  const bool ok = read_png_file(file, png, info, image);
  // Released before the outcome is looked at, so a failed read and a good one share the same
  // cleanup.
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  if (!ok) die("cannot read " + path);
  return image;
}

int matrix(const Args& a) {
  Image image;
  if (!a.png.empty()) {
    image = load_png(a.png);
  } else {
    if (!a.has_area) die("matrix wants --png or --area");
    // The grabber is a temporary that is gone after this statement; the encodings below work on
    // the picture alone and need no display.
    image = grabbed(*open(a.display, true), a.area);
  }
  nlohmann::json results = nlohmann::json::array();
  auto weigh = [&](const shell::PngOptions& options) {
    std::vector<double> times;
    std::size_t bytes = 0;
    for (int i = 0; i < a.runs; ++i) {
      const auto start = Clock::now();
      // Only the size is kept. The encoded bytes are freed at the end of this statement, so that
      // is part of the time measured.
      bytes = encoded(image, options).size();
      times.push_back(ms_since(start));
    }
    results.push_back({{"level", options.zlib_level},
                       {"filter", filter_name(options.filter)},
                       {"strategy", name_of(kStrategies, options.strategy)},
                       {"threads", options.threads},
                       {"ms", median(times)},
                       {"bytes", bytes}});
  };
  // On one thread, as libpng alone writes it.
  for (const int level : {1, 2, 3, 6}) {
    for (const PngFilter filter :
         {PngFilter::None, PngFilter::Sub, PngFilter::Up, PngFilter::Average, PngFilter::Paeth, PngFilter::Adaptive}) {
      weigh({level, filter, shell::PngStrategy::Default, 1});
    }
  }
  // Stored (level 0) is the encoder's own floor: no deflate, only the filter and the copies.
  for (const int threads : {1, 0}) {
    for (const int level : {0, 1, 2, 3}) {
      for (const PngFilter filter : {PngFilter::None, PngFilter::Sub, PngFilter::Up}) {
        // The loop above has already timed levels 1 to 3 on one thread with these filters, so one
        // thread adds only level 0 here. That makes 3 entries for one thread and 12 for the split
        // runs.
        if (threads == 1 && level > 0) continue;  // measured above
        weigh({level, filter, shell::PngStrategy::Default, threads});
      }
    }
    for (const auto strategy : {shell::PngStrategy::Rle, shell::PngStrategy::HuffmanOnly}) {
      for (const PngFilter filter : {PngFilter::Sub, PngFilter::Up}) weigh({1, filter, strategy, threads});
    }
  }
  std::cout << nlohmann::json{{"width", image.width}, {"height", image.height}, {"results", results}}.dump() << "\n";
  return 0;
}

// ---- the overlay's arrival -----------------------------------------------------------------

double realtime_s() {
  // The wall clock is used because another process can read the same one, so its own timestamps
  // can be compared with this value. The steady clock's readings are good only for differences.
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Listens on the root window's children; without a window manager a top-level window's map
// is seen there at once. Only windows created after "ready" count.
int watch(const Args& a) {
  xcb_connection_t* c = xcb_connect(a.display.c_str(), nullptr);
  if (xcb_connection_has_error(c)) die("cannot connect to " + a.display);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
  // Waits until the server has taken in the event mask. If "ready" were printed earlier, a window
  // created right after it could be missed.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  std::cout << "ready" << std::endl;
  std::vector<xcb_window_t> created;
  const auto deadline = Clock::now() + std::chrono::seconds(a.timeout_s);
  while (Clock::now() < deadline) {
    // Polls because xcb's blocking wait has no timeout and would overrun the deadline on a quiet
    // screen. The short sleep keeps the loop from using a whole core, at the price of seeing an
    // event some 200 microseconds late.
    xcb_generic_event_t* event = xcb_poll_for_event(c);
    if (!event) {
      if (xcb_connection_has_error(c)) die("the X connection is lost");
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      continue;
    }
    // Read before the geometry is asked for, so that round trip to the server does not delay the
    // reported moment.
    const double seen = realtime_s();
    // The top bit only marks events sent by another client, so it is removed before the type is
    // compared.
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_CREATE_NOTIFY) {
      created.push_back(reinterpret_cast<xcb_create_notify_event_t*>(event)->window);
    } else if (type == XCB_MAP_NOTIFY) {
      const xcb_window_t w = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
      if (std::find(created.begin(), created.end(), w) != created.end()) {
        // The size is asked for at mapping time, as the window may have been resized since it was
        // created. The reply is null if the window has already gone, and it then counts as not
        // covering the screen.
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        const bool covers = g && g->width == screen->width_in_pixels && g->height == screen->height_in_pixels;
        std::free(g);
        if (covers) {
          std::free(event);
          // The screen data belongs to the connection, so nothing may read it after this call.
          xcb_disconnect(c);
          std::cout << nlohmann::json{{"mapped_realtime", seen}, {"window", w}}.dump() << std::endl;
          return 0;
        }
      }
    }
    std::free(event);
  }
  xcb_disconnect(c);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const Args a = parse(argc, argv);
  if (a.mode == "scene") return scene(a);
  if (a.mode == "run") return run(a);
  if (a.mode == "matrix") return matrix(a);
  if (a.mode == "watch") return watch(a);
  die("unknown mode " + a.mode);
}
