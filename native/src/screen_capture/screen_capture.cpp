#include "screen_capture/screen_capture.h"

#include <thread>
#include <utility>
#include <variant>

#include "app/process_state.h"
#include "report/report.h"
#include "screen_capture/capture_area.h"
#include "screen_capture/capture_worker.h"
#include "screen_capture/monitor_area.h"
#include "screen_capture/still_screen.h"
#include "shell/png.h"
#include "windows/webview_window.h"

namespace zarevo {

namespace {

// The capture page's commands carry a picture of the screen or end a capture: only the
// embedded capture page in a capture window's own view may send them.
bool from_capture_page(const shell::Caller& caller) {
  return caller.local && caller.main_frame && is_capture_label(caller.window) && caller.webview == caller.window;
}

void refuse(shell::Invocation& call) {
  call.reject("Command " + call.command() + " is only for the capture page of a capture window");
}

shell::WindowConfig overlay_config(const std::string& label) {
  shell::WindowConfig c;
  c.label = label;
  c.url = "/capture";
  c.visible = false;
  c.decorations = false;
  c.shadow = false;
  c.transparent = true;
  // Drawn without the compositor, the screen-sized transparent page brought the local pages'
  // web process down within a few captures.
  c.compositing = true;
  c.always_on_top = true;
  c.skip_taskbar = true;
  c.resizable = false;
  c.closable = false;
  c.focus = true;
  return c;
}

void show_or_die(shell::App& app, const std::string& label) {
  if (!app.platform().show(label)) fatal("start_screen_capture: " + label + " cannot be shown");
}

}  // namespace

ScreenCapture::ScreenCapture(shell::App& app, ScreenCaptureOptions options)
    : app_(app),
      settle_quiet_(options.settle_quiet),
      settle_bound_(options.settle_bound),
      jobs_(std::move(options.jobs)) {
  if (!jobs_) {
    worker_ = std::make_unique<CaptureWorker>();
    jobs_ = [worker = worker_.get()](std::function<void()> job) { worker->run(std::move(job)); };
  }
  set_screen_capture_start(this, [this] { start(); });
}

ScreenCapture::~ScreenCapture() {
  clear_screen_capture_start(this);
  // Joined here, before the overlays' records go; what it still posts finds no loop to run on.
  worker_.reset();
}

void ScreenCapture::start() {
  auto& platform = app_.platform();
  // The set being built is shown once its pictures are taken; showing it now would show it
  // without them.
  if (building_) return hide_webview_window(app_, "main");
  bool open = false;
  for (const auto& label : platform.window_labels()) {
    if (!is_capture_label(label)) continue;
    open = true;
    show_or_die(app_, label);
  }
  if (open) return hide_webview_window(app_, "main");
  auto monitors = platform.monitors();
  if (monitors.empty()) {
    // Hiding main with nothing to cover the screen would leave the user with no window.
    report(Level::Error, "start_screen_capture: no monitor to capture");
    return;
  }
  building_ = true;
  shell::ScreenGrabber* grabber = platform.screen_grabber();
  if (!grabber || !is_webview_window_visible(app_, "main")) {
    // Nothing of main is on the screen to wait for, or no picture to wait for.
    hide_webview_window(app_, "main");
    // Built hidden while the screen is read, so that only showing them is left.
    create(monitors);
    jobs_([this, monitors = std::move(monitors), grabber] { picture(monitors, grabber); });
    return;
  }
  // Main is hidden once its place on the screen is watched, so that none of the redraw beneath
  // it is missed; the overlays are built meanwhile.
  std::optional<shell::PixelArea> area;
  const auto position = platform.outer_position("main");
  const auto size = platform.outer_size("main");
  if (position && size) area = window_pixels(*position, *size);
  jobs_([this, monitors, grabber, area] { settle_then_picture(monitors, grabber, area); });
  create(monitors);
}

void ScreenCapture::settle_then_picture(std::vector<shell::Monitor> monitors, shell::ScreenGrabber* grabber,
                                        std::optional<shell::PixelArea> main_area) {
  // Shared only to pass through the loop's copyable tasks; the worker alone uses and drops it.
  std::shared_ptr<shell::ScreenSettle> settle;
  if (main_area) settle = grabber->watch(*main_area);
  app_.platform().post([this, monitors = std::move(monitors), grabber, settle = std::move(settle)]() mutable {
    hide_webview_window(app_, "main");
    jobs_([this, monitors = std::move(monitors), grabber, settle = std::move(settle)]() mutable {
      if (settle) {
        settle->wait(settle_quiet_, settle_bound_);
        settle.reset();
      } else {
        std::this_thread::sleep_for(settle_bound_);
      }
      picture(monitors, grabber);
    });
  });
}

void ScreenCapture::picture(const std::vector<shell::Monitor>& monitors, shell::ScreenGrabber* grabber) {
  std::vector<std::optional<shell::Image>> pictures;
  for (const auto& m : monitors) {
    std::optional<shell::Image> picture;
    if (grabber) {
      auto grabbed = grabber->grab({m.x, m.y, m.width, m.height});
      if (auto* image = std::get_if<shell::Image>(&grabbed)) {
        picture = std::move(*image);
      } else {
        report(Level::Error, "start_screen_capture: the screen cannot be read: " + std::get<std::string>(grabbed));
      }
    }
    pictures.push_back(std::move(picture));
  }
  app_.platform().post(
      [this, monitors, pictures = std::move(pictures)]() mutable { show(monitors, std::move(pictures)); });
}

void ScreenCapture::create(const std::vector<shell::Monitor>& monitors) {
  overlays_.clear();
  auto& platform = app_.platform();
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const shell::Monitor& monitor = monitors[i];
    const std::string label = capture_label(i);
    if (!app_.create_window(overlay_config(label))) fatal("create_capture_windows: " + label + " cannot be created");
    const auto size = capture_window_size(monitor);
    if (!platform.cover_monitor(label, monitor, {static_cast<double>(size.width), static_cast<double>(size.height)})) {
      fatal("create_capture_windows: " + label + " cannot be placed on its monitor");
    }
  }
}

void ScreenCapture::show(const std::vector<shell::Monitor>& monitors,
                         std::vector<std::optional<shell::Image>> pictures) {
  building_ = false;
  auto& platform = app_.platform();
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const std::string label = capture_label(i);
    // Closed meanwhile (the application closing its windows): nothing to show.
    if (!platform.has_window(label)) continue;
    std::shared_ptr<const shell::Image> picture;
    if (pictures[i]) {
      // Kept for the crop and lent to the backdrop: a screen's pixels are not copied on the loop.
      picture = std::make_shared<const shell::Image>(std::move(*pictures[i]));
      // Without its backdrop the overlay stays transparent over the live screen.
      if (!platform.set_backdrop(label, *picture)) {
        report(Level::Error, "create_capture_windows: " + label + " refused its still picture");
      }
    }
    platform.set_input_grab(label, true);
    show_or_die(app_, label);
    platform.focus(label);
    overlays_[label] = {monitors[i], std::move(picture)};
  }
}

void ScreenCapture::area_selected(shell::Invocation& call, const ScreenCaptureAreaSelected& args) {
  if (!from_capture_page(call.caller())) return refuse(call);
  // The window and its monitor are the calling view's; the arguments only say the area.
  const std::string label = call.caller().window;
  auto& platform = app_.platform();
  for (const auto& other : capture_labels_to_hide(platform.window_labels(), label)) {
    if (!platform.hide(other)) fatal("screen_capture_area_selected: " + other + " cannot be hidden");
  }
  call.resolve();
  const auto found = overlays_.find(label);
  if (found == overlays_.end()) {
    shell::OrderedJson request;
    request["base64"] = std::string(shell::kPngDataUrlPrefix);
    request["webview"] = label;
    app_.emit_to_ordered("main", "onRequestCaptureOption", request);
    return;
  }
  shell::Monitor monitor = found->second.monitor;
  // Named for the look-up alone: an unnamed monitor is still the one under this overlay.
  if (!monitor.name) monitor.name = label;
  auto picture = found->second.picture;
  shell::ScreenGrabber* live = platform.screen_grabber();
  jobs_([this, label, monitor, picture, live, area = args.area] {
    std::variant<std::string, CaptureFailure> url = std::string(shell::kPngDataUrlPrefix);
    if (picture) {
      StillScreen still(monitor, picture);
      url = capture_monitor_area({monitor}, still, *monitor.name, area);
    } else if (live) {
      url = capture_monitor_area({monitor}, *live, *monitor.name, area);
    }
    app_.platform().post([this, label, url = std::move(url)] {
      if (auto* failure = std::get_if<CaptureFailure>(&url)) fatal("capture_monitor_area: " + failure->message);
      // A capture closed meanwhile sends nothing: nobody is left to confirm it.
      if (!app_.platform().has_window(label)) return;
      shell::OrderedJson request;
      request["base64"] = std::get<std::string>(url);
      request["webview"] = label;
      app_.emit_to_ordered("main", "onRequestCaptureOption", request);
    });
  });
}

void ScreenCapture::option_send(shell::Invocation& call, const ScreenCaptureOptionSend& args) {
  const auto& payload = args.payload;
  auto& platform = app_.platform();
  // Options for a capture that has ended, or for no capture window, have nobody to go to.
  if (call.caller().window != "main" || !is_capture_label(payload.webview) || !platform.has_window(payload.webview)) {
    call.resolve();
    return;
  }
  shell::OrderedJson options;
  options["base64"] = payload.base64;
  options["languages"]["source"] = payload.languages.source;
  options["languages"]["target"] = payload.languages.target;
  options["supportedLanguageSet"] = shell::OrderedJson::object();
  for (const auto& [source, targets] : payload.supported_language_set) {
    options["supportedLanguageSet"][source] = targets;
  }
  options["supportedSourceLanguages"] = payload.supported_languages;
  // The picture goes to the capture windows alone, not to every window.
  for (const auto& label : platform.window_labels()) {
    if (is_capture_label(label)) app_.emit_to_ordered(label, "onReceiveCaptureOptions", options);
  }
  call.resolve();
}

void ScreenCapture::complete(shell::Invocation& call, const ScreenCaptureComplete& args) {
  if (!from_capture_page(call.caller())) return refuse(call);
  close_capture_windows(app_);
  auto& platform = app_.platform();
  if (platform.is_fullscreen("main").value_or(false)) platform.set_fullscreen("main", false);
  show_webview_window(app_, "main", true);
  shell::OrderedJson captured;
  captured["base64"] = args.base64;
  captured["sourceLanguage"] = args.languages.source;
  captured["targetLanguage"] = args.languages.target;
  if (platform.has_window("main") && !app_.emit_to_ordered("main", "onScreenCaptured", captured)) {
    report(Level::Error, "screen_capture_complete: onScreenCaptured could not be sent to main");
  }
  call.resolve();
}

void ScreenCapture::close(shell::Invocation& call) {
  if (!from_capture_page(call.caller())) return refuse(call);
  close_capture_windows(app_);
  if (process_state().main_visible_before_capture.get()) show_webview_window(app_, "main", true);
  call.resolve();
}

void ScreenCapture::fill(CommandTable& table) {
  // Only the application sends these; a page's emit of them would pose as a capture.
  for (const char* name : {"onRequestCaptureOption", "onReceiveCaptureOptions", "onScreenCaptured"}) {
    app_.reserve_event_prefix(name);
  }
  table.fill<"screen_capture_start">([this](shell::Invocation& call, const NoArgs&) {
    process_state().main_visible_before_capture.set(is_webview_window_visible(app_, "main"));
    start();
    call.resolve();
  });
  table.fill<"screen_capture_retry">([this](shell::Invocation& call, const NoArgs&) {
    if (!from_capture_page(call.caller())) return refuse(call);
    start();
    call.resolve();
  });
  table.fill<"screen_capture_area_selected">(
      [this](shell::Invocation& call, const ScreenCaptureAreaSelected& args) { area_selected(call, args); });
  table.fill<"screen_capture_option_send">(
      [this](shell::Invocation& call, const ScreenCaptureOptionSend& args) { option_send(call, args); });
  table.fill<"screen_capture_complete">(
      [this](shell::Invocation& call, const ScreenCaptureComplete& args) { complete(call, args); });
  table.fill<"capture_close">([this](shell::Invocation& call, const NoArgs&) { close(call); });
}

}  // namespace zarevo
