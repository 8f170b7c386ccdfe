#pragma once

// Temporary files of writes that replace a file in one step: the new contents go to a
// temporary beside the target, reach the disk and are renamed over it. A temporary is named
// ".<target>.partial-XXXXXX" (a target too long for that is cut short in it) and locked by its
// writer for as long as it exists, so a later start can tell the leftovers of a writer that
// died (and only those) and clear them.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace shell::files {

inline constexpr std::string_view kTemporaryMark = ".partial-";
// What a temporary's name adds to its target's: the dot in front, the mark, six letters.
inline constexpr std::size_t kTemporaryExtra = 1 + kTemporaryMark.size() + 6;

// Whether `name` is a temporary's: of `target`, or of any target when `target` is empty.
bool is_temporary_name(std::string_view name, std::string_view target = {});

// A new temporary for `target` in the open folder `folder` (whose path, for messages and the
// ledger, is `folder_path`; the temporary keeps a descriptor of its own), created with `mode`
// and locked. With a `ledger` folder, an entry
// there names the temporary until it is gone: for folders that nobody clears (clear_ledger).
class Temporary {
public:
  Temporary(int folder, const std::string& folder_path, std::string_view target, mode_t mode,
            std::filesystem::path ledger = {});
  // Removes the file unless it was committed, and its ledger entry.
  ~Temporary();
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  explicit operator bool() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }  // why there is none
  int error_code() const { return code_; }             // the errno of the last failure, or 0
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // The errno of a failed write, or 0.
  int write(std::string_view bytes);
  // Flushes the file, renames it over the target and flushes the folder. The error text, or
  // none; the temporary is gone either way.
  std::optional<std::string> commit();

private:
  void drop();

  int folder_ = -1;
  int fd_ = -1;
  std::string name_;
  std::string target_;
  std::string path_;
  std::string entry_;  // in the ledger, when there is one
  std::string error_;
  int code_ = 0;
};

// Removes the temporaries in `folder` that no live writer holds, those of `target` or, when it
// is empty, every one. Temporary folders count too: their writer locks the folder itself.
// Answers how many went.
std::size_t clear_stale(const std::filesystem::path& folder, std::string_view target = {});

// The same for the temporaries a ledger folder names; their entries go with them.
std::size_t clear_ledger(const std::filesystem::path& ledger);

}  // namespace shell::files
