// save_file: strict base64, the write that replaces a file in one step, and the command on
// the recording platform from the call to the error dialog.

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app_fixture.h"
#include "commands/commands.h"
#include "save_file/save_file.h"
#include "shell/testing/temp_folder.h"

namespace zarevo {
namespace {

namespace fs = std::filesystem;
using shell::Json;
using shell::testing::read_file;
using shell::testing::TempFolder;
using testing::CapturedReports;
using testing::FakeApp;

// Start of each decode failure that write_saved_file returns. What follows it differs by input, so
// the tests either check only this start or append the exact detail they expect.
constexpr const char* kDecodeFailure = "[save_file] Failed to decode base64: ";

// One row per input. The optional keeps two outcomes apart: an empty string means the text was
// accepted and decoded to no bytes, while none means it was refused.
struct Base64Case {
  const char* name;
  std::string text;
  std::optional<std::string> bytes;  // none: refused
  std::string reason = {};           // the start of the reason when refused
};

// Canonical means each byte string has exactly one accepted spelling. In "aGVsbG8=" the last
// letter, 8, has the value 60, binary 111100, and the two low bits that padding drops are zero. In
// "aGVsbG9=" the 9 is 61, binary 111101, so a dropped bit is set and the text is refused, although
// a lax decoder would read "hello" from both.
TEST(SaveFileBase64, AcceptsOnlyCanonicalStandardBase64) {
  const std::vector<Base64Case> cases = {
      {"valid", "aGVsbG8=", "hello"},
      {"valid without padding to add", "aGVsbG8h", "hello!"},
      {"two padding signs", "aGk=", "hi"},
      {"binary", "AP8Q", std::string("\x00\xFF\x10", 3)},
      {"the standard letters + and /", "+/+/", std::string("\xFB\xFF\xBF", 3)},
      {"empty text, empty file", "", ""},
      {"missing padding", "aGVsbG8", std::nullopt, "the length 7 is not a multiple of 4"},
      {"line break", "aGVs\nbG8=", std::nullopt, "invalid symbol byte 0x0A at offset 4"},
      {"line break at the end", "aGVsbG8=\r\n", std::nullopt, "invalid symbol byte 0x0D at offset 8"},
      {"blank", "aGVs bG8=", std::nullopt, "invalid symbol byte 0x20 at offset 4"},
      {"URL-safe letters", "-_-_", std::nullopt, "invalid symbol '-' at offset 0"},
      {"non-canonical padding bits", "aGVsbG9=", std::nullopt, "the last symbol has bits set"},
      {"too much padding", "aGVsbG8==", std::nullopt, "the length 9"},
      {"padding alone", "====", std::nullopt, "too much padding"},
      {"data after padding", "aGk=aGk=", std::nullopt, "data after the padding at offset 4"},
  };
  for (const auto& c : cases) {
    // Starts with three stale bytes, so a decoder that appended to its output, or left it alone on
    // refusal or empty input, would fail the checks below.
    std::vector<std::uint8_t> bytes{1, 2, 3};
    const auto fault = decode_base64(c.text, bytes);
    if (c.bytes) {
      EXPECT_FALSE(fault) << c.name << ": " << fault.value_or("");
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), *c.bytes) << c.name;
    } else {
      // Has to be an ASSERT because the next line dereferences the fault. It ends the whole test,
      // so later rows do not run after such a failure.
      ASSERT_TRUE(fault) << c.name;
      // Only the start is compared, which lets a row give as little as "the length 9" and leave
      // the rest of the wording free.
      EXPECT_TRUE(fault->starts_with(c.reason)) << c.name << ": " << *fault;
      EXPECT_TRUE(bytes.empty()) << c.name;
    }
  }
}

// Both slash and backslash separate folders, whatever the platform, so a Windows path is cut down
// too. A leading dot survives, as in ".bashrc", but a remainder that is empty, blank or ".." is
// replaced by "download".
TEST(SaveFileName, ProposesTheBaseNameOrDownload) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"translated.docx", "translated.docx"},
      {"../../../.bashrc", ".bashrc"},
      {"C:\\temp\\..\\out.png", "out.png"},
      {"..", "download"},
      {"", "download"},
      {"dir/", "download"},
      {" \t", "download"},
  };
  for (const auto& [given, expected] : cases) EXPECT_EQ(suggested_file_name(given), expected) << given;
}

// The folder the user saves into, with a umask we know.
class SaveFileWrite : public ::testing::Test {
protected:
  // umask sets the mask for the whole process and returns the previous one, which the destructor
  // puts back for later tests. With 022, a file asked for with 0666 comes out as 0644.
  SaveFileWrite() : old_umask_(umask(022)) {}
  ~SaveFileWrite() override { umask(old_umask_); }

  fs::path file(const std::string& name) const { return folder.path / name; }
  // The unnamed stream is closed at the end of its statement, so the text is on disk before the
  // mode changes. The order matters for modes such as 0444, which could not be opened for writing
  // afterwards. Setting the mode explicitly also bypasses the umask.
  void put(const std::string& name, const std::string& text, fs::perms mode) const {
    std::ofstream(file(name), std::ios::binary) << text;
    fs::permissions(file(name), mode);
  }
  // The result includes the set-id bits, so 04755 and 0755 compare as different.
  static fs::perms mode_of(const fs::path& path) { return fs::status(path).permissions(); }
  // Nothing but the names given: no temporary file left behind.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder.path)) out.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted to compare with a literal
    // list.
    std::sort(out.begin(), out.end());
    return out;
  }

  TempFolder folder;

private:
  // Declared after folder and so initialised after it: folder is created under the process's
  // earlier mask, and only then does 022 take effect.
  mode_t old_umask_;
};

TEST_F(SaveFileWrite, CreatesANewFileWithTheUsersDefaultMode) {
  EXPECT_EQ(write_saved_file(file("new.txt").string(), "aGVsbG8="), std::nullopt);
  EXPECT_EQ(read_file(file("new.txt")), "hello");
  EXPECT_EQ(mode_of(file("new.txt")), fs::perms(0644));

  // Empty text is a valid save that creates an empty file, not an error or a cancel.
  EXPECT_EQ(write_saved_file(file("empty.bin").string(), ""), std::nullopt);
  EXPECT_EQ(read_file(file("empty.bin")), "");
  EXPECT_EQ(names(), (std::vector<std::string>{"empty.bin", "new.txt"}));
}

TEST_F(SaveFileWrite, OverwritingKeepsTheModeButNoSetIdBit) {
  // The old text is longer than the two new bytes, so a write without truncation would leave a
  // visible tail. Mode 0640 differs from the default 0644, which shows that the mode came from the
  // old file.
  put("kept.txt", "old contents, longer than the new", fs::perms(0640));
  put("setuid.bin", "old", fs::perms(04755));

  EXPECT_EQ(write_saved_file(file("kept.txt").string(), "aGk="), std::nullopt);
  EXPECT_EQ(read_file(file("kept.txt")), "hi");
  EXPECT_EQ(mode_of(file("kept.txt")), fs::perms(0640));

  EXPECT_EQ(write_saved_file(file("setuid.bin").string(), "aGk="), std::nullopt);
  // Only the set-user-id bit goes; the ordinary permission bits stay as they were.
  EXPECT_EQ(mode_of(file("setuid.bin")), fs::perms(0755));
  EXPECT_EQ(names(), (std::vector<std::string>{"kept.txt", "setuid.bin"}));
}

TEST_F(SaveFileWrite, ALinkIsWrittenThroughAndStaysALink) {
  put("real.txt", "old", fs::perms(0600));
  // The link holds a relative target, which resolves against the link's own folder and not the
  // working directory of the test. Renaming a temporary onto the link's path would replace the
  // link with a plain file, so the save has to find the real file first.
  fs::create_symlink("real.txt", file("link.txt"));
  EXPECT_EQ(write_saved_file(file("link.txt").string(), "aGk="), std::nullopt);
  EXPECT_TRUE(fs::is_symlink(file("link.txt")));
  EXPECT_EQ(read_file(file("real.txt")), "hi");
  EXPECT_EQ(mode_of(file("real.txt")), fs::perms(0600));
}

TEST_F(SaveFileWrite, RefusedTargetsAreReportedAndLeftAlone) {
  // A rename needs write permission on the folder, not on the file it replaces. A save that only
  // renamed would therefore overwrite this 0444 file, so the refusal must come from looking at the
  // file itself.
  put("read-only.txt", "precious", fs::perms(0444));
  fs::create_directory(file("a folder"));
  const std::vector<std::tuple<std::string, std::string>> cases = {
      {"read-only.txt", "[save_file] Failed to create file: Permission denied"},
      {"a folder", "[save_file] Failed to create file: Is a directory"},
      {"missing/out.txt", "[save_file] Failed to create file: No such file or directory"},
  };
  // Comparing the optional with a string holds only when a failure is present and its text is
  // identical, so a save that wrongly succeeds fails here too.
  for (const auto& [name, failure] : cases) EXPECT_EQ(write_saved_file(file(name).string(), "aGk="), failure) << name;
  EXPECT_EQ(read_file(file("read-only.txt")), "precious");
  EXPECT_EQ(mode_of(file("read-only.txt")), fs::perms(0444));
  EXPECT_EQ(names(), (std::vector<std::string>{"a folder", "read-only.txt"}));
}

TEST_F(SaveFileWrite, BadBase64TouchesNoFile) {
  put("old.txt", "old", fs::perms(0644));
  // One name exists and the other does not: bad data must neither empty the old file nor create
  // the new one. "aGk" has three letters, which is no multiple of 4.
  for (const char* name : {"old.txt", "new.txt"}) {
    const auto failure = write_saved_file(file(name).string(), "aGk");
    ASSERT_TRUE(failure) << name;
    EXPECT_TRUE(failure->starts_with(kDecodeFailure)) << *failure;
  }
  EXPECT_EQ(read_file(file("old.txt")), "old");
  EXPECT_EQ(names(), (std::vector<std::string>{"old.txt"}));
}

TEST_F(SaveFileWrite, CancelledWritesNothing) {
  EXPECT_EQ(write_saved_file(std::nullopt, "aGk="), std::nullopt);
  // Without a path the result is none even for text that is not base64, so a cancelled save never
  // shows the user a decoding error.
  EXPECT_EQ(write_saved_file(std::nullopt, "not base64"), std::nullopt);
  EXPECT_TRUE(names().empty());
}

// A file-size limit makes the write itself fail half way, as a full disk would.
TEST_F(SaveFileWrite, AFailedWriteLeavesTheOldFileWhole) {
  put("old.txt", "the old contents", fs::perms(0644));
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // By default SIGXFSZ kills the process when a write passes the limit. With the signal ignored,
  // write fails with EFBIG instead, which is the "File too large" expected below.
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  // Only the soft limit is lowered. The hard limit stays, so an unprivileged process may raise the
  // soft one again afterwards.
  small.rlim_cur = 4;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

  const auto failure = write_saved_file(file("old.txt").string(), "MDEyMzQ1Njc4OQ==");  // ten bytes

  // The limit holds for every file this process writes, the test's own output included, so it is
  // lifted before any expectation can print.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(failure, "[save_file] Failed to write to file: File too large");
  EXPECT_EQ(read_file(file("old.txt")), "the old contents");
  EXPECT_EQ(names(), (std::vector<std::string>{"old.txt"}));
}

TEST_F(SaveFileWrite, ASaveKilledMidWayLeavesNothingOnceTheProgramStartsAgain) {
  put("old.txt", "the old contents", fs::perms(0644));
  TempFolder cache;
  const fs::path ledger = cache.path / "unfinished-saves";
  // The child is killed by the system in the middle of its write, as by a full file-size limit.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child needs the signal's default action, which is to end the process. An ignored signal
    // would be inherited across fork and turn the kill into an ordinary write error.
    signal(SIGXFSZ, SIG_DFL);
    // The default action of SIGXFSZ also dumps core; a zero core limit keeps that file from being
    // written.
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    const rlimit small{4, 4};
    setrlimit(RLIMIT_FSIZE, &small);
    // Set before the save, so that the child's temporary is noted where the parent can find it
    // after the kill. The parent's own setting is untouched, since the child works on a copy of
    // its memory.
    keep_unfinished_saves_in(ledger);
    write_saved_file(file("old.txt").string(), "MDEyMzQ1Njc4OQ==");
    // Reached only if the save was not killed. _exit leaves without running the test program's
    // exit handlers a second time, and the normal exit then fails the signal check below.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
  // The old file and one temporary. Without this check the cleanup below could pass with nothing
  // to clean.
  ASSERT_EQ(names().size(), 2u) << "the killed save left its temporary";

  keep_unfinished_saves_in(ledger);  // the next start
  EXPECT_EQ(names(), (std::vector<std::string>{"old.txt"}));
  EXPECT_EQ(read_file(file("old.txt")), "the old contents");
  EXPECT_TRUE(fs::is_empty(ledger));

  // Later saves keep notes only while they write.
  EXPECT_EQ(write_saved_file(file("new.txt").string(), "aGk="), std::nullopt);
  EXPECT_TRUE(fs::is_empty(ledger));
  // The setting outlasts this test, while cache goes out of scope here, so the path into it is
  // taken back.
  keep_unfinished_saves_in({});
}

// The command as a page calls it, with the program's own workers.
class SaveFileCommand : public ::testing::Test {
protected:
  SaveFileCommand() {
    f.access.allowed["save_file"] = {{{true, ""}, {"*"}, {}, std::nullopt}};
    fill_save_file(table, f.app, workers);
    f.app.set_command_handler(command_handler(table));
    f.add("welcome", true);
  }

  shell::Reply save(const std::string& filename, const std::string& data) {
    const Json message = {{"cmd", "save_file"}, {"payload", {{"filename", filename}, {"data", data}}}};
    const auto reply = f.platform.send("welcome", message.dump());
    EXPECT_TRUE(reply) << "save_file was not answered";
    // A missing answer is recorded as a failure above, and this stand-by error reply lets the
    // caller go on reading ok and value.
    return reply.value_or(shell::Reply::error("<no answer>"));
  }

  // Waits for the writes, then runs what they posted back to the event loop.
  void run_jobs() {
    // Draining first would miss whatever a write still running posts afterwards, such as its error
    // dialog.
    workers.wait();
    f.platform.drain();
  }

  FakeApp f;
  Workers workers{f.platform};  // after the application, so gone before it
  CommandTable table;
  // Declared last and so destroyed first, before the workers. A test that answers a dialog should
  // call run_jobs so that no write still aims at this folder.
  TempFolder folder;
};

TEST_F(SaveFileCommand, AnswersAtOnceThenWritesWhereTheUserChose) {
  // The answer comes back before the user has chosen a place, so it says only that the command was
  // accepted. The page's folders are dropped: the dialog proposes "summary.txt".
  const auto reply = save("../reports/summary.txt", "aGVsbG8=");
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.value, nullptr);
  ASSERT_EQ(f.platform.save_dialogs().size(), 1u);
  const shell::FileDialog& shown = f.platform.save_dialogs()[0];
  EXPECT_EQ(shown.parent, "welcome");
  EXPECT_EQ(shown.file_name, "summary.txt");
  EXPECT_TRUE(shown.title.empty());
  EXPECT_TRUE(shown.filters.empty());

  const fs::path target = folder.path / "summary.txt";
  CapturedReports reports;
  ASSERT_TRUE(f.platform.answer_save(target.string()));
  run_jobs();
  EXPECT_EQ(read_file(target), "hello");
  EXPECT_TRUE(reports.all().empty());
  EXPECT_TRUE(f.platform.message_dialogs().empty());
}

TEST_F(SaveFileCommand, CancellingWritesNothing) {
  EXPECT_TRUE(save("a.txt", "aGk=").ok);
  ASSERT_TRUE(f.platform.answer_save(std::nullopt));
  run_jobs();
  EXPECT_TRUE(fs::is_empty(folder.path));
}

TEST_F(SaveFileCommand, AFailureIsReportedAndShownToTheUser) {
  // The reply is ok despite the line break in the data, because decoding happens only once a place
  // has been chosen. The failure then reaches the log and the user, not the page.
  EXPECT_TRUE(save("a.txt", "aGVs\nbG8=").ok);
  const fs::path target = folder.path / "a.txt";
  CapturedReports reports;
  ASSERT_TRUE(f.platform.answer_save(target.string()));
  run_jobs();

  EXPECT_FALSE(fs::exists(target));
  ASSERT_EQ(reports.all().size(), 1u);
  EXPECT_EQ(reports.all()[0].first, Level::Error);
  EXPECT_EQ(reports.all()[0].second, std::string(kDecodeFailure) + "invalid symbol byte 0x0A at offset 4");
  ASSERT_EQ(f.platform.message_dialogs().size(), 1u);
  const shell::MessageDialog& shown = f.platform.message_dialogs()[0];
  EXPECT_EQ(shown.parent, "welcome");
  EXPECT_EQ(shown.kind, shell::MessageKind::Error);
  EXPECT_EQ(shown.buttons, shell::MessageButtons::Ok);
  EXPECT_EQ(shown.title, "Zarevo Didu");
  // The dialog leaves out the "[save_file] " tag that the report keeps; the detail after it is the
  // same.
  EXPECT_EQ(shown.text,
            "The file could not be saved.\n\nFailed to decode base64: invalid symbol byte 0x0A at offset 4");
}

TEST_F(SaveFileCommand, MissingArgumentsAreRefusedWithoutADialog) {
  // Built by hand because save always sends both keys.
  const Json message = {{"cmd", "save_file"}, {"payload", {{"filename", "a.txt"}}}};
  const auto reply = f.platform.send("welcome", message.dump());
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->ok);
  EXPECT_EQ(reply->value, "invalid args `data` for command `save_file`: command save_file missing required key data");
  EXPECT_TRUE(f.platform.save_dialogs().empty());
}

// Quitting while large files are being written: main's frame ends, the workers first, then the
// application (and its platform). One write succeeds and one fails after decoding, so that
// it reports and posts its dialog.
std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    // The kernel keeps at most 15 characters of a thread's name, and "save-file" fits. A thread
    // that ends before its file is opened merely adds an empty name.
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names.push_back(name);
  }
  return names;
}

TEST(SaveFileAtQuit, WritesUnderWayEndBeforeTheApplicationGoes) {
  constexpr std::size_t kBytes = std::size_t{200} << 20;
  // Each group of four letters gives three bytes. 200 MiB is 209715200, so there are 69905067
  // groups: 279620268 letters that decode to 209715201 bytes with no padding.
  const std::string data((kBytes + 2) / 3 * 4, 'A');  // zero bytes, a little over 200 MB
  TempFolder folder;
  const fs::path target = folder.path / "large.bin";
  const fs::path refused = folder.path / "missing" / "large.bin";  // no such folder
  // Lives outside the inner block so that it still collects a report made while the workers are
  // shutting down.
  CapturedReports reports;
  {
    auto f = std::make_unique<FakeApp>();
    auto workers = std::make_unique<Workers>(f->platform);
    CommandTable table;
    fill_save_file(table, f->app, *workers);
    for (int i = 0; i < 2; ++i) {
      shell::Invocation call("save_file", shell::Payload{Json{{"filename", "large.bin"}, {"data", data}}},
                             shell::Caller{}, [](const shell::Reply&) {});
      ASSERT_TRUE(table.invoke_handler(call));
    }
    f->platform.drain();
    // Both calls carry the same name and data, so it does not matter which of them receives which
    // answer.
    ASSERT_TRUE(f->platform.answer_save(target.string()));
    ASSERT_TRUE(f->platform.answer_save(refused.string()));
    // The program ends now, with both writes under way.
    workers.reset();
    // The workers were built on this application's platform, so releasing it earlier would leave a
    // running write with a dangling reference.
    f.reset();
  }
  const auto names = thread_names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "save-file"), 0) << "a write outlived the application";
  // Whole or absent under its name, and no temporary file left beside it.
  if (fs::exists(target)) {
    EXPECT_EQ(fs::file_size(target), (kBytes + 2) / 3 * 3);
  }
  for (const auto& entry : fs::directory_iterator(folder.path)) {
    EXPECT_EQ(entry.path().filename(), "large.bin") << "left behind: " << entry.path();
  }
  // Exactly one report: whether or not the good write got as far as its final name, quitting must
  // not count as a failure of it.
  ASSERT_EQ(reports.messages().size(), 1u);
  EXPECT_TRUE(reports.messages()[0].starts_with("[save_file] Failed to create file: ")) << reports.messages()[0];
}

}  // namespace
}  // namespace zarevo
