#pragma once

// The settings-store plugin: small JSON-object files in one folder, each kept in memory for
// the whole process once asked for and shared by native code and the pages.
//
// Page commands (every one names its store by `path`, a plain file name in the folder):
//   plugin:store|load {path}              → null; reads the file unless already in memory
//   plugin:store|get  {path, key}         → [exists, value]; [false, null] for an absent key
//   plugin:store|set  {path, key, value}  → null; in memory only
//   plugin:store|save {path}              → null; writes the whole store to its file

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "shell/json.h"
#include "shell/plugin.h"

namespace shell::store {

// Receives what went wrong with a file nobody asked about (a store that could not be read).
using Report = std::function<void(std::string)>;

// Why `name` cannot name a store (it must be a plain file name, short enough for the
// temporary file a save writes beside it, and not such a temporary's), or nothing when it can.
std::optional<std::string> invalid_name(std::string_view name);

// One store file and its in-memory copy. Every member may be called from any thread.
class Store {
public:
  // A store holding `contents` (an object) that saves to `file`; Stores::open reads the file.
  // With `refused`, the store lives in memory only and every save answers that text.
  Store(std::filesystem::path file, Json contents, std::optional<std::string> refused = {});
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  std::optional<Json> get(const std::string& key) const;
  void set(const std::string& key, Json value);
  Json contents() const;
  // Writes the whole store: the file then holds either its old or its new text, whatever
  // happens meanwhile. Answers the error text when it failed.
  std::optional<std::string> save();

  const std::filesystem::path& file() const { return file_; }

private:
  std::filesystem::path file_;
  std::optional<std::string> refused_;
  mutable std::mutex data_mutex_;
  Json data_;
  // Saves run one at a time and each writes what the store held when its turn came, so the
  // last save to finish writes the newest contents. Readers wait only for the snapshot.
  std::mutex save_mutex_;
};

struct Opened {
  std::shared_ptr<Store> store;  // null when refused
  std::string error;
  explicit operator bool() const { return store != nullptr; }
};

// The stores of one folder, one per file name for as long as this object lives.
class Stores {
public:
  // Without a report function, problems are written to stderr.
  explicit Stores(std::filesystem::path folder, Report report = {});
  Stores(const Stores&) = delete;
  Stores& operator=(const Stores&) = delete;

  void set_report(Report report);
  // The store of `name`, read from its file the first time it is asked for. A missing file
  // gives an empty store. So does one that cannot be read or parsed, which is reported once
  // (an unparsable one, or a link, is first moved aside to "<name>.bad", or "<name>.bad.N"
  // when taken). The first store asked for checks the folder: one of ours is made 0700 and
  // cleared of the temporary files of saves that never finished; a link or another user's
  // folder is reported once, and then every store lives in memory only.
  Opened open(std::string_view name);
  const std::filesystem::path& folder() const { return folder_; }

private:
  const std::filesystem::path folder_;
  std::mutex mutex_;
  Report report_;
  bool checked_ = false;
  std::optional<std::string> refused_;  // why the folder is not used
  std::map<std::string, std::shared_ptr<Store>, std::less<>> stores_;
};

// The "store" plugin serving the pages from `stores`.
Plugin plugin(const std::shared_ptr<Stores>& stores);

}  // namespace shell::store
