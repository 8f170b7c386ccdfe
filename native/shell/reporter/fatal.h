#pragma once

// Process-wide fatal-error capture, private to the reporter.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/reporter.h"

namespace shell::report::detail {

// The reporter that owns the handlers below, or null.
std::atomic<Reporter*>& owner();

void install_terminate_handler();
void uninstall_terminate_handler();

// Opens (creating) the spool folder and installs the fatal-signal handlers; false when the
// folder cannot be used, and then no handler is installed.
bool install_signal_spool(const std::filesystem::path& dir, std::string_view release);
void uninstall_signal_spool();
// Lets SIGABRT kill without leaving a spool file: the terminate handler has reported already.
void let_abort_pass();

// One fatal signal, as the handler left it.
struct SpooledCrash {
  int signal = 0;
  std::chrono::system_clock::time_point time;
  std::optional<std::uintptr_t> address;
  std::string release;
};

std::string_view signal_name(int signal);
// The spool files of crashes, oldest first, at most `limit`.
std::vector<std::filesystem::path> spool_files(const std::filesystem::path& dir, std::size_t limit);
std::optional<SpooledCrash> parse_spool(std::string_view text);
Event crash_event(const SpooledCrash& crash);

}  // namespace shell::report::detail
