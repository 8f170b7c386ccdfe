#pragma once

// The application's crash reporter: its release id, its transport to the update server, its
// start-up, and the messages the rest of the program sends it.

#include <memory>
#include <string>
#include <string_view>

#include "shell/reporter.h"

namespace zarevo {

// "zarevo-plus@1.10.0": package name, an at sign, package version; built once.
const std::string& release_name();

// Posts every report as plain text to the update server's "/sentry"; copies share the one
// blocking client (30 s per request).
using ReportTransport = shell::report::HttpTransport;

// The reporter's transport factory: a new shared copy of `transport` each time. The options
// are ignored, the reporter's proxy and certificate settings with them.
std::shared_ptr<shell::report::Transport> make_report_transport(const ReportTransport& transport,
                                                                const shell::report::Options& options);

// Creates the client and the transport, starts the reporter (which sends what the last crash
// left behind), installs the fatal handlers and points report() (report.h) at it. Keep the
// returned guard until the process ends; destroying it waits up to 2 s for pending reports.
// Throws when the client or the reporter cannot be created.
std::unique_ptr<shell::report::Reporter> init_crash_reporter(const std::string& update_server_url);

// Queue a message for the reporter at the level report() was given; returns at once.
// Nothing happens before init.
void report_message(shell::report::Level level, std::string_view text);

}  // namespace zarevo
