// The network module as the shell loads it: the build's own gives its table, anything else
// a reason and no table, never a crash.

#include <dlfcn.h>
#include <gmodule.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "../net/api.h"
#include "shell/testing/temp_folder.h"

namespace shell::net {
namespace {

using shell::testing::TempFolder;

std::string glib_library() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&g_free), &info) || !info.dli_fname) return {};
  return info.dli_fname;
}

TEST(NetModule, TheBuildsModuleGivesItsTable) {
  const Loaded loaded = load(SHELL_NET_MODULE_PATH);
  ASSERT_NE(loaded.api, nullptr) << loaded.error;
  EXPECT_EQ(loaded.error, "");
  EXPECT_EQ(loaded.api->canonical_url("HTTPS://Update.Example.TEST:443/a/../b#top"), "https://update.example.test/b");
}

// A program of another build asks with another version and gets no table to misread.
TEST(NetModule, ItsEntryAnswersOnlyItsOwnVersion) {
  GModule* handle = g_module_open(SHELL_NET_MODULE_PATH, G_MODULE_BIND_LOCAL);
  ASSERT_NE(handle, nullptr) << g_module_error();
  gpointer symbol = nullptr;
  ASSERT_TRUE(g_module_symbol(handle, kEntry, &symbol));
  const auto entry = reinterpret_cast<Entry>(symbol);
  EXPECT_NE(entry(kVersion), nullptr);
  EXPECT_EQ(entry(kVersion + 1), nullptr);
  EXPECT_EQ(entry(kVersion - 1), nullptr);
  g_module_close(handle);
}

TEST(NetModule, AnythingElseIsRefusedWithItsReason) {
  TempFolder tmp;
  const auto text = tmp.path / "shell-net.so";
  std::ofstream(text) << "not a library\n";
  const std::string glib = glib_library();
  ASSERT_FALSE(glib.empty());
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {(tmp.path / "missing.so").string(), "the network module cannot be loaded: "},
      {text.string(), "the network module cannot be loaded: "},
      // A library, but without the module's entry.
      {glib, "the network module " + glib + " is not one: "},
  };
  for (const auto& c : cases) {
    const Loaded loaded = load(c.path);
    EXPECT_EQ(loaded.api, nullptr) << c.path;
    EXPECT_TRUE(loaded.error.starts_with(c.reason)) << c.path << ": " << loaded.error;
    EXPECT_NE(loaded.error.find(c.path), std::string::npos) << "names the file: " << loaded.error;
  }
}

}  // namespace
}  // namespace shell::net
