// Temporary files of one-step writes: their names, the replace, and which leftovers a later
// start clears (only its own, only those no live writer holds).

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/temporary_file.h"
#include "shell/testing/temp_folder.h"

namespace shell::files {
namespace {

namespace fs = std::filesystem;

// Covers the life of a temporary file: it is created beside its target under a marked name,
// written, and then either committed over the target or dropped when its object goes. Two cleaners
// deal with what dead writers leave, clear_stale by looking through one folder and clear_ledger by
// following recorded entries. Dead and live temporaries stand side by side in these tests, and a
// held lock tells them apart, so the live ones must stay open until the cleaner has returned.
// Whole folder listings are compared, which also catches files that should not be there.
void write_text(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// Sorted because directory iteration has no fixed order. Links are listed by their own names and
// not followed.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

class TemporaryFileTest : public ::testing::Test {
protected:
  TemporaryFileTest() { dir = open(temp.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }
  // The body runs before the members are destroyed, so the descriptor is closed before the
  // temporary folder goes.
  ~TemporaryFileTest() override { close(dir); }

  shell::testing::TempFolder temp;
  int dir = -1;
};

TEST(TemporaryName, OnlyTheMarkedNameOfATargetCounts) {
  // An empty target accepts the temporary of any target, while a given one must match the name
  // between the leading dot and the mark. That is why the first name counts for "store.bin" and
  // for "" but not for "other.bin".
  const struct {
    const char* name;
    const char* target;
    bool temporary;
  } cases[] = {
      {".store.bin.partial-Ab12cD", "store.bin", true},
      {".store.bin.partial-Ab12cD", "", true},
      {".store.bin.partial-Ab12cD", "other.bin", false},
      {".store.bin.partial-Ab12c", "", false},   // five letters
      {".store.bin.partial-Ab12c!", "", false},  // not a letter
      {"store.bin.partial-Ab12cD", "", false},   // no dot in front
      {"store.bin.Ab12cD", "store.bin", false},  // the usual library temporary: could be a store's name
      {"..partial-Ab12cD", "", false},           // no target
      {".x.partial-Ab12cD.bad", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_temporary_name(c.name, c.target), c.temporary) << c.name << " of " << c.target;
  }
}

TEST_F(TemporaryFileTest, ACommitReplacesTheTargetAndAnAbandonedOneLeavesNothing) {
  write_text(temp.path / "target", "old");
  {
    Temporary t(dir, temp.path.string(), "target", 0600);
    ASSERT_TRUE(t) << t.error();
    EXPECT_TRUE(is_temporary_name(fs::path(t.path()).filename().string(), "target"));
    EXPECT_EQ(t.write("new"), 0);
    EXPECT_EQ(t.commit(), std::nullopt);
  }
  EXPECT_EQ(shell::testing::read_text(temp.path / "target"), "new");
  {
    // Leaves scope without a commit, so the destructor removes the file and the target keeps
    // "new".
    Temporary t(dir, temp.path.string(), "target", 0600);
    ASSERT_TRUE(t);
    EXPECT_EQ(t.write("never"), 0);
  }
  EXPECT_EQ(names_in(temp.path), std::vector<std::string>{"target"});
}

TEST_F(TemporaryFileTest, OnlyOurOwnLeftoversThatNoWriterHoldsAreCleared) {
  const fs::path elsewhere = temp.path / "elsewhere";
  write_text(elsewhere, "keep");
  write_text(temp.path / ".a.partial-Stale1", "a dead writer's");
  fs::create_directory(temp.path / ".v1.partial-Stale2");
  write_text(temp.path / ".v1.partial-Stale2/file", "x");
  // Lies inside a stale folder, so clearing that folder must remove the link without touching the
  // file it points to.
  fs::create_symlink(elsewhere, temp.path / ".v1.partial-Stale2/link");
  fs::create_symlink(elsewhere, temp.path / ".a.partial-Linked");
  write_text(temp.path / ".b.partial-Other1", "another target's");
  for (const char* look_alike : {"a.Ab12cD", ".a.partial-Ab12c", "a.partial-Ab12cD"})
    write_text(temp.path / look_alike, "");
  // A live writer's temporary, and a folder under way.
  Temporary live(dir, temp.path.string(), "a", 0600);
  ASSERT_TRUE(live);
  fs::create_directory(temp.path / ".v2.partial-Live01");
  // flock belongs to the open file description, so this lock also holds against another open of
  // the folder in the same process, as clear_stale needs to find it.
  const int held = open((temp.path / ".v2.partial-Live01").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  // Three names here fit target "a", but the live one is locked and the link is left alone, so
  // only .a.partial-Stale1 counts.
  EXPECT_EQ(clear_stale(temp.path, "a"), 1u);
  EXPECT_FALSE(fs::exists(temp.path / ".a.partial-Stale1"));
  EXPECT_TRUE(fs::exists(temp.path / ".b.partial-Other1"));
  // Without a target the other writer's file goes too. The stale folder counts once, whatever it
  // held: one file and one folder make 2.
  EXPECT_EQ(clear_stale(temp.path), 2u);
  close(held);

  std::vector<std::string> expected = {".a.partial-Ab12c",
                                       ".a.partial-Linked",
                                       ".v2.partial-Live01",
                                       "a.Ab12cD",
                                       "a.partial-Ab12cD",
                                       "elsewhere",
                                       fs::path(live.path()).filename().string()};
  std::ranges::sort(expected);
  EXPECT_EQ(names_in(temp.path), expected);
  EXPECT_EQ(shell::testing::read_text(elsewhere), "keep");
}

TEST_F(TemporaryFileTest, ALedgerNamesWhatAKilledWriterLeftInAnyFolder) {
  const fs::path ledger = temp.path / "ledger";
  const fs::path folder = temp.path / "chosen";
  fs::create_directory(folder);
  const int chosen = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A writer killed mid-way: its temporary and its entry stay, its lock goes with it.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Temporary t(chosen, folder.string(), "photo.png", 0600, ledger);
    // _exit skips the destructor, which would have removed the temporary and its entry. The exit
    // code tells the parent whether the file was really created and written.
    _exit(t && t.write("half") == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(names_in(folder).size(), 1u);
  // One writer still at it, and an entry that names something that is no temporary.
  Temporary live(chosen, folder.string(), "doc.txt", 0600, ledger);
  ASSERT_TRUE(live);
  write_text(temp.path / "precious", "keep");
  fs::create_symlink(temp.path / "precious", ledger / "planted");
  // The dead writer's entry, the live writer's and the planted one.
  ASSERT_EQ(names_in(ledger).size(), 3u);

  // Only the dead writer's temporary is counted. The planted entry is dropped as well, which
  // leaves one entry, but the file it names stays.
  EXPECT_EQ(clear_ledger(ledger), 1u);
  EXPECT_EQ(names_in(folder), std::vector<std::string>{fs::path(live.path()).filename().string()});
  EXPECT_EQ(names_in(ledger).size(), 1u);  // the live writer's
  EXPECT_EQ(shell::testing::read_text(temp.path / "precious"), "keep");
  // The cleaner did not disturb the live writer, whose commit still succeeds and takes its own
  // entry out of the ledger.
  EXPECT_EQ(live.commit(), std::nullopt);
  EXPECT_TRUE(names_in(ledger).empty());
  close(chosen);
}

}  // namespace
}  // namespace shell::files
