/*
 * Lists an X screen's monitors with their scale and reads its pixels, all over one XCB connection.
 * open() connects and settles what the later calls reuse: root window, pixel format, GDK_SCALE
 * override and settings atoms. Monitor layout, screen size and the settings manager's scale are
 * asked afresh when needed. A read checks its area against the current screen, then fetches
 * through a shared segment or, failing that, a core GetImage. The public methods that touch this
 * state take its mutex and leave the work to State, whose methods do not lock. Failures come back
 * as texts or as empty results.
 */
#include "x11_screen_grabber.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <mutex>
#include <optional>

#include "shell/pixels.h"
#include "x11_screen_settle.h"
#include "xsettings.h"

namespace shell {

namespace {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
// XCB allocates replies and errors with malloc, so they must go back through free(), not delete.
template <class T>
using Owned = std::unique_ptr<T, FreeDeleter>;

// XCB's names are counted, not null-terminated, so the length has to come along.
std::string text(const char* data, int length) {
  return std::string(data, static_cast<std::size_t>(length));
}

// GDK takes GDK_SCALE as atol does and treats 0 as 1; nothing below 1 makes sense as a scale.
std::optional<int> scale_from_environment() {
  // Unset gives none, which leaves the scale to the settings manager; a variable that is set gives
  // a number and so overrides it. "2" gives 2, while "0", "abc" and "100" give 1.
  const char* value = std::getenv("GDK_SCALE");
  if (!value) return std::nullopt;
  const long scale = std::strtol(value, nullptr, 10);
  return scale >= 1 && scale <= 64 ? static_cast<int>(scale) : 1;
}

// The 0 creates the atom when nobody has named it yet, so a settings manager that starts later is
// still found under it. None is left for a failed request.
xcb_atom_t intern(xcb_connection_t* c, const std::string& name) {
  Owned<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}  // namespace

struct X11ScreenGrabber::State {
  std::string display;  // as opened, for the watches' connections
  std::mutex mutex;
  xcb_connection_t* connection = nullptr;
  xcb_window_t root = 0;
  std::optional<PixelFormat> format;  // none: the root visual is not 32-bit true colour
  // Filled when `format` stays empty; check_area hands it out as the reason why no area can be
  // read.
  std::string format_problem;
  // Set once in open(); a failed attach in ensure_segment clears it for the rest of the grabber's
  // life.
  bool shared_memory = false;
  std::optional<int> fixed_scale;
  xcb_atom_t settings_selection = XCB_ATOM_NONE, settings_property = XCB_ATOM_NONE;
  bool last_shared = false;

  // The shared segment, kept from one read to the next and grown when an area needs more.
  xcb_shm_seg_t segment = 0;
  // Our own mapping of the segment; null whenever `segment` is 0, with `memory_size` 0 as well.
  std::uint8_t* memory = nullptr;
  std::size_t memory_size = 0;

  // The segment goes first, because its detach request still needs the connection.
  ~State() {
    release_segment();
    if (connection) xcb_disconnect(connection);
  }

  // XCB only queues the detach, so the flush is what makes the server let go of the old segment
  // now instead of at some later request. Does nothing when there is no segment, so it can be
  // called at any time.
  void release_segment() {
    if (segment) xcb_shm_detach(connection, segment);
    if (memory) shmdt(memory);
    if (segment) xcb_flush(connection);
    segment = 0;
    memory = nullptr;
    memory_size = 0;
  }

  // XCB keeps a connection's error once it has occurred, so one check after a series of requests
  // covers them all.
  bool connection_lost() const { return xcb_connection_has_error(connection) != 0; }

  // Sets either `format` or `format_problem`. The pixel width comes from the setup's format list,
  // since it can differ from the depth: a depth of 24 is commonly stored in 32 bits. A depth
  // missing from that list leaves `bits` empty, which also compares unequal to 32.
  void read_format(const xcb_setup_t* setup, const xcb_screen_t* screen) {
    std::optional<std::uint8_t> bits;
    const xcb_format_t* formats = xcb_setup_pixmap_formats(setup);
    for (int i = 0; i < xcb_setup_pixmap_formats_length(setup); ++i) {
      if (formats[i].depth == screen->root_depth) bits = formats[i].bits_per_pixel;
    }
    const xcb_visualtype_t* visual = nullptr;
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem && !visual; xcb_depth_next(&depths)) {
      for (auto v = xcb_depth_visuals_iterator(depths.data); v.rem; xcb_visualtype_next(&v)) {
        if (v.data->visual_id == screen->root_visual) visual = v.data;
      }
    }
    const std::string depth = std::to_string(screen->root_depth);
    if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR) {
      format_problem = "the screen's visual (depth " + depth + ") is not true colour";
    } else if (bits != 32) {
      format_problem = "the screen's pixels (depth " + depth + ") are not 32 bits wide";
    } else {
      PixelFormat f{visual->red_mask, visual->green_mask, visual->blue_mask,
                    setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST};
      if (f.valid()) {
        format = f;
      } else {
        format_problem = "the screen's colour masks cannot be read";
      }
    }
  }

  // Asks in order of precedence and falls back to 1 at each step that fails. The owner is looked
  // up on every call, so a manager that was replaced or changed its scale is noticed.
  int window_scale() {
    if (fixed_scale) return *fixed_scale;
    if (settings_selection == XCB_ATOM_NONE || settings_property == XCB_ATOM_NONE) return 1;
    Owned<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, settings_selection), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE) return 1;
    // The manager's window may go at any time; the request then fails and the scale is 1.
    Owned<xcb_get_property_reply_t> settings(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, owner->owner, settings_property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
        nullptr));
    // The property's type is an atom of the same name as the property itself. Format 8 means plain
    // bytes; with another format the value length would not count bytes.
    if (!settings || settings->type != settings_property || settings->format != 8) return 1;
    const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(settings.get()));
    const auto scale = xsettings_integer(
        {data, static_cast<std::size_t>(xcb_get_property_value_length(settings.get()))}, "Gdk/WindowScalingFactor");
    // A setting of 0 or below cannot serve as a scale and becomes 1.
    return scale && *scale >= 1 ? *scale : 1;
  }

  // Asked of the server each time, because RandR can resize the root window while the connection
  // is open.
  std::optional<PixelArea> root_area() {
    Owned<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, root), nullptr));
    if (!geometry) return std::nullopt;
    return PixelArea{0, 0, geometry->width, geometry->height};
  }

  // None when the request fails, and then `connected` and `crtc` keep the caller's values. An
  // output whose state is unknown counts as connected; only a definite "disconnected" does not.
  std::optional<std::string> output_name(xcb_randr_output_t output, xcb_timestamp_t config, bool& connected,
                                         xcb_randr_crtc_t* crtc = nullptr) {
    Owned<xcb_randr_get_output_info_reply_t> info(
        xcb_randr_get_output_info_reply(connection, xcb_randr_get_output_info(connection, output, config), nullptr));
    if (!info) return std::nullopt;
    connected = info->connection != XCB_RANDR_CONNECTION_DISCONNECTED;
    if (crtc) *crtc = info->crtc;
    return text(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                xcb_randr_get_output_info_name_length(info.get()));
  }

  std::optional<std::string> atom_name(xcb_atom_t atom) {
    Owned<xcb_get_atom_name_reply_t> name(
        xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr));
    if (!name) return std::nullopt;
    return text(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()));
  }

  // RandR 1.5 monitors, each named by its first output, skipping those whose output is gone.
  std::vector<Monitor> randr_monitors(xcb_timestamp_t config) {
    std::vector<Monitor> list;
    Owned<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(connection, xcb_randr_get_monitors(connection, root, 1), nullptr));
    if (!reply) return list;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
      const xcb_randr_monitor_info_t* info = it.data;
      // The scale of 1.0 is a placeholder here and in the other lists; list_monitors overwrites it
      // at the end.
      Monitor monitor{std::nullopt, info->x, info->y, info->width, info->height, 1.0};
      if (xcb_randr_monitor_info_outputs_length(info) > 0) {
        bool connected = false;
        monitor.name = output_name(xcb_randr_monitor_info_outputs(info)[0], config, connected);
        if (!monitor.name || !connected) continue;
      } else {
        // A monitor set up by hand without an output has only its own name.
        monitor.name = atom_name(info->name);
      }
      list.push_back(std::move(monitor));
    }
    return list;
  }

  // RandR 1.2 to 1.4: every connected output that shows part of the screen.
  std::vector<Monitor> randr_outputs(const xcb_randr_get_screen_resources_current_reply_t& resources) {
    std::vector<Monitor> list;
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(&resources);
    for (int i = 0; i < xcb_randr_get_screen_resources_current_outputs_length(&resources); ++i) {
      bool connected = false;
      xcb_randr_crtc_t crtc = 0;
      auto name = output_name(outputs[i], resources.config_timestamp, connected, &crtc);
      // A CRTC of 0 means the output is plugged in but switched off, so it has no place on the
      // screen.
      if (!name || !connected || !crtc) continue;
      Owned<xcb_randr_get_crtc_info_reply_t> info(xcb_randr_get_crtc_info_reply(
          connection, xcb_randr_get_crtc_info(connection, crtc, resources.config_timestamp), nullptr));
      if (!info) continue;
      list.push_back(Monitor{std::move(name), info->x, info->y, info->width, info->height, 1.0});
    }
    return list;
  }

  // Tries the richest source first and moves on when a list comes out empty: monitors, then
  // outputs, then the whole root window. The result is empty only if even the root's size cannot
  // be had.
  std::vector<Monitor> list_monitors() {
    std::vector<Monitor> list;
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection, &xcb_randr_id);
    if (randr && randr->present) {
      Owned<xcb_randr_query_version_reply_t> version(
          xcb_randr_query_version_reply(connection, xcb_randr_query_version(connection, 1, 5), nullptr));
      // One comparable number: version 1.5 becomes 105 and 1.2 becomes 102. A failed query gives
      // 0, which skips RandR altogether.
      const int level = version ? static_cast<int>(version->major_version * 100 + version->minor_version) : 0;
      Owned<xcb_randr_get_screen_resources_current_reply_t> resources;
      if (level >= 102) {
        resources.reset(xcb_randr_get_screen_resources_current_reply(
            connection, xcb_randr_get_screen_resources_current(connection, root), nullptr));
      }
      if (resources && level >= 105) list = randr_monitors(resources->config_timestamp);
      if (resources && list.empty()) list = randr_outputs(*resources);
    }
    if (list.empty()) {
      if (const auto whole = root_area()) list.push_back(Monitor{std::nullopt, 0, 0, whole->width, whole->height, 1.0});
    }
    const double scale = window_scale();
    for (auto& monitor : list) monitor.scale_factor = scale;
    return list;
  }

  // A segment of at least `size` bytes attached on both sides; false when the server cannot
  // share memory with us (another host or namespace), which then is not asked again.
  bool ensure_segment(std::size_t size) {
    // A larger segment than needed is reused, so `memory_size` may exceed the image and must not
    // be taken for its size.
    if (memory && memory_size >= size) return true;
    release_segment();
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {  // NOLINT(performance-no-int-to-ptr): shmat's failure value
      shmctl(id, IPC_RMID, nullptr);
      return false;
    }
    const xcb_shm_seg_t seg = xcb_generate_id(connection);
    // The checked attach waits for the server's answer. That must come before the removal mark
    // below, since the server has to be attached by then to keep the segment alive.
    Owned<xcb_generic_error_t> error(
        xcb_request_check(connection, xcb_shm_attach_checked(connection, seg, static_cast<std::uint32_t>(id), 0)));
    // Marked for removal now, so the kernel frees it once both sides have let go.
    shmctl(id, IPC_RMID, nullptr);
    // request_check may return no error on a broken connection, hence the second test.
    if (error || connection_lost()) {
      shmdt(address);
      shared_memory = false;
      return false;
    }
    segment = seg;
    memory = static_cast<std::uint8_t*>(address);
    memory_size = size;
    return true;
  }

  // Expects an area that check_area accepted, so the narrowing casts keep its values. Returns an
  // empty text after calling `use` once, or the reason without calling it.
  std::string read(const PixelArea& area, const PixelUse& use) {
    // Four bytes a pixel, as read_format insisted, leave no row padding: an area of 100x50 has a
    // stride of 400 and a size of 20000.
    const std::size_t stride = std::size_t{area.width} * 4;
    const std::size_t size = stride * area.height;
    const auto x = static_cast<std::int16_t>(area.x), y = static_cast<std::int16_t>(area.y);
    const auto width = static_cast<std::uint16_t>(area.width), height = static_cast<std::uint16_t>(area.height);
    // When the segment or the shared read fails, the same area is fetched by the core request
    // below. A failed read alone leaves `shared_memory` set, so the next read tries it again.
    if (shared_memory && ensure_segment(size)) {
      Owned<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
          connection,
          xcb_shm_get_image(connection, root, x, y, width, height, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment, 0),
          nullptr));
      if (reply) {
        last_shared = true;
        use(memory, stride);
        return {};
      }
    }
    last_shared = false;
    Owned<xcb_get_image_reply_t> reply(xcb_get_image_reply(
        connection, xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, x, y, width, height, ~0u), nullptr));
    if (!reply) {
      return connection_lost() ? "the connection to the X server is lost" : "the X server refused to read the screen";
    }
    if (static_cast<std::size_t>(xcb_get_image_data_length(reply.get())) < size) {
      return "the X server answered fewer pixels than asked for";
    }
    use(xcb_get_image_data(reply.get()), stride);
    return {};
  }

  // Empty when the area can be read. The server refuses an area that reaches past the root window,
  // so this finds it first and can name both sizes.
  std::string check_area(const PixelArea& area) {
    if (!format) return format_problem;
    const auto screen = root_area();
    if (!screen) return connection_lost() ? "the connection to the X server is lost" : "the screen's size is unknown";
    if (!area.within(*screen)) {
      return "the area " + std::to_string(area.x) + "," + std::to_string(area.y) + " " + std::to_string(area.width) +
             "x" + std::to_string(area.height) + " is not wholly on the " + std::to_string(screen->width) + "x" +
             std::to_string(screen->height) + " screen";
    }
    return {};
  }
};

std::variant<std::unique_ptr<X11ScreenGrabber>, std::string> X11ScreenGrabber::open(const Options& options) {
  auto state = std::make_unique<State>();
  state->display = options.display;
  int screen_number = 0;
  // Fills in the screen number from the display name, so ":0.1" gives 1. XCB returns an object
  // even on failure, which State's destructor then disconnects.
  state->connection = xcb_connect(options.display.empty() ? nullptr : options.display.c_str(), &screen_number);
  if (state->connection_lost()) {
    return "the X display " + (options.display.empty() ? std::string("of DISPLAY") : options.display) +
           " cannot be opened";
  }
  const xcb_setup_t* setup = xcb_get_setup(state->connection);
  auto screens = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screen_number && screens.rem; ++i) xcb_screen_next(&screens);
  if (!screens.rem) return std::string("the X display has no screen ") + std::to_string(screen_number);
  state->root = screens.data->root;
  state->read_format(setup, screens.data);
  if (options.shared_memory) {
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(state->connection, &xcb_shm_id);
    if (shm && shm->present) {
      Owned<xcb_shm_query_version_reply_t> version(
          xcb_shm_query_version_reply(state->connection, xcb_shm_query_version(state->connection), nullptr));
      // Any answer will do: only the basic attach and get-image requests are used.
      state->shared_memory = version != nullptr;
    }
  }
  state->fixed_scale = scale_from_environment();
  state->settings_selection = intern(state->connection, "_XSETTINGS_S" + std::to_string(screen_number));
  state->settings_property = intern(state->connection, "_XSETTINGS_SETTINGS");
  // The requests above swallow their failures, so a connection that broke among them shows only
  // here.
  if (state->connection_lost()) return std::string("the connection to the X server was lost");
  return std::unique_ptr<X11ScreenGrabber>(new X11ScreenGrabber(std::move(state)));
}

X11ScreenGrabber::X11ScreenGrabber(std::unique_ptr<State> state) : state_(std::move(state)) {}

X11ScreenGrabber::~X11ScreenGrabber() = default;

std::variant<std::vector<Monitor>, std::string> X11ScreenGrabber::monitors() {
  const std::lock_guard lock(state_->mutex);
  auto list = state_->list_monitors();
  // A lost connection would otherwise pass for a short or empty list.
  if (state_->connection_lost()) return std::string("the connection to the X server is lost");
  return list;
}

// `use` runs with the mutex held, so it must not call back into this grabber, and its pixels are
// gone or overwritten after it returns.
std::string X11ScreenGrabber::read_pixels(const PixelArea& area, const PixelUse& use) {
  const std::lock_guard lock(state_->mutex);
  if (auto problem = state_->check_area(area); !problem.empty()) return problem;
  return state_->read(area, use);
}

std::variant<Image, std::string> X11ScreenGrabber::grab(const PixelArea& area) {
  const std::lock_guard lock(state_->mutex);
  if (auto problem = state_->check_area(area); !problem.empty()) return problem;
  Image image{static_cast<int>(area.width), static_cast<int>(area.height), {}};
  image.rgba.resize(std::size_t{area.width} * area.height * 4);
  // Present for certain, since check_area refuses when there is no format.
  const PixelFormat format = *state_->format;
  auto problem = state_->read(area, [&](const std::uint8_t* pixels, std::size_t stride) {
    to_rgba(pixels, stride, area.width, area.height, format, image.rgba.data());
  });
  if (!problem.empty()) return problem;
  return image;
}

std::unique_ptr<ScreenSettle> X11ScreenGrabber::watch(const PixelArea& area) {
  // A connection of the watch's own: it waits on its events while this one reads pixels.
  return open_x11_screen_settle(state_->display, area);
}

bool X11ScreenGrabber::last_read_shared() const {
  const std::lock_guard lock(state_->mutex);
  return state_->last_shared;
}

}  // namespace shell
