// Loads the network module on first use (see net/api.h for why it is apart).

#include "shell/net.h"

#include <gmodule.h>

#include <mutex>

#include "../net/api.h"

namespace shell::net {
namespace {

struct Module {
  std::mutex mutex;
  std::string path = SHELL_NET_MODULE_PATH;
  bool tried = false;
  Loaded loaded;
};

Module& module() {
  static Module instance;
  return instance;
}

std::string module_error() {
  const char* why = g_module_error();
  return why ? why : "unknown error";
}

}  // namespace

void set_module_path(std::string path) {
  Module& m = module();
  const std::lock_guard lock(m.mutex);
  if (!m.tried) m.path = std::move(path);
}

Loaded load(const std::string& path) {
  // Local binding: the module's libcurl and libarchive symbols serve the module alone.
  GModule* handle = g_module_open(path.c_str(), G_MODULE_BIND_LOCAL);
  if (!handle) return {nullptr, "the network module cannot be loaded: " + module_error()};
  gpointer symbol = nullptr;
  if (!g_module_symbol(handle, kEntry, &symbol) || !symbol) {
    Loaded failed{nullptr, "the network module " + path + " is not one: " + module_error()};
    g_module_close(handle);
    return failed;
  }
  const Api* table = reinterpret_cast<Entry>(symbol)(kVersion);
  if (!table) {
    g_module_close(handle);
    return {nullptr, "the network module " + path + " belongs to another build of the program"};
  }
  // Its functions are called from any thread until the process ends.
  g_module_make_resident(handle);
  return {table, {}};
}

const Api* api(std::string& why) {
  Module& m = module();
  const std::lock_guard lock(m.mutex);
  if (!m.tried) {
    m.tried = true;
    m.loaded = load(m.path);
    if (!m.loaded.api) g_warning("%s", m.loaded.error.c_str());
  }
  why = m.loaded.error;
  return m.loaded.api;
}

}  // namespace shell::net
