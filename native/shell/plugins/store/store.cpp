/*
 * Keeps named sets of settings in memory, one JSON object to a file, and writes one to disk when
 * it is saved. Opening checks the name, then the folder on the first use, then reads the file and
 * caches the store, so later opens of that name share the same object. Trouble with the folder or
 * a file does not fail the open: the store starts empty and the problem goes to the report
 * function, or to stderr without one.
 */
#include "shell/plugins/store.h"

#include <climits>
#include <cstdio>
#include <vector>

#include "shell/args.h"
#include "shell/temporary_file.h"
#include "store_file.h"

namespace shell::store {

namespace fs = std::filesystem;

std::optional<std::string> invalid_name(std::string_view name) {
  const auto refuse = [&](std::string_view why) {
    return "store name " + quote(name) + " is not a plain file name: " + std::string(why);
  };
  // Pages choose the name, and some pages are remote: anything that could leave the folder
  // is refused, not cleaned up.
  if (name.empty()) return refuse("it is empty");
  // Used as a C string, a path ends at the NUL: "a\0b" would open the file "a".
  if (name.find('\0') != std::string_view::npos) return refuse("it contains a NUL character");
  if (name.find_first_of("/\\") != std::string_view::npos) return refuse("it contains a path separator");
  if (name == "." || name == "..") return refuse("it names a folder");
  // A save writes a temporary file whose name is longer by a few bytes; it must fit too.
  constexpr std::size_t kLongest = NAME_MAX - files::kTemporaryExtra;
  if (name.size() > kLongest) return refuse("it is longer than " + std::to_string(kLongest) + " bytes");
  if (files::is_temporary_name(name)) return refuse("it is the name of a save's temporary file");
  return {};
}

// --- Store -----------------------------------------------------------------------------

Store::Store(fs::path file, Json contents, std::optional<std::string> refused)
    : file_(std::move(file)),
      refused_(std::move(refused)),
      data_(contents.is_object() ? std::move(contents) : Json::object()) {}

std::optional<Json> Store::get(const std::string& key) const {
  const std::lock_guard lock(data_mutex_);
  const auto it = data_.find(key);
  if (it == data_.end()) return std::nullopt;
  return *it;
}

void Store::set(const std::string& key, Json value) {
  const std::lock_guard lock(data_mutex_);
  data_[key] = std::move(value);
}

// A copy, so the caller can work on it without the lock.
Json Store::contents() const {
  const std::lock_guard lock(data_mutex_);
  return data_;
}

std::optional<std::string> Store::save() {
  if (refused_) return *refused_ + ": the store is kept in memory only";
  // The copy is taken inside the turn: of two saves at once, the later writer then also has the
  // later data, and an older copy cannot overwrite a newer one. Setters wait only for the copy,
  // not for the disk.
  const std::lock_guard turn(save_mutex_);
  return detail::write_file(file_, detail::format(contents()));
}

// --- Stores ----------------------------------------------------------------------------

Stores::Stores(fs::path folder, Report report) : folder_(std::move(folder)), report_(std::move(report)) {}

void Stores::set_report(Report report) {
  const std::lock_guard lock(mutex_);
  report_ = std::move(report);
}

Opened Stores::open(std::string_view name) {
  if (auto why = invalid_name(name)) return {nullptr, std::move(*why)};
  std::shared_ptr<Store> store;
  std::vector<std::string> problems;
  Report report;
  {
    // Held while reading, so that a store is read once however many threads ask at once.
    const std::lock_guard lock(mutex_);
    if (const auto it = stores_.find(name); it != stores_.end()) return {it->second, {}};
    if (!checked_) {
      checked_ = true;
      // A folder that does not exist yet is no refusal; a save creates it.
      refused_ = detail::check_folder(folder_);
      if (refused_) {
        problems.push_back("settings store folder " + *refused_ + "; the settings are kept in memory for this run");
      } else {
        files::clear_stale(folder_);
      }
    }
    fs::path file = folder_ / fs::path(std::string(name));
    if (refused_) {
      // The reason goes with the store, so its saves fail with it instead of touching the folder.
      store = std::make_shared<Store>(std::move(file), Json::object(), refused_);
    } else {
      auto read = detail::read_file(file);
      store = std::make_shared<Store>(std::move(file), std::move(read.contents));
      if (!read.problem.empty()) problems.push_back(std::move(read.problem));
    }
    stores_.emplace(std::string(name), store);
    // Copied under the lock, since set_report may replace it meanwhile.
    report = report_;
  }
  // Outside the lock: the report function may well read a store itself.
  for (const auto& problem : problems) {
    if (report) {
      report(problem);
    } else {
      std::fprintf(stderr, "%s\n", problem.c_str());
    }
  }
  return {store, {}};
}

}  // namespace shell::store
