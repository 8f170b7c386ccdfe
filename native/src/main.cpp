// Start-up: environment file, start lines, configuration, plugins, the setup hook, the event
// loop.

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>

#include "app/app_config.h"
#include "app/build_settings.h"
#include "app/dotenv.h"
#include "app/fonts.h"
#include "app/locale.h"
#include "app/store.h"
#include "app/utils.h"
#include "app/workers.h"
#include "commands/commands.h"
#include "lifecycle/autostart.h"
#include "lifecycle/deep_link.h"
#include "lifecycle/lifecycle.h"
#include "main_window/listeners.h"
#include "main_window/main_window.h"
#include "main_window/menu.h"
#include "permissions/media_permissions.h"
#include "realtime_translator/realtime_translator.h"
#include "report/report.h"
#include "report/sentry_util.h"
#include "save_file/save_file.h"
#include "screen_capture/screen_capture.h"
#include "shell/app.h"
#include "shell/gtk_platform.h"
#include "shell/net.h"
#include "shell/plugins/app.h"
#include "shell/plugins/autostart.h"
#include "shell/plugins/deep_link.h"
#include "shell/plugins/dialog.h"
#include "shell/plugins/http.h"
#include "shell/plugins/menu.h"
#include "shell/plugins/os.h"
#include "shell/plugins/process.h"
#include "shell/plugins/shell.h"
#include "shell/plugins/tray.h"
#include "shell/plugins/updater.h"
#include "shell/plugins/window.h"
#include "shell/single_instance.h"
#include "shortcut/shortcut.h"
#include "website_translation/scroll_following.h"
#include "website_translation/website_translation.h"
#include "windows/language.h"
#include "windows/theme.h"
#include "windows/webview_window.h"
#include "windows/windows.h"

namespace zarevo {
const shell::AccessTable& access_table();
const shell::AssetTable& embedded_assets();
const shell::AssetTable& window_icons();
const shell::AssetTable& font_files();
}  // namespace zarevo

namespace {

namespace fs = std::filesystem;

// One store set for the whole process: the pages' store commands and native reads share it.
std::shared_ptr<shell::store::Stores> settings_stores() {
  static const auto stores = std::make_shared<shell::store::Stores>(zarevo::store_folder());
  return stores;
}

// Taken in main() before anything else starts; none when the program runs unguarded.
std::unique_ptr<shell::single_instance::Guard>& instance_guard() {
  static std::unique_ptr<shell::single_instance::Guard> guard;
  return guard;
}

void release_instance_guard() {
  if (instance_guard()) instance_guard()->release();
}

// The links the program was started with and the schemes it owns; set once in main().
std::shared_ptr<const shell::deep_link::Links>& deep_links() {
  static std::shared_ptr<const shell::deep_link::Links> links;
  return links;
}

std::string stored_theme() {
  return zarevo::read_store_string(*settings_stores(), "theme");
}

// The shell's plugins in registration order, which start-up keeps as given. A kind that
// this build does not have yet has no factory and is left out.
struct PluginEntry {
  const char* kind;
  std::function<shell::Plugin()> make;
};

std::vector<PluginEntry> plugin_table() {
  return {
      {"start at logon", [] { return shell::autostart::plugin(zarevo::autostart_entry()); }},
      {"single instance", {}},  // taken in main(), before the platform starts
      {"settings store", [] { return shell::store::plugin(settings_stores()); }},
      {"shell opener", [] { return shell::opener::plugin(); }},
      {"operating-system information",
       [] { return shell::os::plugin([]() -> std::optional<std::string> { return zarevo::system_locale(); }); }},
      {"updater", [] { return shell::updater::plugin(); }},
      {"process control",
       [] {
         return shell::process::plugin(shell::process::this_program(),
                                       {.before = release_instance_guard, .failed = {}});
       }},
      {"HTTP fetch for pages", [] { return shell::http::plugin(); }},
      {"native dialogs", [] { return shell::dialog::plugin(); }},
      {"clipboard", {}},
      {"deep links", [] { return shell::deep_link::plugin(deep_links()); }},
  };
}

// Application-level listeners, subscribed in this order by the setup hook; an event whose
// handler this build does not have yet is not subscribed.
struct ListenerEntry {
  const char* event;
  shell::EventHandler handler;
};

// What sign-in and navigation reports change in the menus and the tray.
std::vector<ListenerEntry> listener_table(shell::App& app) {
  return {
      {"deep-link://new-url", [&app](const shell::Event& e) { zarevo::on_deep_link(app, e); }},
      {"onLoginChanged",
       [&app](const shell::Event& e) { zarevo::on_login_changed(app, e, zarevo::listener_menu_hooks()); }},
      {"scroll", [&app](const shell::Event& e) { zarevo::on_scroll(app, e); }},
      {"onNavigationChanged",
       [&app](const shell::Event& e) { zarevo::on_navigation_changed(app, e, zarevo::listener_menu_hooks()); }},
  };
}

// The program's own libraries, lib/zarevo-didu/ of an install tree (a package's too); none
// for a build tree, whose program finds them in the build.
std::optional<fs::path> installed_lib_dir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  fs::path lib = exe.parent_path().parent_path() / "lib" / "zarevo-didu";
  if (!fs::exists(lib / "webext" / "shell-webext.so")) return std::nullopt;
  return lib;
}

// The web-process extension and the network module, each from the program's own tree.
std::string webext_dir(const std::optional<fs::path>& lib) {
  if (lib) return (*lib / "webext").string();
  if (fs::exists(fs::path(zarevo::build::kWebextBuildDir) / "shell-webext.so")) return zarevo::build::kWebextBuildDir;
  return zarevo::build::kWebextInstallDir;
}

std::string net_module_path(const std::optional<fs::path>& lib) {
  if (lib) return (*lib / "shell-net.so").string();
  if (fs::exists(zarevo::build::kNetModuleBuildPath)) return zarevo::build::kNetModuleBuildPath;
  return zarevo::build::kNetModuleInstallPath;
}

struct Options {
  bool automation = false;
  bool mock_capture = false;      // made-up capture devices without a WebDriver session
  std::vector<std::string> args;  // the desktop hands a link to open as an argument
};

Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) {
      options.automation = true;
    } else if (std::strcmp(argv[i], "--mock-capture-devices") == 0) {
      options.mock_capture = true;
    } else {
      options.args.emplace_back(argv[i]);
    }
  }
  return options;
}

// A program that anyone may drive over WebDriver is a test build's only.
constexpr const char* kAutomationRefused =
    "--automation is honoured only by a test build (ZAREVO_AUTOMATION); this build refuses it";

// Made-up devices would hide the real microphone from the user: test builds only.
constexpr const char* kMockCaptureRefused =
    "--mock-capture-devices is honoured only by a test build (ZAREVO_AUTOMATION); this build refuses it";

void print_line(const char* label, const std::string& value) {
  std::printf("=> %s: %s\n", label, value.c_str());
  std::fflush(stdout);
}

struct ConfigJob {
  std::optional<shell::AppConfig> config;
};

void* build_config(void* arg) {
  pthread_setname_np(pthread_self(), "config-build");
  auto* job = static_cast<ConfigJob*>(arg);
  try {
    job->config = zarevo::generated_context();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "creating the generated configuration failed: %s\n", e.what());
    std::fflush(nullptr);
    std::_Exit(101);
  } catch (...) {
    std::fprintf(stderr, "creating the generated configuration failed\n");
    std::fflush(nullptr);
    std::_Exit(101);
  }
  return nullptr;
}

// The configuration is built with room to spare on a thread of its own; std::thread cannot
// be given a stack size, hence pthreads.
shell::AppConfig generated_config_on_own_thread() {
  constexpr std::size_t kStackBytes = std::size_t{8} << 20;
  constexpr const char* kThreadFailure = "unable to create thread with 8MiB stack";
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) zarevo::fatal(kThreadFailure);
  ConfigJob job;
  pthread_t thread{};
  const bool started =
      pthread_attr_setstacksize(&attr, kStackBytes) == 0 && pthread_create(&thread, &attr, build_config, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!started) zarevo::fatal(kThreadFailure);
  pthread_join(thread, nullptr);
  return std::move(*job.config);
}

std::vector<std::string> icon_files() {
  std::vector<std::string> files;
  for (const auto& icon : zarevo::window_icons().assets()) {
    if (auto png = zarevo::window_icons().read(icon.path)) files.push_back(std::move(*png));
  }
  return files;
}

void register_plugins(shell::App& app) {
  // The shell's own window, application, menu and tray commands come before the registered
  // plugins.
  app.add_plugin(shell::window::plugin());
  app.add_plugin(shell::app::plugin());
  app.add_plugin(shell::menu::plugin());
  app.add_plugin(shell::tray::plugin());
  for (const auto& entry : plugin_table()) {
    if (entry.make) app.add_plugin(entry.make());
  }
}

void app_setup_hook(shell::App& app, zarevo::KeyWatch& key_watch) {
  print_line("version", app.config().version);
  const std::string theme = stored_theme();
  print_line("theme", theme);
  zarevo::set_theme_of_all_windows(app, zarevo::theme_from_text(theme));

  // Without a titled, visible welcome window the user would be left with a process and
  // nothing on screen; the declared configuration guarantees the window.
  auto& platform = app.platform();
  if (!platform.has_window("welcome")) zarevo::fatal("setup: the welcome window does not exist");
  if (!platform.set_title("welcome", zarevo::kProductName))
    zarevo::fatal("setup: the welcome window refused its title");

  for (auto& listener : listener_table(app)) {
    if (listener.handler) app.listen(listener.event, std::move(listener.handler));
  }
  // The tray icon is hidden until a user signs in.
  zarevo::setup_menus(app);

  if (!platform.show("welcome")) zarevo::fatal("setup: the welcome window cannot be shown");
  key_watch.start();

  // Second starts are heard only now that the deep-link listener is in place.
  if (auto& guard = instance_guard()) {
    guard->serve([&app](shell::single_instance::Handover handover) {
      app.platform().post(
          [&app, args = std::move(handover.args)] { zarevo::on_second_instance(app, deep_links().get(), args); });
    });
  }
}

std::vector<std::string> deep_link_schemes(const shell::AppConfig& config) {
  std::vector<std::string> schemes;
  const auto settings = config.plugin_settings.find("deep-link");
  if (settings == config.plugin_settings.end()) return schemes;
  const auto desktop = settings->find("desktop");
  if (desktop == settings->end() || !desktop->contains("schemes")) return schemes;
  for (const auto& scheme : desktop->at("schemes")) {
    if (scheme.is_string()) schemes.push_back(scheme.get<std::string>());
  }
  return schemes;
}

struct StartRole {
  bool handed = false;         // another copy runs and took this start (or would not): end
  int code = 0;                // the exit code then
  std::string private_folder;  // ours only; empty when none could be had
};

// Either this copy becomes the one that runs, or it hands its start over and ends.
StartRole hand_over_to_running_copy(int argc, char** argv) {
  namespace si = shell::single_instance;
  si::Handover mine;
  mine.args.assign(argv, argv + argc);
  std::error_code ec;
  mine.cwd = fs::current_path(ec).string();
  const si::Folder folder = si::private_folder(g_getenv("XDG_RUNTIME_DIR"), zarevo::kIdentifier, getuid());
  if (folder.note) std::fprintf(stderr, "single instance: %s\n", folder.note->c_str());
  if (folder.error) {
    std::fprintf(stderr, "single instance: %s; running unguarded\n", folder.error->c_str());
    return {};
  }
  const si::Handover sent = si::sendable(mine);
  auto guard = si::Guard::acquire(folder.path, sent);
  if (guard->role() != si::Guard::Role::First) zarevo::report_links_left_out(mine.args, sent.args);
  switch (guard->role()) {
    case si::Guard::Role::Handed:
      return {.handed = true, .private_folder = {}};
    case si::Guard::Role::Busy:
      // Another copy runs: a second one beside it would split the user's windows and store.
      std::fprintf(stderr, "single instance: %s; ending\n", guard->error().c_str());
      return {.handed = true, .code = 1, .private_folder = {}};
    case si::Guard::Role::Failed:
      std::fprintf(stderr, "single instance: %s; running unguarded\n", guard->error().c_str());
      break;
    case si::Guard::Role::First:
      instance_guard() = std::move(guard);
      break;
  }
  return {.private_folder = folder.path};
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse_options(argc, argv);
  if (options.automation && !zarevo::build::kAutomation) {
    std::fprintf(stderr, "%s: %s\n", zarevo::kProductName, kAutomationRefused);
    return 2;
  }
  if (options.mock_capture && !zarevo::build::kAutomation) {
    std::fprintf(stderr, "%s: %s\n", zarevo::kProductName, kMockCaptureRefused);
    return 2;
  }
  const StartRole role = hand_over_to_running_copy(argc, argv);
  if (role.handed) return role.code;
  const auto lib_dir = installed_lib_dir();
  shell::net::set_module_path(net_module_path(lib_dir));
  // The pages' font as files (app/fonts.h), written while the platform starts; a web process
  // reads them when it starts, which is after the views begin to load, after the join below.
  std::vector<std::string> fonts;
  std::jthread font_writer;
  if (!role.private_folder.empty()) {
    fonts = zarevo::font_file_paths(zarevo::font_files(), role.private_folder);
    font_writer = std::jthread([folder = role.private_folder] {
      for (const auto& failure : zarevo::write_font_files(zarevo::font_files(), folder)) {
        std::fprintf(stderr, "%s: the pages load their own font: %s\n", zarevo::kProductName, failure.c_str());
      }
    });
  }
  zarevo::load_dotenv();
  zarevo::keep_unfinished_saves_in(fs::path(g_get_user_cache_dir()) / zarevo::kIdentifier / "unfinished-saves");

  // Kept for the whole process; at exit it waits a bounded time for pending reports.
  std::unique_ptr<shell::report::Reporter> reporter;
  try {
    reporter = zarevo::init_crash_reporter(zarevo::update_server_url());
  } catch (const std::exception& e) {
    zarevo::fatal(std::string("the crash reporter cannot start: ") + e.what());
  }
  settings_stores()->set_report([](const std::string& message) { zarevo::report(zarevo::Level::Error, message); });

  print_line("web_server", zarevo::web_server_url());
  print_line("update_server", zarevo::update_server_url());
  print_line("locale", zarevo::system_locale());

  shell::AppConfig config = generated_config_on_own_thread();
  const std::vector<std::string> window_icon_files = icon_files();  // the platform reads them while it starts
  if (config.tray && !window_icon_files.empty()) {
    // The largest: panels scale it down to their own size.
    config.tray->icon = *std::ranges::max_element(window_icon_files, {}, &std::string::size);
  }
  deep_links() = std::make_shared<const shell::deep_link::Links>(deep_link_schemes(config), options.args);
  zarevo::set_startup_links(deep_links()->start());

  if (!shell::GtkPlatform::init(&argc, &argv)) {
    std::fprintf(stderr, "%s needs an X display (DISPLAY is %s)\n", zarevo::kProductName,
                 g_getenv("DISPLAY") ? g_getenv("DISPLAY") : "not set");
    return 1;
  }

  shell::GtkPlatformOptions platform_options;
  platform_options.local = config.local;
  platform_options.assets = &zarevo::embedded_assets();
  platform_options.webext_dir = webext_dir(lib_dir);
  platform_options.data_dir = (fs::path(g_get_user_data_dir()) / zarevo::kIdentifier).string();
  platform_options.cache_dir = (fs::path(g_get_user_cache_dir()) / zarevo::kIdentifier).string();
  platform_options.automation = options.automation;
  platform_options.automation_name = "zarevo-didu";
  platform_options.version = zarevo::kVersion;
  platform_options.app_id = zarevo::kIdentifier;
  platform_options.runtime_dir = role.private_folder;
  // WebDriver runs only in test builds; there the site captures from made-up devices. Without
  // WebDriver a test build asks for them by name, so that the site's question is really asked.
  platform_options.mock_capture_devices = options.automation || options.mock_capture;
  platform_options.icons.assign(window_icon_files.begin(), window_icon_files.end());
  platform_options.font_files = fonts;
  // The embedded pages share one script heap and stay open all day; the subtitle page is
  // updated ten times a second. A tenth over the live size keeps the heap close to it.
  platform_options.script_heap_growth = 0.1;
  // Fifteen pages start in that heap and then mostly wait: what each compiled while it started
  // cost some 20 MiB in all, and compiling it held the first page's first paint back.
  platform_options.script_jit_delay = 4;
  shell::GtkPlatform platform(platform_options);

  shell::App app(std::move(config), platform, zarevo::access_table());
  app.reserve_event_prefix("deep-link://");
  register_plugins(app);
  // Declared after the application, so it is gone first: it waits for a write under way
  // while the application and the reporter are still there.
  zarevo::Workers workers(platform);
  // Likewise: no key handler runs once the application has gone.
  zarevo::KeyWatch key_watch(app, settings_stores());

  // Each folder fills its commands and installs its handlers; the site's listeners and the
  // menu handlers come with the setup hook.
  zarevo::CommandTable commands;
  zarevo::fill_core_commands(commands);
  zarevo::fill_windows(commands, app, stored_theme);
  zarevo::fill_main_window(commands, app);
  zarevo::fill_lifecycle(commands, app,
                         {settings_stores(), [] { return zarevo::is_autostart_enabled(*zarevo::autostart_entry()); },
                          zarevo::load_i18n, zarevo::build::kAccountHost},
                         zarevo::autostart_entry());
  zarevo::fill_shortcut_commands(commands, app);
  zarevo::fill_save_file(commands, app, workers);
  zarevo::fill_website_translation(commands, app);
  zarevo::realtime_translator::RealtimeTranslator realtime_translator(app);
  zarevo::realtime_translator::fill_realtime_translator(commands, app, realtime_translator);
  // Its worker is joined when main() leaves, before the app and the platform go.
  zarevo::ScreenCapture capture(app);
  capture.fill(commands);
  zarevo::PermissionStore permission_store(std::make_shared<shell::store::Stores>(
      zarevo::permission_folder(), [](const std::string& message) { zarevo::report(zarevo::Level::Error, message); }));
  zarevo::MediaPermissions media_permissions(
      app, permission_store, {zarevo::web_server_url(), zarevo::load_i18n, [](const std::string& message) {
                                zarevo::report(zarevo::Level::Error, message);
                              }});
  zarevo::fill_permissions(commands, app, media_permissions);
  app.set_command_handler(zarevo::command_handler(commands));
  app.set_setup([&key_watch](shell::App& a) { app_setup_hook(a, key_watch); });
  if (font_writer.joinable()) font_writer.join();
  const int code = app.run();
  // No shortcut fires while the rest shuts down.
  key_watch.stop();
  // Its thread posts to the platform, which goes with this frame.
  release_instance_guard();
  return code;
}
