// Start-up: configuration, the shell, the setup hook, the event loop.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <glib.h>

#include "app_config.h"
#include "build_settings.h"
#include "commands.h"
#include "shell/app.h"
#include "shell/gtk_platform.h"

namespace zarevo {
const shell::AccessTable& access_table();
const shell::AssetTable& embedded_assets();
}  // namespace zarevo

namespace {

namespace fs = std::filesystem;

// The web-process extension sits beside the build tree's program, or in the install tree.
std::string webext_dir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path installed = exe.parent_path().parent_path() / "lib" / "zarevo-didu" / "webext";
    if (fs::exists(installed / "shell-webext.so")) return installed.string();
  }
  if (fs::exists(fs::path(zarevo::build::kWebextBuildDir) / "shell-webext.so")) return zarevo::build::kWebextBuildDir;
  return zarevo::build::kWebextInstallDir;
}

struct Options {
  bool automation = false;
};

Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;
  }
  return options;
}

void app_setup_hook(shell::App& app) {
  std::printf("=> version: %s\n", app.config().version.c_str());
  std::fflush(stdout);
  auto& platform = app.platform();
  if (!platform.set_title("welcome", zarevo::kProductName) || !platform.show("welcome")) {
    std::fprintf(stderr, "the welcome window cannot be shown\n");
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse_options(argc, argv);
  std::printf("=> web_server: %s\n=> update_server: %s\n", zarevo::build::kWebOrigin, zarevo::build::kUpdateOrigin);
  std::fflush(stdout);

  if (!shell::GtkPlatform::init(&argc, &argv)) {
    std::fprintf(stderr, "%s needs an X display (DISPLAY is %s)\n", zarevo::kProductName,
                 g_getenv("DISPLAY") ? g_getenv("DISPLAY") : "not set");
    return 1;
  }

  shell::AppConfig config = zarevo::generated_context();
  shell::GtkPlatformOptions platform_options;
  platform_options.local = config.local;
  platform_options.assets = &zarevo::embedded_assets();
  platform_options.webext_dir = webext_dir();
  platform_options.data_dir = (fs::path(g_get_user_data_dir()) / zarevo::kIdentifier).string();
  platform_options.cache_dir = (fs::path(g_get_user_cache_dir()) / zarevo::kIdentifier).string();
  platform_options.automation = options.automation;
  platform_options.automation_name = "zarevo-didu";
  platform_options.version = zarevo::kVersion;
  shell::GtkPlatform platform(platform_options);

  shell::App app(std::move(config), platform, zarevo::access_table());
  app.reserve_event_prefix("deep-link://");
  zarevo::CommandTable commands;
  zarevo::fill_core_commands(commands);
  app.set_command_handler(zarevo::command_handler(commands));
  app.set_setup(app_setup_hook);
  return app.run();
}
