// The crash reporter's set-up for this application.
//
// HTTP_PROXY, HTTPS_PROXY and SSL_VERIFY are read by nothing: every report goes through
// ReportTransport, which uses no proxy and always verifies certificates.

#include "report/sentry_util.h"

#include <filesystem>
#include <mutex>
#include <utility>

#include <glib.h>

#include "app/app_config.h"
#include "app/build_settings.h"
#include "report/report.h"

namespace zarevo {

const std::string& release_name() {
  static std::once_flag once;
  static std::string name;
  std::call_once(once, [] { name = std::string(kPackageName) + "@" + kVersion; });
  return name;
}

std::shared_ptr<shell::report::Transport> make_report_transport(const ReportTransport& transport,
                                                                const shell::report::Options&) {
  return std::make_shared<ReportTransport>(transport);
}

std::unique_ptr<shell::report::Reporter> init_crash_reporter(const std::string& update_server_url) {
  // The client exists before the reporter, so that the very first fatal error can be sent.
  const ReportTransport transport(update_server_url + "/sentry", std::make_shared<const shell::report::HttpClient>());

  shell::report::Options options;
  // Keeps the reporter's envelopes in their usual form; its host is never contacted.
  options.dsn = build::kReporterKey;
  options.release = release_name();
  options.environment = "real";
  options.app_name = kProductName;
  options.app_version = kVersion;
  options.transport = [transport](const shell::report::Options& given) {
    return make_report_transport(transport, given);
  };
  options.spool_dir = std::filesystem::path(g_get_user_cache_dir()) / kIdentifier / "crash";
  options.capture_fatal = true;
  options.debug = true;

  auto reporter = std::make_unique<shell::report::Reporter>(std::move(options));
  // report() keeps its previous sink too (standard error, or a test's listener).
  auto previous = std::make_shared<ReportSink>();
  *previous = set_report_sink([previous](Level level, const std::string& message) {
    report_message(level == Level::Debug ? shell::report::Level::Debug : shell::report::Level::Error, message);
    if (*previous) (*previous)(level, message);
  });
  return reporter;
}

void report_message(shell::report::Level level, std::string_view text) {
  shell::report::capture_message(text, level);
}

}  // namespace zarevo
