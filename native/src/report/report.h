#pragma once

// The one door to the crash reporter. Everything the application reports goes through
// report(), so that pointing it at the reporter is a change in this file alone; until then
// reports go to standard error.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "shell/reporter.h"

namespace zarevo {

enum class Level { Debug, Error };

using ReportSink = std::function<void(Level, const std::string&)>;

namespace detail {

inline void report_to_stderr(Level level, const std::string& message) {
  std::fprintf(stderr, "[%s] %s\n", level == Level::Debug ? "debug" : "error", message.c_str());
  std::fflush(stderr);
}

struct ReportState {
  std::mutex mutex;
  ReportSink sink = report_to_stderr;
};

inline ReportState& report_state() {
  static ReportState state;
  return state;
}

}  // namespace detail

// Replaces where reports go (tests listen here); returns the previous sink.
inline ReportSink set_report_sink(ReportSink sink) {
  auto& state = detail::report_state();
  const std::lock_guard lock(state.mutex);
  return std::exchange(state.sink, sink ? std::move(sink) : ReportSink(detail::report_to_stderr));
}

// Safe on any thread. The sink runs outside the lock, so a sink may report in turn.
inline void report(Level level, const std::string& message) {
  auto& state = detail::report_state();
  ReportSink sink;
  {
    const std::lock_guard lock(state.mutex);
    sink = state.sink;
  }
  sink(level, message);
}

// A failure the program cannot go on from: reported, written to standard error (also when
// the sink sends reports elsewhere) and the process ends. _Exit, because other threads and
// the event loop still hold objects that static destructors would pull away from them.
[[noreturn]] inline void fatal(const std::string& message, int code = 1) {
  report(Level::Error, message);
  std::fprintf(stderr, "fatal: %s\n", message.c_str());
  std::fflush(nullptr);
  // _Exit skips destructors: give the queued report its bounded chance first.
  shell::report::flush(std::chrono::seconds(2));
  std::_Exit(code);
}

}  // namespace zarevo
