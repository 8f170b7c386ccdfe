#pragma once

// A screen capture from its start to its end: one overlay per monitor over a still picture of
// that monitor, the area dragged on one of them cut from its picture as a PNG data URL for the
// site in main, the site's options to the overlay, and the end of it (complete, retry, close).

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "shell/app.h"
#include "shell/screen_capture.h"

namespace zarevo {

class CaptureWorker;

// Runs a job off the event loop.
using CaptureJobs = std::function<void(std::function<void()> job)>;

struct ScreenCaptureOptions {
  // Once main is hidden, the screen is pictured when all that main covered has been redrawn
  // and nothing has been drawn there for `settle_quiet`, or `settle_bound` after main went: a
  // program beneath still drawing, or a screen whose redraws cannot be watched (then the bound
  // is the whole wait).
  std::chrono::milliseconds settle_quiet{30};
  std::chrono::milliseconds settle_bound{150};
  // Where pictures are taken and encoded; none: a worker thread that the capture owns.
  CaptureJobs jobs;
};

class ScreenCapture {
public:
  ScreenCapture(shell::App& app, ScreenCaptureOptions options = {});
  // Joins its worker; start_screen_capture() (windows/) does nothing afterwards.
  ~ScreenCapture();
  ScreenCapture(const ScreenCapture&) = delete;
  ScreenCapture& operator=(const ScreenCapture&) = delete;

  // Shows the open overlays again, or has a new set built when none is open and none is being
  // built; hides main either way. Event loop only.
  void start();

  // screen_capture_start, _area_selected, _option_send, _complete, _retry and capture_close.
  void fill(CommandTable& table);

private:
  struct Overlay {
    shell::Monitor monitor;
    std::shared_ptr<const shell::Image> picture;  // none when the screen could not be read
  };

  // The overlays, hidden, placed on their monitors; then shown over their pictures.
  void create(const std::vector<shell::Monitor>& monitors);
  // Hides main once the screen is watched, then pictures it once it has settled. Worker only.
  void settle_then_picture(std::vector<shell::Monitor> monitors, shell::ScreenGrabber* grabber,
                           std::optional<shell::PixelArea> main_area);
  // The monitors' pictures, handed to show() on the event loop. Worker only.
  void picture(const std::vector<shell::Monitor>& monitors, shell::ScreenGrabber* grabber);
  void show(const std::vector<shell::Monitor>& monitors, std::vector<std::optional<shell::Image>> pictures);
  void area_selected(shell::Invocation& call, const ScreenCaptureAreaSelected& args);
  void option_send(shell::Invocation& call, const ScreenCaptureOptionSend& args);
  void complete(shell::Invocation& call, const ScreenCaptureComplete& args);
  void close(shell::Invocation& call);

  shell::App& app_;
  std::chrono::milliseconds settle_quiet_, settle_bound_;
  bool building_ = false;
  std::map<std::string, Overlay> overlays_;  // by label, for the set on screen
  CaptureJobs jobs_;
  std::unique_ptr<CaptureWorker> worker_;  // last: joined before the rest goes
};

}  // namespace zarevo
