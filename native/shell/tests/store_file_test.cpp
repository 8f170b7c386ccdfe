// The settings store against its file: what a later process reads back, the written layout,
// files that cannot be used, and the modes of what the store creates.

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <functional>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/plugins/store.h"
#include "shell/temporary_file.h"
#include "shell/testing/temp_folder.h"

namespace shell::store {
namespace {

namespace fs = std::filesystem;

// Each test puts files or folders into a temporary directory, opens stores on them through a
// Stores object, and checks the values, the reports and the disk afterwards. A second Stores on
// the same folder plays the next start of the program, so a value that it sees must have come
// through a save. Problem texts collect in one list per test, and the tests count them as well as
// read them. A file's starting state has to be in place before its name is opened, because opening
// is what reads, reports and moves files aside.
constexpr const char* kName = "settings.bin";

// Makes missing parent folders too, so a test can place a file before any store has run. The
// stream is a temporary that closes at the end of the statement, which puts the text on disk
// before the next step reads it.
void write_text(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky: a
// regular file's 0100600 becomes 0600. If stat fails, the expectation reports it and the zeroed
// struct gives 0.
unsigned mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777u;
}

// save() returns an error text, or nothing on success. A failure here is recorded without ending
// the test, so later steps still run, such as putting the umask back.
void expect_saved(Store& store) {
  if (const auto error = store.save()) ADD_FAILURE() << "save failed: " << *error;
}

class StoreFileTest : public ::testing::Test {
protected:
  // A new Stores stands for a new process: nothing is shared with earlier ones but the files.
  std::unique_ptr<Stores> next_process() {
    // The callback holds a pointer to the fixture, so a Stores must not outlive the test. Reports
    // of successive processes add up in the same list.
    return std::make_unique<Stores>(folder, [this](std::string text) { reports.push_back(std::move(text)); });
  }
  // Expects success even for files that cannot be used: those still yield a store, and the problem
  // arrives through reports instead of opened.error.
  std::shared_ptr<Store> open(Stores& stores, const char* name = kName) {
    auto opened = stores.open(name);
    EXPECT_TRUE(opened) << opened.error;
    return opened.store;
  }

  shell::testing::TempFolder temp;
  // Two levels below the temporary folder, neither of which exists at first, so tests can see
  // whether a store creates both. The members initialise in this order, each path from the one
  // before it.
  fs::path folder = temp.path / "config" / "com.test";
  fs::path file = folder / kName;
  std::vector<std::string> reports;
};

TEST_F(StoreFileTest, WhatOneProcessSavesTheNextReadsBack) {
  // One value of each JSON kind, with non-ASCII text, escapes and an empty key. A braced list
  // becomes an object only when each element is a pair that starts with a string, so "list" is an
  // array and "nested" an object.
  const Json values = {{"theme", "dark"},
                       {"skipIntro", true},
                       {"opacity", 75},
                       {"ratio", 0.25},
                       {"list", {1, "a", nullptr}},
                       {"nested", {{"k", false}}},
                       {"text", "한국어 \"quoted\"\n\ttab"},
                       {"", "empty key"}};
  {
    // The inner scope destroys the first Stores before the second is made, so nothing in memory
    // can carry the values over.
    const auto stores = next_process();
    const auto store = open(*stores);
    for (const auto& [key, value] : values.items()) store->set(key, value);
    expect_saved(*store);
  }
  const auto stores = next_process();
  EXPECT_EQ(open(*stores)->contents(), values);
  EXPECT_TRUE(reports.empty());
}

TEST_F(StoreFileTest, WritesOneMemberALineIndentedByTwoSpaces) {
  const auto stores = next_process();
  const auto store = open(*stores);
  expect_saved(*store);
  // Saving a store with no members still writes a file, holding an empty object on a single line.
  EXPECT_EQ(shell::testing::read_text(file), "{}");

  store->set("theme", "dark");
  store->set("hotkey", "enabled");
  store->set("skipIntro", true);
  store->set("opacity", 40);
  expect_saved(*store);
  // Members come out sorted by key, not in the order they were set: theme was set first and is
  // written last. No newline follows the closing brace.
  EXPECT_EQ(shell::testing::read_text(file),
            "{\n"
            "  \"hotkey\": \"enabled\",\n"
            "  \"opacity\": 40,\n"
            "  \"skipIntro\": true,\n"
            "  \"theme\": \"dark\"\n"
            "}");
}

TEST_F(StoreFileTest, ReadsAnyObjectLayoutAndLeavesTheFileAloneUntilSaved) {
  const std::string text = "\n\t{ \"theme\" :\"light\",\"list\":[1 ,\n2],   \"n\":{}}  \n";
  write_text(file, text);
  const auto stores = next_process();
  EXPECT_EQ(open(*stores)->contents(), (Json{{"theme", "light"}, {"list", {1, 2}}, {"n", Json::object()}}));
  // The comparison is byte for byte, so a store that rewrote the file in its own layout on opening
  // would fail here.
  EXPECT_EQ(shell::testing::read_text(file), text);
  EXPECT_TRUE(reports.empty());
}

TEST_F(StoreFileTest, AMissingFileIsAnEmptyStoreAndCreatesNothingUntilSaved) {
  const auto stores = next_process();
  const auto store = open(*stores);
  EXPECT_EQ(store->contents(), Json::object());
  EXPECT_EQ(store->get("theme"), std::nullopt);
  // Neither making the Stores nor opening a name may create the folder; the first save does that.
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(reports.empty());

  store->set("closeAction", "background");
  expect_saved(*store);
  EXPECT_EQ(Json::parse(shell::testing::read_text(file)), (Json{{"closeAction", "background"}}));
}

TEST_F(StoreFileTest, CreatesItsFolderAndFileForTheUserOnly) {
  // With no umask to hide them, every mode bit the store asks for shows.
  const mode_t old_umask = umask(0);
  // Made while the umask is 0 and then set to 0644, so the file starts out readable by others
  // whatever umask the test run had.
  write_text(temp.path / "other" / kName, "{}");
  fs::permissions(temp.path / "other" / kName, fs::perms(0644));
  {
    const auto stores = next_process();
    expect_saved(*open(*stores));
    Stores other(temp.path / "other");
    expect_saved(*other.open(kName).store);
  }
  // The umask belongs to the whole process, so it is put back as soon as the saves are done and
  // before the checks.
  umask(old_umask);
  EXPECT_EQ(mode_of(temp.path / "config"), 0700u);
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(file), 0600u);
  // A file that was readable by others is replaced, not written in place.
  EXPECT_EQ(mode_of(temp.path / "other" / kName), 0600u);
}

struct UnusableCase {
  const char* name;
  std::string text;
};

TEST_F(StoreFileTest, AnUnusableFileIsKeptAsideReportedOnceAndTheStoreStartsEmpty) {
  // Some of these do not parse, while a list and a string are valid JSON that is no object. "two
  // values" begins with a complete object, so it catches a reader that stops after the first
  // value.
  const std::vector<UnusableCase> cases = {
      {"cut off", "{\"theme\": \"da"},
      {"not JSON", "theme=dark"},
      {"a list", "[1, 2]"},
      {"a string", "\"dark\""},
      {"empty", ""},
      {"not UTF-8", "{\"theme\": \"\xff\xfe\"}"},
      {"two values", "{} {}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Also removes the .bad copy of the previous case. With that copy still there, the next one
    // would be kept as .bad.1 and the checks below would look at the wrong file.
    fs::remove_all(folder);
    reports.clear();
    write_text(file, c.text);

    const auto stores = next_process();
    const auto store = open(*stores);
    EXPECT_EQ(store->contents(), Json::object());
    open(*stores);  // asked again in the same process: no second report
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find(file.string()), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("kept as " + file.string() + ".bad"), std::string::npos) << reports[0];
    EXPECT_EQ(shell::testing::read_text(file.string() + ".bad"), c.text);
    EXPECT_FALSE(fs::exists(file));

    store->set("theme", "light");
    expect_saved(*store);
    const auto later = next_process();
    EXPECT_EQ(open(*later)->contents(), (Json{{"theme", "light"}}));
    // Still one: the later process read the newly saved file without complaint.
    EXPECT_EQ(reports.size(), 1u);
  }
}

TEST_F(StoreFileTest, AnotherUnusableFileDoesNotReplaceTheCopyKeptBefore) {
  const std::vector<std::string> texts = {"first {", "second {", "third {"};
  for (const auto& text : texts) {
    write_text(file, text);
    // The Stores is a temporary that ends with the statement, so each text meets a new process.
    // The copies are then numbered in order: .bad, .bad.1, .bad.2.
    next_process()->open(kName);
  }
  EXPECT_EQ(shell::testing::read_text(file.string() + ".bad"), "first {");
  EXPECT_EQ(shell::testing::read_text(file.string() + ".bad.1"), "second {");
  EXPECT_EQ(shell::testing::read_text(file.string() + ".bad.2"), "third {");
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_NE(reports[2].find("kept as " + file.string() + ".bad.2"), std::string::npos) << reports[2];
}

TEST_F(StoreFileTest, AFileThatCannotBeReadIsReportedAndASaveFailsWithTheReason) {
  fs::create_directories(file);  // a folder where the file should be
  const auto stores = next_process();
  const auto store = open(*stores);
  EXPECT_EQ(store->contents(), Json::object());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("cannot be read"), std::string::npos) << reports[0];

  store->set("theme", "dark");
  const auto error = store->save();
  ASSERT_TRUE(error);
  EXPECT_NE(error->find(file.string()), std::string::npos) << *error;
  // Unlike a file with bad content, the folder in the way is not moved aside, and the failed save
  // leaves it in place.
  EXPECT_TRUE(fs::is_directory(file));
  // What was set stays for the rest of the process.
  EXPECT_EQ(store->get("theme"), Json("dark"));
}

TEST_F(StoreFileTest, AnExistingFolderOfOursIsMadePrivate) {
  write_text(file, R"({"theme": "dark"})");
  fs::permissions(folder, fs::perms(0755));
  const auto stores = next_process();
  EXPECT_EQ(open(*stores)->get("theme"), Json("dark"));
  // Opening alone narrows 0755 to 0700; no save takes place in this test, and the change is not
  // reported as a problem.
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_TRUE(reports.empty());
}

TEST_F(StoreFileTest, AFolderThatIsALinkOrAnotherUsersIsNotUsedAndTheStoresLiveInMemory) {
  const fs::path elsewhere = temp.path / "elsewhere";
  // A valid store, so that following the link would show: the member would turn up in contents(),
  // or a save would change this text.
  write_text(elsewhere / kName, R"({"planted": true})");
  const std::string planted = shell::testing::read_text(elsewhere / kName);
  struct Case {
    const char* name;
    std::function<bool()> make;  // false: cannot be made here
    const char* why;
  };
  const Case cases[] = {
      {"a link",
       [&] {
         fs::create_directories(folder.parent_path());
         fs::create_directory_symlink(elsewhere, folder);
         return true;
       },
       "is a symbolic link"},
      {"a file",
       [&] {
         write_text(folder, "{}");
         return true;
       },
       "is not a folder"},
      {"another user's",
       [&] {
         fs::create_directories(folder);
         write_text(file, R"({"planted": true})");
         // The user check comes first, so chown is tried only as root. Any other user gets false
         // and the loop skips the case.
         return geteuid() == 0 && chown(folder.c_str(), 4242, 4242) == 0;
       },
       "belongs to another user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all deletes a symbolic link itself and not what it points to, so the elsewhere folder
    // outlives the link case.
    fs::remove_all(folder);
    reports.clear();
    if (!c.make()) continue;  // only root can give a folder away
    const auto stores = next_process();
    const auto store = open(*stores);
    // A second name in the same Stores must not add a report, since the problem lies with the
    // folder and not with one store.
    open(*stores, "other.bin");
    EXPECT_EQ(store->contents(), Json::object());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find(folder.string() + " " + c.why), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("kept in memory"), std::string::npos) << reports[0];

    store->set("theme", "dark");
    EXPECT_EQ(store->get("theme"), Json("dark"));
    const auto error = store->save();
    ASSERT_TRUE(error);
    EXPECT_NE(error->find(c.why), std::string::npos) << *error;
    EXPECT_EQ(shell::testing::read_text(elsewhere / kName), planted);
  }
  fs::remove_all(folder);
}

TEST_F(StoreFileTest, AStoreFileThatIsALinkIsKeptAsideAndNotFollowed) {
  const fs::path other = temp.path / "other.json";
  write_text(other, R"({"planted": true})");
  fs::create_directories(folder);
  fs::create_symlink(other, file);
  const auto stores = next_process();
  const auto store = open(*stores);
  EXPECT_EQ(store->contents(), Json::object());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("is a symbolic link"), std::string::npos) << reports[0];
  EXPECT_NE(reports[0].find("kept as " + file.string() + ".bad"), std::string::npos) << reports[0];
  // The link itself was renamed, not a copy of its target. That frees the store's own name, and
  // the save below puts a regular file there.
  EXPECT_TRUE(fs::is_symlink(file.string() + ".bad"));

  store->set("theme", "light");
  expect_saved(*store);
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(Json::parse(shell::testing::read_text(file)), (Json{{"theme", "light"}}));
  EXPECT_EQ(shell::testing::read_text(other), R"({"planted": true})");
}

TEST_F(StoreFileTest, TheLongestNameThatPassesTheCheckIsSaved) {
  // The longest name allowed: a save goes through a temporary with a longer name, which must
  // itself fit in NAME_MAX. One more character is refused, as StoreNameTest shows.
  const std::string longest(NAME_MAX - files::kTemporaryExtra, 'n');
  ASSERT_FALSE(invalid_name(longest));
  const auto stores = next_process();
  const auto store = open(*stores, longest.c_str());
  store->set("k", 1);
  expect_saved(*store);
  EXPECT_EQ(open(*next_process(), longest.c_str())->get("k"), Json(1));
}

TEST_F(StoreFileTest, WithoutAReportFunctionProblemsGoToStandardError) {
  write_text(file, "{");
  // No second argument, so no report function. The capture has to begin before open(), which is
  // where the file is read and the problem printed.
  Stores stores(folder);
  ::testing::internal::CaptureStderr();
  stores.open(kName);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find(file.string()), std::string::npos) << printed;
}

TEST_F(StoreFileTest, EachNameIsItsOwnStoreAndTheSameNameTheSameStore) {
  const auto stores = next_process();
  const auto a = open(*stores, "a.bin");
  a->set("k", 1);
  open(*stores, "b.bin")->set("k", 2);
  // Compares the pointers, so this asks for the very same object and not just equal contents.
  // Nothing is saved in this test, so the values below can come only from memory.
  EXPECT_EQ(open(*stores, "a.bin"), a);
  EXPECT_EQ(open(*stores, "a.bin")->get("k"), Json(1));
  EXPECT_EQ(open(*stores, "b.bin")->get("k"), Json(2));
}

TEST(StoreNameTest, PlainFileNamesOnly) {
  // The name with a zero byte needs its length given; built from the bare literal it would end at
  // the zero and become "x", which is a plain name. A name ending in ".partial" is accepted
  // because only the full mark, with a hyphen and six characters after it, belongs to temporaries.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"sample-store.bin", true},
      {".hidden", true},
      {"..x", true},
      {"x..", true},
      {"with space.json", true},
      {"설정.bin", true},
      {std::string(NAME_MAX - files::kTemporaryExtra, 'n'), true},
      {".sample-store.bin.partial", true},
      {"", false},
      {".", false},
      {"..", false},
      {"../x", false},
      {"a/b", false},
      {"x\\y", false},
      {"/etc/passwd", false},
      {"x/", false},
      {std::string("x\0y", 3), false},
      {std::string(NAME_MAX - files::kTemporaryExtra + 1, 'n'), false},  // its temporary would not fit
      {std::string(255, 'n'), false},
      {".sample-store.bin.partial-Ab12cD", false},  // a save's temporary
  };
  for (const auto& [name, plain] : cases) {
    const auto why = invalid_name(name);
    // invalid_name returns the reason for a refusal and nothing for a good name, hence the
    // negation.
    EXPECT_EQ(!why.has_value(), plain) << "name " << name << ": " << why.value_or("accepted");
    if (why) {
      EXPECT_NE(why->find("is not a plain file name"), std::string::npos) << *why;
    }
  }
}

}  // namespace
}  // namespace shell::store
