#pragma once

// The application on the recording platform, without a display: windows made to order,
// reports and environment variables captured for one test at a time.

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "report/report.h"
#include "shell/app.h"
#include "shell/fake_platform.h"

namespace zarevo::testing {

inline shell::AppConfig fake_config() {
  shell::AppConfig c;
  c.product_name = "Zarevo Didu";
  c.version = "1.10.0";
  c.identifier = "com.zarevo-plus";
  c.local = {"didu", "localhost"};
  return c;
}

struct FakeApp {
  shell::FakePlatform platform;
  shell::AccessTable access;
  shell::App app{fake_config(), platform, access};

  // A window of the embedded pages, already in the given state.
  shell::FakePlatform::Window& add(const std::string& label, bool visible = false) {
    shell::WindowConfig config;
    config.label = label;
    config.url = "/" + label;
    config.visible = visible;
    app.create_window(config);
    auto* window = platform.window(label);
    window->visible = visible;
    return *window;
  }
};

// Collects what is reported while it lives.
class CapturedReports {
public:
  CapturedReports()
      : previous_(set_report_sink(
            [this](Level level, const std::string& message) { messages_.emplace_back(level, message); })) {}
  ~CapturedReports() { set_report_sink(std::move(previous_)); }
  CapturedReports(const CapturedReports&) = delete;
  CapturedReports& operator=(const CapturedReports&) = delete;

  const std::vector<std::pair<Level, std::string>>& all() const { return messages_; }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& [level, message] : messages_) out.push_back(message);
    return out;
  }

private:
  std::vector<std::pair<Level, std::string>> messages_;
  ReportSink previous_;
};

// Sets (or, with nullopt, unsets) environment variables and puts them back afterwards.
class ScopedEnv {
public:
  ScopedEnv(std::initializer_list<std::pair<const char*, std::optional<std::string>>> values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name);
      saved_.emplace(name, old ? std::optional<std::string>(old) : std::nullopt);
      set(name, value);
    }
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) set(name.c_str(), value);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  static void set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace zarevo::testing
