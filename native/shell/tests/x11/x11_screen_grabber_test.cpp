// The X11 grabber against a real X server started by each test: a known pattern set as the
// root window's background comes back pixel for pixel, opaque, through shared memory and
// through GetImage (asked for, and where the server has no MIT-SHM); areas off the screen and
// screens it cannot read are answered with an error; the monitor list and its scale are what
// GDK would report; a watch on a window's place settles once what lay beneath has redrawn.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "x11_screen_grabber.h"
#include "xsettings_writer.h"
#include "xvfb.h"

namespace shell {
namespace {

constexpr int kWidth = 640, kHeight = 480;

// The 8-bit colour the pattern has at (x, y).
std::uint8_t red(int x, int y) {
  return static_cast<std::uint8_t>(x * 3 + y * 5);
}
std::uint8_t green(int, int y) {
  return static_cast<std::uint8_t>(y);
}
std::uint8_t blue(int x, int) {
  return static_cast<std::uint8_t>(x);
}

// Keeps GDK_SCALE as the test sets it and puts it back afterwards.
class ScaleVariable {
public:
  explicit ScaleVariable(const char* value) {
    if (const char* old = std::getenv("GDK_SCALE")) old_ = old;
    if (value) {
      setenv("GDK_SCALE", value, 1);
    } else {
      unsetenv("GDK_SCALE");
    }
  }
  ~ScaleVariable() {
    if (old_) {
      setenv("GDK_SCALE", old_->c_str(), 1);
    } else {
      unsetenv("GDK_SCALE");
    }
  }

private:
  std::optional<std::string> old_;
};

// A client of the test's X server that draws and plays the settings manager.
class Client {
public:
  explicit Client(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
  }
  ~Client() { xcb_disconnect(c_); }
  bool ok() const { return !xcb_connection_has_error(c_); }

  // The pattern at the screen's depth (24: 8 bits a channel with a zero pad byte; 30: 10 bits)
  // as the root window's background.
  void draw_pattern() {
    const int depth = screen_->root_depth;
    std::vector<std::uint32_t> pixels(std::size_t{kWidth} * kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const std::uint32_t r = red(x, y), g = green(x, y), b = blue(x, y);
        pixels[std::size_t(y) * kWidth + x] =
            depth == 30 ? (r << 22 | 0x3u << 20) | (g << 12 | 0x1u << 10) | (b << 2) : r << 16 | g << 8 | b;
      }
    }
    const xcb_pixmap_t pixmap = xcb_generate_id(c_);
    xcb_create_pixmap(c_, screen_->root_depth, pixmap, screen_->root, kWidth, kHeight);
    const xcb_gcontext_t gc = xcb_generate_id(c_);
    xcb_create_gc(c_, gc, pixmap, 0, nullptr);
    const std::size_t max_bytes = std::size_t{xcb_get_maximum_request_length(c_)} * 4 - 64;
    const int rows = static_cast<int>(max_bytes / (std::size_t{kWidth} * 4));
    for (int y = 0; y < kHeight; y += rows) {
      const int n = std::min(rows, kHeight - y);
      xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, kWidth, static_cast<std::uint16_t>(n), 0,
                    static_cast<std::int16_t>(y), 0, screen_->root_depth, static_cast<std::uint32_t>(n * kWidth * 4),
                    reinterpret_cast<const std::uint8_t*>(pixels.data() + std::size_t(y) * kWidth));
    }
    xcb_change_window_attributes(c_, screen_->root, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_clear_area(c_, 0, screen_->root, 0, 0, 0, 0);
    xcb_free_gc(c_, gc);
    xcb_free_pixmap(c_, pixmap);
    sync();
  }

  // Owns the settings selection and publishes the window scale there, as a settings daemon does.
  void publish_window_scale(std::int32_t scale) {
    const xcb_window_t window = xcb_generate_id(c_);
    xcb_create_window(c_, 0, window, screen_->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0,
                      nullptr);
    const xcb_atom_t settings = atom("_XSETTINGS_SETTINGS");
    const auto bytes =
        testing::Settings(false).text("Net/ThemeName", "Adwaita").integer("Gdk/WindowScalingFactor", scale).bytes();
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, settings, settings, 8,
                        static_cast<std::uint32_t>(bytes.size()), bytes.data());
    xcb_set_selection_owner(c_, window, atom("_XSETTINGS_S0"), XCB_CURRENT_TIME);
    sync();
  }

  // A top-level window left to the test (no window manager would take it), mapped; without a
  // background the server leaves what was there when it is uncovered, as most programs' windows.
  xcb_window_t window(std::int16_t x, std::int16_t y, std::uint16_t width, std::uint16_t height,
                      std::optional<std::uint32_t> background) {
    const xcb_window_t window = xcb_generate_id(c_);
    const std::uint32_t values[] = {background ? *background : std::uint32_t{XCB_BACK_PIXMAP_NONE}, 1};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, screen_->root, x, y, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                      (background ? XCB_CW_BACK_PIXEL : XCB_CW_BACK_PIXMAP) | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c_, window);
    sync();
    return window;
  }
  void unmap(xcb_window_t window) {
    xcb_unmap_window(c_, window);
    sync();
  }
  // The whole window in one colour, as its program draws it.
  void fill(xcb_window_t window, std::uint32_t pixel) {
    const xcb_gcontext_t gc = xcb_generate_id(c_);
    xcb_create_gc(c_, gc, window, XCB_GC_FOREGROUND, &pixel);
    // Larger than any window here, small enough that the server's 16-bit damage boxes hold it.
    const xcb_rectangle_t all{0, 0, 4096, 4096};
    xcb_poly_fill_rectangle(c_, window, gc, 1, &all);
    xcb_free_gc(c_, gc);
    sync();
  }

private:
  xcb_atom_t atom(const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }
  void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

  xcb_connection_t* c_;
  xcb_screen_t* screen_ = nullptr;
};

class X11GrabberTest : public ::testing::Test {
protected:
  // Starts the server; a test returns at once when that fails (skipped or failed).
  bool start(const std::string& depth = "24", const std::vector<std::string>& extra = {}) {
    const auto program = testing::find_program("Xvfb");
    if (!program) {
      skipped_ = true;
      return false;
    }
    xvfb_ = std::make_unique<testing::Xvfb>(
        *program, std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x" + depth, extra);
    if (xvfb_->display().empty()) {
      ADD_FAILURE() << xvfb_->error();
      return false;
    }
    client_ = std::make_unique<Client>(xvfb_->display());
    if (!client_->ok()) {
      ADD_FAILURE() << "cannot connect to " << xvfb_->display();
      return false;
    }
    return true;
  }

  std::unique_ptr<X11ScreenGrabber> open(bool shared_memory = true) {
    auto result = X11ScreenGrabber::open({xvfb_->display(), shared_memory});
    if (auto* error = std::get_if<std::string>(&result)) {
      ADD_FAILURE() << *error;
      return nullptr;
    }
    return std::move(std::get<std::unique_ptr<X11ScreenGrabber>>(result));
  }

  bool skipped_ = false;
  std::unique_ptr<testing::Xvfb> xvfb_;
  std::unique_ptr<Client> client_;
};

#define START_XVFB(...)                                      \
  do {                                                       \
    if (!start(__VA_ARGS__)) {                               \
      if (skipped_) GTEST_SKIP() << "Xvfb is not installed"; \
      return;                                                \
    }                                                        \
  } while (0)

// Every pixel of the area against the pattern; the first few that differ are named.
void expect_pattern(const Image& image, const PixelArea& area) {
  ASSERT_EQ(image.width, static_cast<int>(area.width));
  ASSERT_EQ(image.height, static_cast<int>(area.height));
  ASSERT_EQ(image.rgba.size(), std::size_t{area.width} * area.height * 4);
  int wrong = 0;
  for (std::uint32_t y = 0; y < area.height && wrong < 5; ++y) {
    for (std::uint32_t x = 0; x < area.width && wrong < 5; ++x) {
      const int sx = area.x + static_cast<int>(x), sy = area.y + static_cast<int>(y);
      const std::uint8_t* p = &image.rgba[(std::size_t{y} * area.width + x) * 4];
      const std::uint8_t want[4] = {red(sx, sy), green(sx, sy), blue(sx, sy), 255};
      if (!std::equal(p, p + 4, want)) {
        ++wrong;
        ADD_FAILURE() << "pixel " << sx << "," << sy << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]) << " "
                      << int(p[3]) << ", want " << int(want[0]) << " " << int(want[1]) << " " << int(want[2]) << " 255";
      }
    }
  }
}

Image grabbed(X11ScreenGrabber& grabber, const PixelArea& area) {
  auto result = grabber.grab(area);
  if (auto* error = std::get_if<std::string>(&result)) {
    ADD_FAILURE() << *error;
    return {};
  }
  return std::get<Image>(std::move(result));
}

const PixelArea kAreas[] = {{13, 7, 301, 211}, {0, 0, kWidth, kHeight}, {kWidth - 1, kHeight - 1, 1, 1}};

TEST_F(X11GrabberTest, GivesThePatternOpaqueThroughSharedMemory) {
  START_XVFB();
  client_->draw_pattern();
  auto grabber = open();
  ASSERT_TRUE(grabber);
  // A small area, the whole screen (the segment grows), then a small one again.
  for (const auto& area : kAreas) {
    expect_pattern(grabbed(*grabber, area), area);
    EXPECT_TRUE(grabber->last_read_shared());
  }
}

TEST_F(X11GrabberTest, GivesThePatternThroughGetImageWhenAskedTo) {
  START_XVFB();
  client_->draw_pattern();
  auto grabber = open(false);
  ASSERT_TRUE(grabber);
  for (const auto& area : kAreas) {
    expect_pattern(grabbed(*grabber, area), area);
    EXPECT_FALSE(grabber->last_read_shared());
  }
}

TEST_F(X11GrabberTest, FallsBackToGetImageOnAServerWithoutSharedMemory) {
  START_XVFB("24", {"-extension", "MIT-SHM"});
  client_->draw_pattern();
  auto grabber = open();
  ASSERT_TRUE(grabber);
  expect_pattern(grabbed(*grabber, kAreas[0]), kAreas[0]);
  EXPECT_FALSE(grabber->last_read_shared());
}

TEST_F(X11GrabberTest, ReadsTenBitChannelsByTheirMasks) {
  START_XVFB("30");
  client_->draw_pattern();
  auto grabber = open();
  ASSERT_TRUE(grabber);
  expect_pattern(grabbed(*grabber, kAreas[0]), kAreas[0]);
}

TEST_F(X11GrabberTest, RefusesAreasOffTheScreenAndGoesOnWorking) {
  START_XVFB();
  client_->draw_pattern();
  auto grabber = open();
  ASSERT_TRUE(grabber);
  const PixelArea refused[] = {{-1, 0, 10, 10},         {0, -1, 10, 10},
                               {kWidth - 9, 0, 10, 10}, {0, kHeight - 9, 10, 10},
                               {0, 0, 0, 10},           {0, 0, 10, 0},
                               {kWidth, 0, 1, 1},       {2147483647, 0, 1, 1},
                               {0, 0, 4294967295u, 1},  {-2147483647 - 1, 0, 4294967295u, 4294967295u}};
  for (const auto& area : refused) {
    const auto result = grabber->grab(area);
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << area.x << "," << area.y;
    EXPECT_NE(std::get<std::string>(result).find("not wholly on the 640x480 screen"), std::string::npos)
        << std::get<std::string>(result);
  }
  expect_pattern(grabbed(*grabber, kAreas[0]), kAreas[0]);
}

TEST_F(X11GrabberTest, AnswersWhyAScreenOfSixteenBitPixelsCannotBeRead) {
  START_XVFB("16");
  auto grabber = open();
  ASSERT_TRUE(grabber);
  const auto result = grabber->grab({0, 0, 10, 10});
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_EQ(std::get<std::string>(result), "the screen's pixels (depth 16) are not 32 bits wide");
  EXPECT_TRUE(std::holds_alternative<std::vector<Monitor>>(grabber->monitors()));
}

TEST_F(X11GrabberTest, GrabsOnAWorkerWhileAnotherThreadListsMonitors) {
  START_XVFB();
  client_->draw_pattern();
  auto grabber = open();
  ASSERT_TRUE(grabber);
  Image image;
  std::thread worker([&] {
    for (int i = 0; i < 20; ++i) image = grabbed(*grabber, kAreas[0]);
  });
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(std::holds_alternative<std::vector<Monitor>>(grabber->monitors()));
  worker.join();
  expect_pattern(image, kAreas[0]);
}

std::vector<Monitor> listed(X11ScreenGrabber& grabber) {
  auto result = grabber.monitors();
  if (auto* error = std::get_if<std::string>(&result)) {
    ADD_FAILURE() << *error;
    return {};
  }
  return std::get<std::vector<Monitor>>(std::move(result));
}

TEST_F(X11GrabberTest, ListsTheScreenAsGdkDoes) {
  START_XVFB();
  const ScaleVariable unset(nullptr);
  auto grabber = open();
  ASSERT_TRUE(grabber);
  // Xvfb's one RandR output is called "screen".
  const std::vector<Monitor> want = {{"screen", 0, 0, kWidth, kHeight, 1.0}};
  EXPECT_EQ(listed(*grabber), want);
}

TEST_F(X11GrabberTest, ScalesAsGdkDoes) {
  START_XVFB();
  const struct {
    const char* variable;                // GDK_SCALE when the grabber opens; null: unset
    std::optional<std::int32_t> daemon;  // the settings manager's window scale, if one runs
    double scale;
  } cases[] = {
      {nullptr, std::nullopt, 1.0},
      {"2", std::nullopt, 2.0},
      {"0", std::nullopt, 1.0},
      {"1.5", std::nullopt, 1.0},
      {"nonsense", std::nullopt, 1.0},
      {nullptr, 3, 3.0},
      {"2", 3, 2.0},  // GDK_SCALE wins over the daemon
  };
  for (const auto& c : cases) {
    auto desk = std::make_unique<Client>(xvfb_->display());
    if (c.daemon) desk->publish_window_scale(*c.daemon);
    const ScaleVariable variable(c.variable);
    auto grabber = open();
    ASSERT_TRUE(grabber);
    const auto monitors = listed(*grabber);
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_EQ(monitors[0].scale_factor, c.scale)
        << (c.variable ? c.variable : "unset") << " / " << (c.daemon ? std::to_string(*c.daemon) : "no daemon");
  }
}

constexpr std::uint32_t kMainColour = 0xff00ff, kBeneathColour = 0x20c040;
constexpr PixelArea kMain{100, 80, 200, 150};
constexpr std::chrono::milliseconds kQuiet{30}, kLongBound{5000};

// How many pixels of the area are not that depth-24 colour.
std::size_t other_than(const Image& image, std::uint32_t pixel) {
  const std::uint8_t want[4] = {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                                static_cast<std::uint8_t>(pixel), 255};
  std::size_t n = 0;
  for (std::size_t i = 0; i + 4 <= image.rgba.size(); i += 4) n += !std::equal(want, want + 4, &image.rgba[i]);
  return n;
}

TEST_F(X11GrabberTest, ASettleWaitsForTheProgramBeneathToRedrawWhatMainUncovered) {
  START_XVFB();
  client_->draw_pattern();
  auto grabber = open();
  ASSERT_TRUE(grabber);
  // A program's window beneath main, larger than it, that draws only when it gets to it.
  const xcb_window_t beneath = client_->window(50, 40, 400, 300, std::nullopt);
  client_->fill(beneath, kBeneathColour);
  const xcb_window_t main = client_->window(kMain.x, kMain.y, kMain.width, kMain.height, kMainColour);
  auto settle = grabber->watch(kMain);
  ASSERT_TRUE(settle);
  // Main drawing itself all over before it goes is none of the redraw waited for.
  client_->fill(main, kMainColour);
  client_->unmap(main);
  EXPECT_EQ(other_than(grabbed(*grabber, kMain), kMainColour), 0u) << "the server left main's ghost";
  std::thread program([&] {
    Client own(xvfb_->display());
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    own.fill(beneath, kBeneathColour);
  });
  EXPECT_TRUE(settle->wait(kQuiet, kLongBound));
  program.join();
  EXPECT_EQ(other_than(grabbed(*grabber, kMain), kBeneathColour), 0u);
}

TEST_F(X11GrabberTest, ASettleEndsSoonAfterTheServerRepaintsTheRootAndIgnoresDrawingElsewhere) {
  START_XVFB();
  client_->draw_pattern();
  auto grabber = open();
  ASSERT_TRUE(grabber);
  const xcb_window_t main = client_->window(kMain.x, kMain.y, kMain.width, kMain.height, kMainColour);
  // On another part of the screen (as on a monitor main did not cover), a program keeps drawing.
  const xcb_window_t clock = client_->window(500, 400, 100, 60, std::nullopt);
  std::atomic<bool> stop = false;
  std::thread ticking([&] {
    Client own(xvfb_->display());
    for (std::uint32_t i = 0; !stop; ++i) {
      own.fill(clock, i * 0x010203u);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  auto settle = grabber->watch(kMain);
  ASSERT_TRUE(settle);
  client_->unmap(main);
  // The bound is never reached: the root's background is painted as main goes.
  EXPECT_TRUE(settle->wait(kQuiet, kLongBound));
  stop = true;
  ticking.join();
  expect_pattern(grabbed(*grabber, kMain), kMain);
}

TEST_F(X11GrabberTest, ASettleGivesUpAtItsBound) {
  START_XVFB();
  client_->draw_pattern();
  auto grabber = open();
  ASSERT_TRUE(grabber);
  const xcb_window_t beneath = client_->window(50, 40, 400, 300, std::nullopt);
  const xcb_window_t main = client_->window(kMain.x, kMain.y, kMain.width, kMain.height, kMainColour);
  constexpr std::chrono::milliseconds bound{200};
  {
    // Nothing goes: main was hidden already, or what hid it was not seen.
    auto settle = grabber->watch(kMain);
    ASSERT_TRUE(settle);
    EXPECT_FALSE(settle->wait(kQuiet, bound));
  }
  {
    // The program beneath never stops drawing.
    auto settle = grabber->watch(kMain);
    ASSERT_TRUE(settle);
    client_->unmap(main);
    std::atomic<bool> stop = false;
    std::thread animating([&] {
      Client own(xvfb_->display());
      for (std::uint32_t i = 0; !stop; ++i) {
        own.fill(beneath, i * 0x030201u);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    // It draws every 5 ms; a quiet asked this long is not met by a drawer that a busy machine
    // held back for a moment.
    constexpr std::chrono::milliseconds quiet{300}, busy_bound{600};
    const auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(settle->wait(quiet, busy_bound));
    EXPECT_GE(std::chrono::steady_clock::now() - began, busy_bound);
    stop = true;
    animating.join();
  }
}

TEST_F(X11GrabberTest, ASettleOnNothingOfTheScreenHasNothingToWaitFor) {
  START_XVFB();
  auto grabber = open();
  ASSERT_TRUE(grabber);
  for (const PixelArea& area : {PixelArea{kWidth, 0, 100, 100}, PixelArea{-200, -100, 150, 90}}) {
    auto settle = grabber->watch(area);
    ASSERT_TRUE(settle);
    EXPECT_TRUE(settle->wait(kQuiet, kLongBound));
  }
}

TEST(X11GrabberOpen, AnswersADisplayThatCannotBeOpened) {
  const auto result = X11ScreenGrabber::open({":65000", true});
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_EQ(std::get<std::string>(result), "the X display :65000 cannot be opened");
}

}  // namespace
}  // namespace shell
