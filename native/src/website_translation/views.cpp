/*
 * Creates, places, scripts and retires the two website views that lie over main. A create request
 * passes its checks, raises the view's flag and posts a job; the job builds the window on the
 * event loop and lowers the flag. A destroy raises a generation number that makes older jobs void.
 * Positions arrive relative to main and become screen positions by adding main's corner in logical
 * pixels. Once a page has loaded, main is told of it or the address watch goes in, depending on
 * the view.
 */
#include "website_translation/views.h"

#include <array>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "report/report.h"
#include "shell/origin.h"
#include "website_translation/view_scripts.h"
#include "windows/webview_window.h"

namespace zarevo {

namespace {

// One per view, so that building one does not hold up a request for the other. Read and written
// through read_flag() and write_flag(), which hold the lock for that single access.
struct CreationFlag {
  std::mutex mutex;
  bool value = false;
};

CreationFlag original_creating;
CreationFlag translate_creating;

CreationFlag& creation_flag(bool is_original) {
  return is_original ? original_creating : translate_creating;
}

bool read_flag(bool is_original) {
  CreationFlag& flag = creation_flag(is_original);
  const std::lock_guard lock(flag.mutex);
  return flag.value;
}

void write_flag(bool is_original, bool value) {
  CreationFlag& flag = creation_flag(is_original);
  const std::lock_guard lock(flag.mutex);
  flag.value = value;
}

// Counts website_translation_destroy: a job accepted before the last one builds nothing.
std::mutex generation_mutex;
// A job accepted at 4 and run after a destroy finds 5 here and returns.
std::uint64_t generation_value = 0;

std::uint64_t generation() {
  const std::lock_guard lock(generation_mutex);
  return generation_value;
}

void next_generation() {
  const std::lock_guard lock(generation_mutex);
  ++generation_value;
}

const char* view_label(bool is_original) {
  return is_original ? kOriginalView : kTranslateView;
}

// The windows the destroy command leaves as they are, besides main and welcome.
const std::array<std::string, 3> kKeptByDestroy = {"realtime-translator", "realtime-translator-language",
                                                   "realtime-translator-settings"};

struct CreationOffsets {
  double x, y, width;
};
constexpr CreationOffsets kCreateOffsets{8, 50, -2};
constexpr CreationOffsets kResizeOffsets{9, 52, -4};

// The height passes through unchanged. A position of x 100, y 200, width 500 becomes 108, 250, 498
// at creation and 109, 252, 496 at a resize.
Pos offset(const Pos& p, const CreationOffsets& by) {
  return {p.x + by.x, p.y + by.y, p.width + by.width, p.height};
}

// Main's outer top-left corner in logical pixels; none when main or a measure is missing or
// the scale is no positive normal number, with the reason.
struct MainCorner {
  std::optional<shell::Point> corner;
  std::string fault;
};

MainCorner main_corner(shell::Platform& platform) {
  if (!platform.has_window("main")) return {std::nullopt, "main window not found"};
  const auto position = platform.outer_position("main");
  if (!position) return {std::nullopt, "cannot read the outer position of main"};
  const auto scale = platform.scale_factor("main");
  if (!scale) return {std::nullopt, "cannot read the scale factor of main"};
  // isnormal() refuses zero, infinity, NaN and subnormal values, any of which would spoil the
  // divisions below.
  if (!std::isnormal(*scale) || *scale < 0) {
    return {std::nullopt, "the scale factor of main is not a positive normal number: " + std::to_string(*scale)};
  }
  // The outer position is in physical pixels: 300 at a scale of 1.5 is 200 logical.
  return {shell::Point{position->x / *scale, position->y / *scale}, {}};
}

}  // namespace

bool webview_creating(bool is_original) {
  return read_flag(is_original);
}

// A relative address does not parse into an origin and is refused, as is any other scheme.
bool is_view_address(const std::string& url) {
  const auto address = shell::address_of(url);
  return address && (address->origin.scheme == "http" || address->origin.scheme == "https");
}

void website_translation_create(shell::App& app, shell::Invocation& call, const WebsiteTranslationCreate& args) {
  // A request for a view already under way is answered as a success and adds no second job; its
  // address and position are not used.
  if (read_flag(args.is_original)) {
    call.resolve();
    return;
  }
  // Checked here, where the site can hear of it; an existing view takes no address at all.
  if (!app.platform().has_window(view_label(args.is_original)) && !is_view_address(args.url)) {
    call.reject("website_translation_create: the view's url must be an absolute http or https address");
    return;
  }
  // The generation is taken at acceptance, not when the job runs; otherwise a destroy in between
  // would go unnoticed.
  WebsiteWebviewJob job{args.url, args.script, offset(args.position, kCreateOffsets), args.is_original, generation()};
  // Raised before the job is posted: were it the other way round, the job could finish and lower
  // the flag first, and it would then stay up for good.
  write_flag(args.is_original, true);
  // Windows are built on the event loop once this command has answered.
  app.platform().post([&app, job = std::move(job)] { create_website_webviews(app, job); });
  call.resolve();
}

void create_website_webviews(shell::App& app, const WebsiteWebviewJob& job) {
  // A destroy came in between: it cleared the flag, and a newer request may own it now.
  if (job.generation != generation()) return;
  auto& platform = app.platform();
  const MainCorner main = main_corner(platform);
  if (!main.corner) fatal("[create_website_webviews] " + main.fault);

  const std::string label = view_label(job.is_original);
  // An existing view is kept as it is, neither moved nor loaded anew. The flag still has to come
  // down, or later requests would be taken for repeats.
  if (platform.has_window(label)) {
    write_flag(job.is_original, false);
    return;
  }
  // The view may have gone since the command looked: the address was not checked then.
  if (!is_view_address(job.url)) {
    report(Level::Error, "[create_website_webviews] not an absolute http or https address: " + job.url);
    write_flag(job.is_original, false);
    return;
  }

  shell::WindowConfig w;
  w.label = label;
  w.url = job.url;
  w.width = job.position.width;
  w.height = job.position.height;
  w.resizable = false;
  w.minimizable = false;
  w.maximizable = false;
  w.closable = false;
  w.decorations = false;
  w.shadow = false;
  w.focus = false;
  w.visible = false;  // placed first, then shown
  w.skip_taskbar = true;
  w.parent = "main";
  w.web_only = true;
  // "original" gets the built-in link script and ignores the one in the request; "translate" gets
  // the request's.
  w.init_scripts = {{job.is_original ? link_script() : job.script, {}}};
  if (!app.create_window(w)) fatal("[create_website_webviews] the view " + label + " could not be built");
  // Both parts are logical: a corner at 200 and an offset of 108 place the view at 308.
  const shell::Point at{main.corner->x + job.position.x, main.corner->y + job.position.y};
  if (!platform.set_position(label, at) || !platform.show(label)) {
    fatal("[create_website_webviews] the view " + label + " could not be placed and shown");
  }
  // Lowered last, so webview_creating() stays true until the view is placed and shown.
  write_flag(job.is_original, false);
}

void website_translation_resize(shell::App& app, const WebsiteTranslationResize& args) {
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Tested before the offsets are added, since they would turn 0, 0 into 9, 52. One zero alone is
  // an ordinary position.
  if (args.position.x == 0 && args.position.y == 0) return;
  auto& platform = app.platform();
  const MainCorner main = main_corner(platform);
  if (!main.corner) {
    report(Level::Error, "[website_translation_resize] " + main.fault);
    return;
  }
  const Pos p = offset(args.position, kResizeOffsets);
  const std::string label = view_label(args.is_original);
  if (!platform.has_window(label)) return;
  // Size and position are applied separately, each when at least one of its values is above zero
  // after the offsets. A width of 4 becomes 0, yet a positive height still lets the resize
  // through.
  if ((p.width > 0 || p.height > 0) && !platform.set_size(label, {p.width, p.height})) {
    report(Level::Error, "[website_translation_resize] cannot resize " + label);
  }
  if ((p.x > 0 || p.y > 0) && !platform.set_position(label, {p.x + main.corner->x, p.y + main.corner->y})) {
    report(Level::Error, "[website_translation_resize] cannot move " + label);
  }
}

void website_translation_destroy(shell::App& app) {
  hide_all_windows_except(app, kKeptByDestroy);
  // The number goes up before the flags come down. In the other order a request accepted between
  // the two would carry the old number, and its job would return early with the flag still up.
  next_generation();
  write_flag(true, false);
  write_flag(false, false);
}

void website_translation_translate(shell::App& app, const WebsiteTranslationTranslate& args) {
  // Without the view there is no page to translate, and the command passes without a report.
  if (!app.platform().has_window(kTranslateView)) return;
  app.platform().evaluate_script(kTranslateView, translate_view_script(args.languages, args.api, args.tooltip));
}

void website_translation_reload(shell::App& app, const WebsiteTranslationReload& args) {
  if (!app.platform().has_window(kTranslateView)) return;
  app.platform().evaluate_script(kTranslateView, reload_view_script(args.languages));
}

// Runs for each finished load, not once per view: a new document has lost the scripts evaluated in
// the one before, so "original" needs its watch again and main must hear that "translate" is ready
// again. Other windows' loads are ignored.
void on_view_page_load(shell::App& app, const shell::PageLoadEvent& load) {
  if (load.phase != shell::LoadPhase::Finished) return;
  auto& platform = app.platform();
  if (load.label == kTranslateView) {
    if (!platform.has_window("main")) fatal("[notify_website_translation_ready] main window not found");
    if (!app.emit_to("main", "onWebsiteTranslationReady", load.url)) {
      fatal("[notify_website_translation_ready] onWebsiteTranslationReady could not be sent");
    }
  } else if (load.label == kOriginalView) {
    if (!platform.evaluate_script(kOriginalView, address_watch_script())) {
      fatal("[inject_original_page_script] the page script could not be handed to original");
    }
  }
}

}  // namespace zarevo
