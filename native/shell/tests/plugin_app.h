#pragma once

// Test support: the application core on the recording platform with one visible window of
// the embedded pages, "welcome", whose page may call every command of the plugins it is given.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "shell/app.h"
#include "shell/fake_platform.h"

namespace shell::testing {

class PluginApp {
public:
  explicit PluginApp(std::vector<Plugin> plugins) {
    WindowConfig welcome;
    welcome.label = "welcome";
    welcome.url = "/welcome";
    AppConfig config;
    config.local = {"app", "localhost"};
    config.windows = {welcome};
    for (const auto& plugin : plugins) {
      for (const auto& command : plugin.commands) {
        access_.allowed["plugin:" + plugin.name + "|" + command.name] = {{{true, ""}, {"*"}, {}, std::nullopt}};
      }
    }
    app_ = std::make_unique<App>(std::move(config), platform, access_);
    for (auto& plugin : plugins) app_->add_plugin(std::move(plugin));
    app_->run();
    platform.clear_log();
  }

  // The page calls "plugin:<plugin>|<command>" and is answered.
  Reply call(const std::string& command, Json args = Json::object()) {
    const Json message = {{"cmd", command}, {"payload", std::move(args)}};
    auto reply = platform.send("welcome", message.dump(), "app://localhost/welcome");
    EXPECT_TRUE(reply) << command << " was not answered";
    return reply.value_or(Reply::error("<no answer>"));
  }

  App& app() { return *app_; }

  FakePlatform platform;

private:
  AccessTable access_;
  std::unique_ptr<App> app_;
};

}  // namespace shell::testing
