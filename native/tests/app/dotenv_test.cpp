// The environment file: what a line may say, which file is found, and that the
// environment's own values stay.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/dotenv.h"
#include "app_fixture.h"

namespace zarevo {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using Assignments = std::vector<EnvAssignment>;

// The name is printed when a case fails. The assignments are expected in the order of their lines,
// repeated names included.
struct ParseCase {
  const char* name;
  const char* text;
  Assignments expected;
};

TEST(EnvFileParse, AcceptsAssignmentsAndSkipsWhatDoesNotParse) {
  // Some cases differ by one character: in "A=1 # one" the blank before the # starts a comment,
  // while "B=x#y" keeps it as part of the value. A quote left open spoils only its own line, so
  // B=2 on the next one is still read.
  const ParseCase cases[] = {
      {"bare value", "A=1", {{"A", "1"}}},
      {"blanks around", "  A = some value  ", {{"A", "some value"}}},
      {"empty value", "A=", {{"A", ""}}},
      {"value with equals", "URL=http://x/?a=b", {{"URL", "http://x/?a=b"}}},
      {"export", "export A=1\nexport\tB=2", {{"A", "1"}, {"B", "2"}}},
      {"comments and blank lines", "# a comment\n\n   # indented\nA=1\n", {{"A", "1"}}},
      {"comment after a bare value", "A=1 # one\nB=x#y", {{"A", "1"}, {"B", "x#y"}}},
      {"single quotes are literal", R"(A='a "b" \n #c')", {{"A", R"(a "b" \n #c)"}}},
      {"double quotes with escapes", R"(A="x\ny\t\"q\" \\ \$ #k" # c)", {{"A", "x\ny\t\"q\" \\ $ #k"}}},
      {"unknown escape kept", R"(A="a\qb")", {{"A", R"(a\qb)"}}},
      {"quoted blanks kept", "A='  padded  '", {{"A", "  padded  "}}},
      {"unclosed quote", "A=\"open\nB=2", {{"B", "2"}}},
      {"text after closing quote", "A='x' y\nB=\"x\"y\nC=3", {{"C", "3"}}},
      {"no equals", "JUSTANAME\nA=1", {{"A", "1"}}},
      {"bad names", "1A=1\nA-B=2\n=3\nA B=4\nexport =5\n_ok9=6", {{"_ok9", "6"}}},
      {"CRLF lines", "A=1\r\nB='2'\r\n", {{"A", "1"}, {"B", "2"}}},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "A=1",
       {{"A", "1"}}},
      {"no expansion", "A=$HOME", {{"A", "$HOME"}}},
      {"repeated name in order", "A=1\nA=2", {{"A", "1"}, {"A", "2"}}},
      {"empty text", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_env_file(c.text), c.expected) << c.name;
}

// A folder tree under the system's temporary folder, removed afterwards.
class EnvFileTree : public ::testing::Test {
protected:
  // The process id and the test's name make the folder unique, so tests may run side by side in
  // several processes.
  EnvFileTree() {
    root = fs::temp_directory_path() / ("dotenv-test-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted run with the same process id may have left, since an old .env would
    // change which file is found.
    fs::remove_all(root);
    fs::create_directories(root / "a" / "b" / "c");
  }
  ~EnvFileTree() override { fs::remove_all(root); }

  // Binary mode writes the text unchanged. The stream is a temporary that closes at the end of the
  // statement, so the file is complete before anything reads it. The folder must already exist, as
  // a failed open is not reported.
  void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

  // Tells an unset variable (no value) from one set to an empty string, and copies the text
  // because a later change of the environment may invalidate getenv's pointer.
  static std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }

  fs::path root;
};

TEST_F(EnvFileTree, TheNearestFileAboveIsLoadedAndTheEnvironmentKeepsItsValues) {
  write(root / ".env", "ZD_TEST_FAR=far\n");
  write(root / "a" / ".env", "ZD_TEST_NEAR=near\nZD_TEST_SET=from file\nZD_TEST_TWICE=first\nZD_TEST_TWICE=second\n");
  // Must stand before the load. ZD_TEST_SET has to exist already to show that it is kept; the
  // others have to be absent, or a value inherited from the caller's shell would win over the
  // file's.
  const ScopedEnv env_guard{{"ZD_TEST_FAR", std::nullopt},
                            {"ZD_TEST_NEAR", std::nullopt},
                            {"ZD_TEST_SET", "from environment"},
                            {"ZD_TEST_TWICE", std::nullopt}};

  // The search climbs from c through b to a and stops there, so the file in root is not reached.
  EXPECT_EQ(find_env_file(root / "a" / "b" / "c"), root / "a" / ".env");
  load_env_file(root / "a" / "b" / "c");

  EXPECT_EQ(env("ZD_TEST_NEAR"), "near");
  EXPECT_EQ(env("ZD_TEST_SET"), "from environment");
  // The parser returns both assignments. The first one sets the variable, and the second then
  // finds it set and leaves it alone.
  EXPECT_EQ(env("ZD_TEST_TWICE"), "first");
  EXPECT_EQ(env("ZD_TEST_FAR"), std::nullopt);  // only the first file found is read
}

TEST_F(EnvFileTree, AFolderNamedDotEnvIsNoFile) {
  fs::create_directories(root / "a" / "b" / ".env");
  write(root / ".env", "ZD_TEST_ROOT=1\n");
  EXPECT_EQ(find_env_file(root / "a" / "b"), root / ".env");
  // Appending an empty part gives the path a trailing separator, which must not disturb the climb.
  // From c it passes the folder named .env in b and reaches root.
  EXPECT_EQ(find_env_file(root / "a" / "b" / "c" / ""), root / ".env");
}

TEST_F(EnvFileTree, WithoutAFileNothingIsLoaded) {
  write(root / "a" / "b" / "env", "ZD_TEST_HIDDEN=1\n");
  write(root / "a" / "b" / ".env.local", "ZD_TEST_HIDDEN=1\n");
  const ScopedEnv env_guard{{"ZD_TEST_HIDDEN", std::nullopt}};
  // Folders above the temporary folder are not ours: a file found there must at least not
  // be one of the look-alikes here.
  const auto found = find_env_file(root / "a" / "b" / "c");
  // Dereferencing is fine in the message: it is evaluated only on failure, and the check can fail
  // only when a path was found.
  EXPECT_TRUE(!found || !found->string().starts_with(root.string())) << *found;
  load_env_file(root / "a" / "b" / "c");
  // A start folder that does not exist must not throw, which would fail the test.
  load_env_file(root / "missing" / "folder");
  EXPECT_EQ(env("ZD_TEST_HIDDEN"), std::nullopt);
}

TEST_F(EnvFileTree, AnUnreadableFileIsPassedOverQuietly) {
  // A folder named .env cannot be read as a file, whoever runs the test (root included).
  fs::create_directories(root / "a" / ".env");
  // The assignment sits in a file inside that folder, so the variable would appear only if the
  // loader looked into it.
  write(root / "a" / ".env" / "ZD_TEST_HIDDEN", "ZD_TEST_HIDDEN=1\n");
  const ScopedEnv env_guard{{"ZD_TEST_HIDDEN", std::nullopt}};
  load_env_file(root / "a");
  EXPECT_EQ(env("ZD_TEST_HIDDEN"), std::nullopt);
}

TEST_F(EnvFileTree, LinesThatDoNotParseLeaveTheOthersLoaded) {
  // The first line has no equals sign and the last has a blank in its name. The good line stands
  // between them, so neither an earlier nor a later bad line may cancel it.
  write(root / ".env", "garbage line\nexport ZD_TEST_GOOD='yes'\nZD TEST=bad\n");
  const ScopedEnv env_guard{{"ZD_TEST_GOOD", std::nullopt}};
  load_env_file(root);
  EXPECT_EQ(env("ZD_TEST_GOOD"), "yes");
}

}  // namespace
}  // namespace zarevo
