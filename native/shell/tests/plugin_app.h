#pragma once

// Test support: the application core on the recording platform with one visible window of
// the embedded pages, "start", whose page may call every command of the plugins it is given.
// A configuration may be given; without windows of its own it gets "start".

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/app.h"
#include "shell/fake_platform.h"

namespace shell::testing {

class PluginApp {
public:
  explicit PluginApp(std::vector<Plugin> plugins, AppConfig config = {}) {
    if (config.windows.empty()) {
      WindowConfig start;
      start.label = "start";
      start.url = "/start";
      config.windows = {start};
    }
    config.local = {"app", "localhost"};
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
    auto reply = *call_later(command, std::move(args));
    EXPECT_TRUE(reply) << command << " was not answered";
    return reply.value_or(Reply::error("<no answer>"));
  }

  // The same for a command that answers later: the slot fills when it does.
  std::shared_ptr<std::optional<Reply>> call_later(const std::string& command, Json args = Json::object()) {
    const Json message = {{"cmd", command}, {"payload", std::move(args)}};
    return platform.send_later("start", message.dump(), "app://localhost/start");
  }

  // Lets start's page call one more command (one that no given plugin serves).
  void allow(const std::string& key) { access_.allowed[key] = {{{true, ""}, {"*"}, {}, std::nullopt}}; }

  App& app() { return *app_; }

  FakePlatform platform;

private:
  AccessTable access_;
  std::unique_ptr<App> app_;
};

}  // namespace shell::testing
