// The one table of window labels and roles, held against the permission sets that grant the
// windows their commands.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "app/window_roles.h"
#include "shell/json.h"

namespace zarevo {
namespace {

std::set<std::string> capability_windows(const std::string& file) {
  std::ifstream in(std::string(ZAREVO_CAPABILITIES_DIR) + "/" + file);
  EXPECT_TRUE(in) << file;
  const auto capability = shell::Json::parse(in, nullptr, false);
  std::set<std::string> labels;
  if (capability.is_discarded() || !capability.contains("windows")) {
    ADD_FAILURE() << file << " has no window list";
    return labels;
  }
  for (const auto& label : capability.at("windows")) labels.insert(label.get<std::string>());
  return labels;
}

// A prefix label is written as a pattern there.
std::set<std::string> role_labels(bool views) {
  std::set<std::string> labels;
  for (const auto& role : kWindowRoles) {
    if ((role.kind == WindowKind::View) != views) continue;
    labels.insert(std::string(role.label) + (role.prefix ? "*" : ""));
  }
  return labels;
}

TEST(WindowRoles, ThePermissionSetsGrantExactlyTheKnownWindows) {
  EXPECT_EQ(capability_windows("windows.json"), role_labels(false));
  EXPECT_EQ(capability_windows("translation-webview.json"), role_labels(true));
}

TEST(WindowRoles, LabelsAreFoundExactlyOrByTheirPrefix) {
  const struct {
    const char* label;
    const char* role;  // the label of the row found; null: none
  } cases[] = {
      {"main", "main"},      {"capture-0", "capture-"}, {"capture-12", "capture-"},
      {"capturex", nullptr}, {"Main", nullptr},         {"main2", nullptr},
      {"", nullptr},         {"original", "original"},  {"welcome ", nullptr},
  };
  for (const auto& c : cases) {
    const WindowRole* role = window_role(c.label);
    if (!c.role) {
      EXPECT_EQ(role, nullptr) << c.label;
    } else {
      ASSERT_NE(role, nullptr) << c.label;
      EXPECT_EQ(role->label, c.role) << c.label;
    }
  }
  EXPECT_EQ(kDeclaredWindowCount, 15u);
}

}  // namespace
}  // namespace zarevo
