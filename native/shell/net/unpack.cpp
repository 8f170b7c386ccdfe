// Unpacks an update package with libarchive, entry by entry, refusing what could reach out of
// the folder.

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <deque>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "module.h"

namespace shell::net {
namespace {

using Reader = std::unique_ptr<struct archive, int (*)(struct archive*)>;

std::vector<std::string_view> parts_of(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty() && part != ".") parts.push_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

std::string joined(const std::vector<std::string_view>& parts) {
  std::string out;
  for (const auto part : parts) {
    if (!out.empty()) out += '/';
    out += part;
  }
  return out;
}

// The entry's name relative to the folder, or nothing when it may not be written.
std::optional<std::string> entry_name(std::string_view name) {
  if (name.empty() || name.front() == '/') return std::nullopt;
  const auto parts = parts_of(name);
  for (const auto part : parts) {
    if (part == "..") return std::nullopt;
  }
  if (parts.empty()) return std::string();  // the folder itself: "./"
  return joined(parts);
}

// Whether a link at `name` to `target` stays inside the folder, read without the disk.
bool link_stays_inside(const std::string& name, std::string_view target) {
  if (target.empty() || target.front() == '/') return false;
  auto where = parts_of(name);
  where.pop_back();
  for (const auto part : parts_of(target)) {
    if (part == "..") {
      if (where.empty()) return false;
      where.pop_back();
    } else {
      where.push_back(part);
    }
  }
  return true;
}

// Whether the link at `name` stays inside the folder when followed as the system follows it,
// through the package's other links (by name, with their targets). Steps through folders that
// are not there are read as written, which errs on the side of refusing.
bool resolves_inside(const std::string& name, const std::map<std::string, std::string>& links) {
  constexpr int kMaxHops = 40;  // as the system's own limit
  std::vector<std::string> where;
  for (const auto part : parts_of(name)) where.emplace_back(part);
  where.pop_back();
  std::deque<std::string> steps;
  for (const auto part : parts_of(links.at(name))) steps.emplace_back(part);
  int hops = 0;
  while (!steps.empty()) {
    const std::string step = std::move(steps.front());
    steps.pop_front();
    if (step == "..") {
      if (where.empty()) return false;
      where.pop_back();
      continue;
    }
    where.push_back(step);
    std::string path;
    for (const auto& part : where) path += (path.empty() ? "" : "/") + part;
    const auto link = links.find(path);
    if (link == links.end()) continue;
    if (++hops > kMaxHops || link->second.empty() || link->second.front() == '/') return false;
    where.pop_back();
    const auto more = parts_of(link->second);
    steps.insert(steps.begin(), more.begin(), more.end());
  }
  return true;
}

std::string failure(struct archive* a, const std::string& what) {
  const char* why = archive_error_string(a);
  return "the update package " + what + (why ? std::string(": ") + why : std::string());
}

}  // namespace

std::optional<std::string> unpack(const std::string& archive_path, const std::string& into,
                                  const updater::UnpackLimits& limits) {
  Reader reader(archive_read_new(), archive_read_free);
  Reader writer(archive_write_disk_new(), archive_write_free);
  if (!reader || !writer) return "out of memory";
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_filter_zstd(reader.get());
  archive_read_support_filter_none(reader.get());
  archive_read_support_format_tar(reader.get());
  // The disk writer checks again what the names were checked for; owners are never taken over.
  archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                   ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                   ARCHIVE_EXTRACT_NO_OVERWRITE);
  if (archive_read_open_filename(reader.get(), archive_path.c_str(), std::size_t{1} << 16) != ARCHIVE_OK)
    return failure(reader.get(), "cannot be opened");

  std::map<std::string, std::string> links;  // the links written so far, by name, with their targets
  std::uint64_t total = 0;
  std::uint64_t entries = 0;
  std::vector<char> buffer(std::size_t{1} << 16);
  for (;;) {
    struct archive_entry* entry = nullptr;
    const int next = archive_read_next_header(reader.get(), &entry);
    if (next == ARCHIVE_EOF) break;
    if (next != ARCHIVE_OK) return failure(reader.get(), "is damaged");
    if (++entries > limits.max_entries)
      return "the update package has more than " + std::to_string(limits.max_entries) + " entries";

    const char* raw = archive_entry_pathname(entry);
    const std::string shown = raw ? std::string(raw).substr(0, 200) : std::string("(no name)");
    const auto name = raw ? entry_name(raw) : std::nullopt;
    if (!name) return "the update package holds an entry outside its folder: " + shown;
    if (archive_entry_hardlink(entry)) return "the update package holds a hard link: " + shown;
    const mode_t mode = archive_entry_mode(entry);
    if (mode & (S_ISUID | S_ISGID | S_ISVTX)) return "the update package holds an entry with set-id bits: " + shown;
    const auto type = archive_entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
      return "the update package holds a device, pipe or socket: " + shown;
    if (name->empty()) {
      if (type != AE_IFDIR) return "the update package holds an entry outside its folder: " + shown;
      continue;
    }
    // Nothing may be written through a link the package made.
    const auto parts = parts_of(*name);
    for (std::size_t i = 1; i < parts.size(); ++i) {
      const std::vector<std::string_view> above(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(i));
      if (links.count(joined(above))) return "the update package writes through a link: " + shown;
    }
    if (type == AE_IFLNK) {
      const char* target = archive_entry_symlink(entry);
      if (!target || !link_stays_inside(*name, target))
        return "the update package holds a link pointing out of its folder: " + shown;
      links.emplace(*name, target);
    }
    if (type == AE_IFREG) {
      const auto size = static_cast<std::uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0));
      if (size > limits.max_total - total)
        return "the update package unpacks to more than " + std::to_string(limits.max_total) + " bytes";
    }

    archive_entry_set_pathname(entry, (into + "/" + *name).c_str());
    archive_entry_set_perm(entry, mode & 0777);
    if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) return failure(writer.get(), "cannot be unpacked");
    if (type == AE_IFREG) {
      for (;;) {
        const la_ssize_t got = archive_read_data(reader.get(), buffer.data(), buffer.size());
        if (got < 0) return failure(reader.get(), "is damaged");
        if (got == 0) break;
        total += static_cast<std::uint64_t>(got);
        if (total > limits.max_total)
          return "the update package unpacks to more than " + std::to_string(limits.max_total) + " bytes";
        if (archive_write_data(writer.get(), buffer.data(), static_cast<std::size_t>(got)) != got)
          return failure(writer.get(), "cannot be unpacked");
      }
    }
    if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) return failure(writer.get(), "cannot be unpacked");
  }
  if (archive_write_close(writer.get()) != ARCHIVE_OK) return failure(writer.get(), "cannot be unpacked");
  // Read without the disk, each link stayed inside; followed through the others it must too,
  // judged once all are known, since a later link can change where an earlier one leads.
  for (const auto& [name, target] : links) {
    if (!resolves_inside(name, links))
      return "the update package holds a link pointing out of its folder: " + name.substr(0, 200);
  }
  return std::nullopt;
}

}  // namespace shell::net
