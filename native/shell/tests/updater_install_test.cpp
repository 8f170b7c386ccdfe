// Unpacking packages and putting them in place: archives written here entry by entry, a
// self-updating install laid out in a temporary folder.

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../plugins/updater/install.h"
#include "shell/install_layout.h"
#include "shell/testing/temp_folder.h"

namespace shell::updater {
namespace {

namespace fs = std::filesystem;
using shell::testing::read_file;
using shell::testing::TempFolder;

// One archive entry as write_archive stores it, by default a regular file. Nothing is validated
// here, so a case can describe entries that unpack must refuse, such as a path with dot-dot or a
// file with set-id bits.
struct Entry {
  std::string name;
  mode_t type = AE_IFREG;
  mode_t perm = 0644;
  std::string data;  // a file's bytes, a link's target
  // When set, the entry is written as a hard link to this name and data is left out, although type
  // still says regular file.
  std::string hardlink;
};

Entry file(std::string name, std::string data = "bytes", mode_t perm = 0644) {
  return {std::move(name), AE_IFREG, perm, std::move(data), {}};
}
Entry folder(std::string name) {
  return {std::move(name), AE_IFDIR, 0755, {}, {}};
}
Entry link(std::string name, std::string target) {
  return {std::move(name), AE_IFLNK, 0777, std::move(target), {}};
}

// Writes the entries in the order given, which matters to the cases where one link is made before
// or after another. The function has to return void because ASSERT_EQ leaves it with a plain
// return.
void write_archive(const fs::path& path, const std::vector<Entry>& entries, bool zstd = false) {
  struct archive* a = archive_write_new();
  if (zstd) {
    archive_write_add_filter_zstd(a);
  } else {
    archive_write_add_filter_gzip(a);
  }
  archive_write_set_format_pax_restricted(a);
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
  for (const Entry& e : entries) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    archive_entry_set_filetype(entry, e.type);
    archive_entry_set_perm(entry, e.perm);
    if (e.type == AE_IFLNK) archive_entry_set_symlink(entry, e.data.c_str());
    if (!e.hardlink.empty()) archive_entry_set_hardlink(entry, e.hardlink.c_str());
    if (e.type == AE_IFCHR) archive_entry_set_rdev(entry, makedev(1, 3));
    // Only a regular file that is no hard link has a body. A symlink's target travels in the
    // header, so link("lib/b", "a") is written with size 0 although its data holds one character.
    const bool bytes = e.type == AE_IFREG && e.hardlink.empty();
    archive_entry_set_size(entry, bytes ? static_cast<la_int64_t>(e.data.size()) : 0);
    archive_write_header(a, entry);
    if (bytes) archive_write_data(a, e.data.data(), e.data.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
}

// Resolves symlinks on the way to the temporary folder, so that paths compare equal to resolved
// ones. The path must exist, as canonical throws otherwise; that is why the tests create "out"
// before calling this.
std::string real(const fs::path& path) {
  return fs::canonical(path).string();
}

TEST(Unpack, ATreeOfFilesFoldersAndInnerLinksComesOutWhole) {
  TempFolder tmp;
  const fs::path package = tmp.path / "p.tar.gz";
  // The links build on each other: bin/tool points to lib/b/up, lib/b is lib/a, and lib/a/up
  // climbs two folders to bin/sample-app. Reading bin/tool therefore has to give "program", and
  // lib/c reaches lib/a/data.txt through lib/b.
  write_archive(package, {folder("./"), folder("bin/"), file("bin/sample-app", "program", 0755), folder("lib/a/"),
                          file("lib/a/data.txt", "data"), link("lib/b", "a"), link("lib/a/up", "../../bin/sample-app"),
                          link("lib/c", "b/data.txt"), link("bin/tool", "../lib/b/up")});
  fs::create_directory(tmp.path / "out");
  ASSERT_EQ(unpack(package, real(tmp.path / "out"), {}), std::nullopt);
  EXPECT_EQ(read_file(tmp.path / "out/bin/sample-app"), "program");
  // Masking with the owner's execute bit leaves the other permission bits out of the comparison.
  EXPECT_EQ(fs::status(tmp.path / "out/bin/sample-app").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  EXPECT_EQ(read_file(tmp.path / "out/lib/b/data.txt"), "data");
  // The link's target must come out exactly as it was packed, not rewritten to a resolved path.
  EXPECT_EQ(fs::read_symlink(tmp.path / "out/lib/a/up"), "../../bin/sample-app");
  // Links through links that stay inside are as good.
  EXPECT_EQ(read_file(tmp.path / "out/lib/c"), "data");
  EXPECT_EQ(read_file(tmp.path / "out/bin/tool"), "program");
}

TEST(Unpack, ZstdPackagesUnpackToo) {
  TempFolder tmp;
  const fs::path package = tmp.path / "p.tar.zst";
  write_archive(package, {file("bin/sample-app", "program", 0755)}, true);
  // Makes sure the package really is zstd. A gzip file written by mistake would also unpack, and
  // the test would pass without covering anything new.
  ASSERT_EQ(read_file(package).value_or("").substr(0, 4), "\x28\xb5\x2f\xfd") << "not zstd";
  fs::create_directory(tmp.path / "out");
  ASSERT_EQ(unpack(package, real(tmp.path / "out"), {}), std::nullopt);
  EXPECT_EQ(read_file(tmp.path / "out/bin/sample-app"), "program");
}

TEST(Unpack, EntriesThatLeaveTheFolderOrAreNoPlainFilesAreRefused) {
  Entry device{"dev/null", AE_IFCHR, 0666, {}, {}};
  Entry pipe{"pipe", AE_IFIFO, 0644, {}, {}};
  // This starts as a regular file with a default body; setting hardlink makes write_archive drop
  // the body and store a link instead.
  Entry hard = file("again");
  hard.hardlink = "bin/sample-app";
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    std::string error;
  };
  // Paths are judged by where they lead: bin/../../escaped goes one folder down and two up, so it
  // ends outside. In the case of a link made after, d/x/.. reads as d while d/x is unknown, but
  // d/x leads to the output folder itself, so l2 ends in its parent. The refusal names l2 although
  // the later entry completes the escape. In the size case each file of 600 bytes fits the limit
  // of 1000 and only their sum of 1200 exceeds it.
  const std::vector<Case> cases = {
      {"absolute", {file("/tmp/escaped")}, "the update package holds an entry outside its folder: /tmp/escaped"},
      {"dot-dot", {file("../escaped")}, "the update package holds an entry outside its folder: ../escaped"},
      {"inner dot-dot",
       {file("bin/../../escaped")},
       "the update package holds an entry outside its folder: bin/../../escaped"},
      {"link out", {link("out", "../../etc")}, "the update package holds a link pointing out of its folder: out"},
      {"absolute link", {link("etc", "/etc")}, "the update package holds a link pointing out of its folder: etc"},
      {"through a link",
       {folder("sub/"), link("l", "sub"), file("l/f")},
       "the update package writes through a link: l/f"},
      // Each link reads as inside, but l2 resolves through l1 (the folder itself) to its parent.
      {"out through a link made before",
       {folder("d/"), link("l1", "d/.."), link("l2", "l1/..")},
       "the update package holds a link pointing out of its folder: l2"},
      {"out through a link made after",
       {folder("d/"), link("l2", "d/x/.."), link("d/x", "..")},
       "the update package holds a link pointing out of its folder: l2"},
      {"a loop", {link("a", "b/x"), link("b", "a")}, "the update package holds a link pointing out of its folder: a"},
      {"device", {device}, "the update package holds a device, pipe or socket: dev/null"},
      {"pipe", {pipe}, "the update package holds a device, pipe or socket: pipe"},
      {"set-id",
       {file("bin/sample-app", "x", 04755)},
       "the update package holds an entry with set-id bits: bin/sample-app"},
      {"hard link", {file("bin/sample-app"), hard}, "the update package holds a hard link: again"},
      {"too big",
       {file("a", std::string(600, 'a')), file("b", std::string(600, 'b'))},
       "the update package unpacks to more than 1000 bytes"},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case keeps one case's leftovers from satisfying or upsetting the
    // next.
    TempFolder tmp;
    const fs::path package = tmp.path / "p.tar.gz";
    write_archive(package, c.entries);
    fs::create_directory(tmp.path / "out");
    // A package that unpacks without error turns into the text "unpacked", so a missed refusal
    // shows up as a readable mismatch. The first limit, 1000, is the number of bytes quoted in the
    // size error.
    EXPECT_EQ(unpack(package, real(tmp.path / "out"), {1000, 100}).value_or("unpacked"), c.error) << c.name;
    EXPECT_FALSE(fs::exists(tmp.path / "tmp/escaped")) << c.name;
    // Both dot-dot cases would land here, right beside "out", if their paths were followed.
    EXPECT_FALSE(fs::exists(tmp.path / "escaped")) << c.name;
  }
}

TEST(Unpack, ATruncatedOrForeignFileIsRefused) {
  TempFolder tmp;
  const fs::path package = tmp.path / "p.tar.gz";
  write_archive(package, {file("bin/sample-app", std::string(200000, 'x'), 0755)});
  // Half of the compressed file still begins like a proper package, so the damage only shows while
  // reading on. Both checks here ask for some error and leave its wording open.
  fs::resize_file(package, fs::file_size(package) / 2);
  fs::create_directory(tmp.path / "out");
  EXPECT_NE(unpack(package, real(tmp.path / "out"), {}), std::nullopt);
  std::ofstream(tmp.path / "text") << "not an archive";
  EXPECT_NE(unpack(tmp.path / "text", real(tmp.path / "out"), {}), std::nullopt);
}

// <root>/versions/1.10.0/bin/sample-app with current pointing at it, plus an older tree.
class Install : public ::testing::Test {
protected:
  // Each program file holds its own version as text, so reading through current tells which tree
  // it points at. The link is relative to the root, the same form the tests later expect from
  // install.
  Install() {
    root = real(tmp.path);
    for (const char* version : {"1.9.0", "1.10.0"}) {
      fs::create_directories(root + "/versions/" + version + "/bin");
      std::ofstream(root + "/versions/" + version + "/bin/sample-app") << version;
      fs::permissions(root + "/versions/" + version + "/bin/sample-app", fs::perms::owner_all);
    }
    fs::create_directory_symlink("versions/1.10.0", root + "/current");
    program = root + "/versions/1.10.0/bin/sample-app";
  }

  // The streamed std::get runs only when the expectation fails, which is when the variant holds
  // the text, so it cannot throw. After a failure an empty layout is returned and the test goes
  // on.
  InstallLayout layout() {
    const auto found = find_install_layout(program);
    EXPECT_TRUE(std::holds_alternative<InstallLayout>(found)) << std::get<std::string>(found);
    return std::holds_alternative<InstallLayout>(found) ? std::get<InstallLayout>(found) : InstallLayout{};
  }
  // The counterpart of layout() for paths that should be refused: it gives the reason, or "can
  // update" when a layout was found after all.
  std::string managed(const std::string& path) {
    const auto found = find_install_layout(path);
    return std::holds_alternative<std::string>(found) ? std::get<std::string>(found) : "can update";
  }
  // Directory order is unspecified, hence the sort. It compares text, not versions, so
  // ".1.10.2..." comes before "1.10.0" and that before "1.9.0". Names with a leading dot are
  // listed too, which lets the tests notice partial trees.
  std::vector<std::string> versions() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root + "/versions")) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempFolder tmp;
  std::string root;
  std::string program;
};

TEST_F(Install, TheLayoutIsFoundOnlyWhereCurrentPointsAtTheRunningTree) {
  const InstallLayout found = layout();
  EXPECT_EQ(found.root, root);
  EXPECT_EQ(found.version, "1.10.0");
  EXPECT_EQ(found.place, "bin/sample-app");
  // This path goes through current instead of the version folder, so it keeps naming the program
  // after current moves to another version.
  EXPECT_EQ(found.stable_program(), root + "/current/bin/sample-app");

  const std::string expected(kManagedElsewhere);
  EXPECT_EQ(managed(root + "/versions/1.9.0/bin/sample-app"), expected) << "current points elsewhere";
  EXPECT_EQ(managed("/usr/bin/sample-app"), expected);
  EXPECT_EQ(managed(""), expected);
  fs::permissions(root, fs::perms::group_write, fs::perm_options::add);
  EXPECT_EQ(managed(program), expected) << "a root others may write";
  // The permission is taken back so that the missing link is the only reason left for the last
  // refusal.
  fs::permissions(root, fs::perms::group_write, fs::perm_options::remove);
  fs::remove(root + "/current");
  EXPECT_EQ(managed(program), expected) << "no current";
}

TEST_F(Install, APackageBecomesCurrentAndOnlyOneVersionBackStays) {
  const fs::path package = tmp.path / "p.tar.gz";
  write_archive(package, {folder("bin/"), file("bin/sample-app", "1.10.1", 0755)});
  ASSERT_EQ(install(layout(), package, "1.10.1", {}), std::nullopt);
  EXPECT_EQ(fs::read_symlink(root + "/current"), "versions/1.10.1");
  EXPECT_EQ(read_file(root + "/current/bin/sample-app"), "1.10.1");
  // The tree that was running, 1.10.0, is kept as the one version back, while 1.9.0 is removed.
  EXPECT_EQ(versions(), (std::vector<std::string>{"1.10.0", "1.10.1"}));
  EXPECT_FALSE(fs::exists(root + "/current.new"));
}

TEST_F(Install, WhatAKilledDownloadOrInstallLeftGoesAtTheNextStart) {
  // A killed updater's download and half-unpacked tree, and a tree another one is unpacking.
  std::ofstream(root + "/.update-download.partial-Ab12cD") << "half a package";
  fs::create_directories(root + "/versions/.1.10.1.partial-Ab12cD/bin");
  std::ofstream(root + "/versions/.1.10.1.partial-Ab12cD/bin/sample-app") << "half";
  fs::create_directories(root + "/versions/.1.10.2.partial-Live01");
  // The exclusive lock on its folder is what marks a tree as still being unpacked. A flock belongs
  // to the open file, so it also counts against another open within this same process. The
  // descriptor must stay open until the last check, since closing it releases the lock.
  const int held = open((root + "/versions/.1.10.2.partial-Live01").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  std::ofstream(root + "/notes.txt") << "the user's";

  // Unlocked partial files and trees go, but complete versions stay: 1.9.0 survives this call and
  // is only removed by the install further down.
  clear_stale(layout());
  EXPECT_FALSE(fs::exists(root + "/.update-download.partial-Ab12cD"));
  EXPECT_EQ(versions(), (std::vector<std::string>{".1.10.2.partial-Live01", "1.10.0", "1.9.0"}));
  EXPECT_TRUE(fs::exists(root + "/notes.txt"));

  // An install clears the old trees but not the one under way.
  const fs::path package = tmp.path / "p.tar.gz";
  // The package has no entry for bin/ itself, so the install succeeds only if missing parent
  // folders are created.
  write_archive(package, {file("bin/sample-app", "1.10.3", 0755)});
  ASSERT_EQ(install(layout(), package, "1.10.3", {}), std::nullopt);
  EXPECT_EQ(versions(), (std::vector<std::string>{".1.10.2.partial-Live01", "1.10.0", "1.10.3"}));
  close(held);
}

TEST_F(Install, AFailedInstallLeavesTheInstallAsItWas) {
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    std::string version;
    std::string error;
  };
  // A program without its execute bit counts as no program. The escaping entry follows a valid
  // program, so the refusal comes when part of the tree may already be unpacked and has to be
  // undone. The version ../1.10.1 would name a folder beside versions instead of one inside it.
  const std::vector<Case> cases = {
      {"no program", {file("bin/other", "x", 0755)}, "1.10.1", "the update package holds no program at bin/sample-app"},
      {"program not executable",
       {file("bin/sample-app", "x", 0644)},
       "1.10.1",
       "the update package holds no program at bin/sample-app"},
      {"escaping entry",
       {file("bin/sample-app", "x", 0755), file("../x")},
       "1.10.1",
       "the update package holds an entry outside its folder: ../x"},
      {"the running version", {file("bin/sample-app", "x", 0755)}, "1.10.0", "version 1.10.0 is the one running"},
      {"a version naming another folder",
       {file("bin/sample-app", "x", 0755)},
       "../1.10.1",
       "the update's version cannot name a folder: ../1.10.1"},
  };
  // All cases run on the same install, so every refusal has to leave it fit for the next one.
  for (const Case& c : cases) {
    const fs::path package = tmp.path / "p.tar.gz";
    write_archive(package, c.entries);
    EXPECT_EQ(install(layout(), package, c.version, {}).value_or("installed"), c.error) << c.name;
    EXPECT_EQ(fs::read_symlink(root + "/current"), "versions/1.10.0") << c.name;
    // versions() also lists hidden names, so a partial tree left behind by a failed install would
    // fail here.
    EXPECT_EQ(versions(), (std::vector<std::string>{"1.10.0", "1.9.0"})) << c.name;
  }
}

}  // namespace
}  // namespace shell::updater
