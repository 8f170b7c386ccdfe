// The site's microphone: the remembered choices on disk, which request may have a device,
// and the one question over main that decides the site's microphone.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app_fixture.h"
#include "commands/commands.h"
#include "permissions/media_permissions.h"
#include "shell/temporary_file.h"
#include "shell/testing/temp_folder.h"

namespace zarevo {
namespace {

namespace fs = std::filesystem;
using shell::Choice;
using shell::Json;
using shell::PermissionKind;
using shell::PermissionState;
using testing::FakeApp;

// The origin the tests configure as the site; kForeign stands for any origin that is not it.
constexpr const char* kSite = "https://didu.zarevo.com";
constexpr const char* kForeign = "https://elsewhere.example";

// Each call makes a new Stores object, so a store built on a second call reads from disk as the
// next process would. The reports vector is held by plain pointer and must outlive the stores;
// with null, messages are dropped.
std::shared_ptr<shell::store::Stores> stores_in(const fs::path& folder, std::vector<std::string>* reports = nullptr) {
  return std::make_shared<shell::store::Stores>(folder, [reports](std::string message) {
    if (reports) reports->push_back(std::move(message));
  });
}

// A text that is not whole JSON fails the test right here, and the killed-writer test relies on
// that to notice a torn file.
Json read_json(const fs::path& file) {
  std::ifstream in(file);
  return Json::parse(in);
}

// --- The store -------------------------------------------------------------------------

class PermissionStoreTest : public ::testing::Test {
protected:
  // Declared first because the two paths below are derived from it. It also removes the folder
  // after they are done with.
  shell::testing::TempFolder temp;
  fs::path folder = temp.path / "data" / "permissions";
  fs::path file = folder / kPermissionStoreName;
};

// The first store lives in its own block, so it is gone before the second one reads. In this test
// std::nullopt from set and erase means success, and from get it means no choice.
TEST_F(PermissionStoreTest, ChoicesComeBackInTheNextProcessAndEraseTouchesOneEntryOnly) {
  {
    PermissionStore store(stores_in(folder));
    EXPECT_EQ(store.set(kSite, kMicrophone, true), std::nullopt);
    EXPECT_EQ(store.set(kSite, "camera", false), std::nullopt);
    // Spelled otherwise, the same origin.
    EXPECT_EQ(store.set("HTTPS://Elsewhere.example:443", kMicrophone, false), std::nullopt);
  }
  // The store creates the folder itself, open to its owner only. The mask leaves out the set-id
  // and sticky bits, which are not part of the question.
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(read_json(file), Json::parse(R"({"https://didu.zarevo.com": {"microphone": "allowed", "camera": "denied"},
                                            "https://elsewhere.example": {"microphone": "denied"}})"));

  PermissionStore again(stores_in(folder));
  EXPECT_EQ(again.get(kSite, kMicrophone), true);
  EXPECT_EQ(again.get(kSite, "camera"), false);
  EXPECT_EQ(again.get(kForeign, kMicrophone), false);
  // 8443 is not the default port of https, so this is another origin and has no choice.
  EXPECT_EQ(again.get("https://didu.zarevo.com:8443", kMicrophone), std::nullopt);
  EXPECT_EQ(again.get("", kMicrophone), std::nullopt);

  EXPECT_EQ(again.erase(kSite, kMicrophone), std::nullopt);
  EXPECT_EQ(again.erase(kSite, kMicrophone), std::nullopt);  // nothing left to erase
  // Read through a new store, which shows that the erase reached the disk and not only the memory
  // of the one before.
  EXPECT_EQ(PermissionStore(stores_in(folder)).get(kSite, kMicrophone), std::nullopt);
  EXPECT_EQ(read_json(file), Json::parse(R"({"https://didu.zarevo.com": {"camera": "denied"},
                                            "https://elsewhere.example": {"microphone": "denied"}})"));
}

// Covers two kinds of damage: a text cut off in the middle, and valid JSON whose top level is an
// array where an object is expected.
TEST_F(PermissionStoreTest, AnUnreadableFileIsKeptAsideReportedAndNoChoiceIsRead) {
  const std::vector<std::string> broken = {
      R"({"https://didu.zarevo.com": {"microphone": "allo)",
      R"(["https://didu.zarevo.com"])",
  };
  for (const auto& text : broken) {
    // Also removes the .bad file of the previous round, so that each round finds only its own.
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the store reads it.
    std::ofstream(file) << text;
    // Declared before the store, whose report callback writes into it.
    std::vector<std::string> reports;
    PermissionStore store(stores_in(folder, &reports));
    EXPECT_EQ(store.get(kSite, kMicrophone), std::nullopt) << text;
    ASSERT_EQ(reports.size(), 1u) << text;
    EXPECT_NE(reports[0].find(".bad"), std::string::npos) << reports[0];
    // The damaged text is kept unchanged, character for character.
    EXPECT_EQ(shell::testing::read_text(fs::path(file.string() + ".bad")), text);
    // The next choice starts a sound file.
    EXPECT_EQ(store.set(kSite, kMicrophone, false), std::nullopt);
    EXPECT_EQ(read_json(file), Json::parse(R"({"https://didu.zarevo.com": {"microphone": "denied"}})"));
  }
}

// Three wrong forms: a boolean in place of a word, a word in place of the object of kinds, and a
// word in the wrong case. Only the exact words "allowed" and "denied" count as a choice.
TEST_F(PermissionStoreTest, ValuesOfAnotherFormAreNoChoice) {
  fs::create_directories(folder);
  std::ofstream(file) << R"({"https://didu.zarevo.com": {"microphone": true},
                            "https://elsewhere.example": "allowed",
                            "http://127.0.0.1:8443": {"microphone": "Allowed"}})";
  PermissionStore store(stores_in(folder));
  EXPECT_EQ(store.get(kSite, kMicrophone), std::nullopt);
  EXPECT_EQ(store.get(kForeign, kMicrophone), std::nullopt);
  EXPECT_EQ(store.get("http://127.0.0.1:8443", kMicrophone), std::nullopt);
  // A malformed entry is replaced, not merged into.
  EXPECT_EQ(store.set(kForeign, kMicrophone, true), std::nullopt);
  EXPECT_EQ(store.get(kForeign, kMicrophone), true);
}

// A child process saves without pause and is killed at varying moments; after each kill the file
// must parse and still hold the site's choice.
TEST_F(PermissionStoreTest, AWriterKilledDuringItsSavesLeavesTheOldOrTheNewFile) {
  {
    // Writes one choice first, so that there is a file to read even if a child is killed before
    // its first save is finished.
    PermissionStore store(stores_in(folder));
    ASSERT_EQ(store.set(kSite, kMicrophone, true), std::nullopt);
  }
  for (int round = 0; round < 5; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      PermissionStore store(stores_in(folder));
      // This loop never ends, so the child cannot go on into the rest of the test; only the signal
      // stops it. Flipping the value makes successive saves differ.
      for (bool allowed = false;; allowed = !allowed) {
        // Many origins, so that a save takes long enough to be cut short.
        for (int i = 0; i < 50; ++i) {
          (void)store.set("https://o" + std::to_string(i) + ".example", kMicrophone, allowed);
        }
        (void)store.set(kSite, kMicrophone, allowed);
      }
    }
    // The waits are 40, 55, 70, 85 and 100 ms, so the kills fall at different points of the work.
    std::this_thread::sleep_for(std::chrono::milliseconds(40 + 15 * round));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    // After this the child is gone, so nothing writes to the folder while it is being checked. The
    // status must say it was ended by the signal, which shows it was still running.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    // Whole, whatever the moment: one of the texts a save wrote.
    const Json contents = read_json(file);
    ASSERT_TRUE(contents.is_object());
    // at() throws when the key is missing, so a file that has lost the site's entry fails too.
    const auto site = contents.at(kSite).at("microphone").get<std::string>();
    EXPECT_TRUE(site == "allowed" || site == "denied") << site;

    // The next start reads it and clears what the killed save left.
    PermissionStore next(stores_in(folder));
    EXPECT_NE(next.get(kSite, kMicrophone), std::nullopt);
    // No file with a temporary name may remain once the new store has read the folder, or the
    // leftovers of killed saves would pile up.
    for (const auto& entry : fs::directory_iterator(folder)) {
      EXPECT_FALSE(shell::files::is_temporary_name(entry.path().filename().string())) << entry.path();
    }
  }
}

// --- The decision table ----------------------------------------------------------------

TEST(MediaPermissionDecision, OnlyTheSitesMicrophoneInMainIsEverAllowedOrAsked) {
  using K = PermissionKind;
  struct Case {
    const char* label;
    const char* origin;
    std::vector<K> kinds;
    // Three states: no value means nothing was chosen, true means allowed, false means denied.
    std::optional<bool> stored;
    Decision decision;
  };
  const Decision A = Decision::Allow, D = Decision::Deny, Q = Decision::Ask;
  const Case cases[] = {
      // The site in main: the stored choice, or the question.
      {"main", kSite, {K::Microphone}, std::nullopt, Q},
      {"main", kSite, {K::Microphone}, true, A},
      {"main", kSite, {K::Microphone}, false, D},
      {"main", "https://DIDU.zarevo.com:443", {K::Microphone}, std::nullopt, Q},
      // The device list follows the microphone choice and is never asked for.
      {"main", kSite, {K::DeviceInfo}, true, A},
      {"main", kSite, {K::DeviceInfo}, false, D},
      {"main", kSite, {K::DeviceInfo}, std::nullopt, D},
      // Any other kind, alone or with the microphone.
      {"main", kSite, {K::Camera}, true, D},
      {"main", kSite, {K::Microphone, K::Camera}, true, D},
      {"main", kSite, {K::Microphone, K::Camera}, std::nullopt, D},
      {"main", kSite, {K::Display}, std::nullopt, D},
      {"main", kSite, {K::Other}, true, D},
      {"main", kSite, {}, true, D},
      // Any other origin, even one a stored choice would allow.
      {"main", kForeign, {K::Microphone}, true, D},
      {"main", kForeign, {K::Microphone}, std::nullopt, D},
      {"main", "http://didu.zarevo.com", {K::Microphone}, true, D},
      {"main", "https://didu.zarevo.com:8443", {K::Microphone}, std::nullopt, D},
      {"main", "https://x.didu.zarevo.com", {K::Microphone}, std::nullopt, D},
      {"main", "", {K::Microphone}, true, D},
      {"main", "null", {K::Microphone}, std::nullopt, D},
      // Any other window, the site's own pages included.
      {"mini", kSite, {K::Microphone}, true, D},
      {"mini", kSite, {K::Microphone}, std::nullopt, D},
      {"popup", kSite, {K::Microphone}, std::nullopt, D},
      {"realtime-translator", kSite, {K::Microphone}, std::nullopt, D},
      {"realtime-translator", "didu://localhost", {K::Microphone}, true, D},
      {"Main", kSite, {K::Microphone}, std::nullopt, D},
  };
  for (const auto& c : cases) {
    // The stored choice is handed in whatever the origin or window is, so a row such as mini with
    // true shows that an allowed choice alone does not open the microphone. No store or dialog is
    // involved.
    EXPECT_EQ(decide({c.label, c.origin, c.kinds}, kSite, c.stored), c.decision)
        << c.label << " " << c.origin << " kinds " << c.kinds.size() << " stored "
        << (c.stored ? (*c.stored ? "allowed" : "denied") : "none");
  }
}

TEST(MediaPermissionDecision, QueriesTellTheSitesMicrophoneStateAndDenyTheRest) {
  using K = PermissionKind;
  using S = PermissionState;
  struct Case {
    const char* label;
    const char* origin;
    K kind;
    std::optional<bool> stored;
    S state;
  };
  const Case cases[] = {
      {"main", kSite, K::Microphone, std::nullopt, S::Prompt}, {"main", kSite, K::Microphone, true, S::Granted},
      {"main", kSite, K::Microphone, false, S::Denied},        {"main", kSite, K::Camera, true, S::Denied},
      {"main", kSite, K::Other, std::nullopt, S::Denied},      {"main", kForeign, K::Microphone, true, S::Denied},
      {"mini", kSite, K::Microphone, true, S::Denied},         {"mini", kSite, K::Microphone, std::nullopt, S::Denied},
  };
  // The same conditions as for requests, told without asking: an open choice reads as Prompt, an
  // allowed one as Granted, and everything outside the site's microphone in main as Denied.
  for (const auto& c : cases) {
    EXPECT_EQ(query_state({c.label, c.origin, {c.kind}}, kSite, c.stored), c.state) << c.label << " " << c.origin;
  }
}

// --- Requests on the recording platform ------------------------------------------------

class MediaPermissionsTest : public ::testing::Test {
protected:
  // The member initialisers have already run, so permissions exists when its command is put into
  // the table. The mini window is there to be refused, and to send a reset from a window other
  // than main.
  MediaPermissionsTest() {
    f.access.allowed["reset_microphone_permission"] = {{{true, ""}, {"*"}, {}, std::nullopt}};
    f.add("main", true);
    f.add("mini");
    fill_permissions(table, f.app, *permissions);
    f.app.set_command_handler(command_handler(table));
  }

  // Reads the answer at once: no value means the request is still waiting for the user. A test
  // that needs the later answer keeps the returned pointer, through which the result appears.
  std::optional<bool> request(const std::string& label = "main", const std::string& origin = kSite,
                              std::vector<PermissionKind> kinds = {PermissionKind::Microphone}) {
    return *f.platform.request_permission(label, origin, std::move(kinds));
  }
  std::optional<PermissionState> query(const std::string& label = "main", const std::string& origin = kSite) {
    return *f.platform.query_permission(label, origin, PermissionKind::Microphone);
  }
  // A command that gets no answer becomes an error reply, so the checks on ok fail instead of
  // reading an empty optional.
  shell::Reply reset(const std::string& from = "main") {
    const auto reply = f.platform.send(from, Json{{"cmd", "reset_microphone_permission"}}.dump());
    return reply.value_or(shell::Reply::error("<no answer>"));
  }
  // Counts the questions ever asked, from the log; open_choice_count tells only how many are open
  // now.
  std::size_t questions() const { return f.platform.log_lines("choice ").size(); }

  shell::testing::TempFolder temp;
  FakeApp f;
  PermissionStore store{stores_in(temp.path / "permissions")};
  // Called through a lambda when the texts are needed, so a test can replace it after the fixture
  // is built.
  std::function<Json()> i18n = [] { return Json::object(); };
  // Declared after the app, the store and i18n, which it uses, so it is destroyed before them. A
  // pointer, so that one test can destroy it early.
  std::unique_ptr<MediaPermissions> permissions =
      std::make_unique<MediaPermissions>(f.app, store, PermissionServices{kSite, [this] { return i18n(); }, {}});
  CommandTable table;
};

TEST_F(MediaPermissionsTest, AllowIsAskedOnceOverMainThenRemembered) {
  const auto first = f.platform.request_permission("main", kSite, {PermissionKind::Microphone});
  EXPECT_EQ(*first, std::nullopt);  // waits for the user
  ASSERT_EQ(f.platform.open_choice_count(), 1u);
  const auto& dialog = f.platform.message_dialogs().back();
  EXPECT_EQ(dialog.parent, "main");
  // The empty i18n object leads to the English texts, and the question names the host without the
  // scheme.
  EXPECT_EQ(dialog.text, "Allow didu.zarevo.com to use your microphone?");
  EXPECT_EQ(dialog.ok_label, "Allow");
  EXPECT_EQ(dialog.cancel_label, "Don't allow");
  // An open question has decided nothing, so the state remains Prompt.
  EXPECT_EQ(query(), PermissionState::Prompt);

  ASSERT_TRUE(f.platform.answer_choice(Choice::Ok));
  EXPECT_EQ(*first, true);
  EXPECT_EQ(store.get(kSite, kMicrophone), true);
  EXPECT_EQ(request(), true);
  // The device list has no question of its own; it is allowed here because the microphone now is.
  EXPECT_EQ(request("main", kSite, {PermissionKind::DeviceInfo}), true);
  EXPECT_EQ(query(), PermissionState::Granted);
  EXPECT_EQ(questions(), 1u);
}

TEST_F(MediaPermissionsTest, DontAllowIsRememberedAndClosingDeniesOnlyThisRequest) {
  EXPECT_EQ(f.platform.request_permission("main", kSite, {PermissionKind::Microphone})->has_value(), false);
  // Dismissing is not a choice: nothing is stored, and the next request asks again. Cancel,
  // further down, is the refusal that is stored.
  ASSERT_TRUE(f.platform.answer_choice(Choice::Dismissed));
  EXPECT_EQ(store.get(kSite, kMicrophone), std::nullopt);
  EXPECT_EQ(query(), PermissionState::Prompt);

  // Asked again, since nothing was chosen.
  const auto second = f.platform.request_permission("main", kSite, {PermissionKind::Microphone});
  EXPECT_EQ(questions(), 2u);
  ASSERT_TRUE(f.platform.answer_choice(Choice::Cancel));
  EXPECT_EQ(*second, false);
  EXPECT_EQ(store.get(kSite, kMicrophone), false);
  EXPECT_EQ(request(), false);
  EXPECT_EQ(query(), PermissionState::Denied);
  // Still two after the last request: the stored refusal answered it without a dialog.
  EXPECT_EQ(questions(), 2u);
}

// The second request arrives while the first still waits; it joins the open question and gets the
// same answer.
TEST_F(MediaPermissionsTest, RequestsWhileTheQuestionIsOpenShareItsAnswer) {
  const auto a = f.platform.request_permission("main", kSite, {PermissionKind::Microphone});
  const auto b = f.platform.request_permission("main", kSite, {PermissionKind::Microphone});
  EXPECT_EQ(f.platform.open_choice_count(), 1u);
  ASSERT_TRUE(f.platform.answer_choice(Choice::Ok));
  EXPECT_EQ(*a, true);
  EXPECT_EQ(*b, true);
  EXPECT_FALSE(f.platform.answer_choice(Choice::Ok));  // no second question
}

TEST_F(MediaPermissionsTest, OtherOriginsWindowsAndKindsAreRefusedWithoutAQuestion) {
  // With the microphone already allowed for the site, each refusal below must come from the
  // origin, the window or the kind, and not from a missing choice.
  ASSERT_EQ(store.set(kSite, kMicrophone, true), std::nullopt);
  EXPECT_EQ(request("main", kForeign), false);
  EXPECT_EQ(request("mini", kSite), false);
  EXPECT_EQ(request("main", kSite, {PermissionKind::Camera}), false);
  EXPECT_EQ(request("main", kSite, {PermissionKind::Microphone, PermissionKind::Camera}), false);
  EXPECT_EQ(query("mini"), PermissionState::Denied);
  EXPECT_EQ(query("main", kForeign), PermissionState::Denied);
  EXPECT_EQ(questions(), 0u);
  // A refused request leaves no entry behind, so the origin does not count as denied by the user.
  EXPECT_EQ(store.get(kForeign, kMicrophone), std::nullopt);
}

TEST_F(MediaPermissionsTest, ResetForgetsTheSitesMicrophoneOnlyAndTheNextRequestAsksAgain) {
  ASSERT_EQ(store.set(kSite, kMicrophone, false), std::nullopt);
  ASSERT_EQ(store.set(kSite, "camera", true), std::nullopt);
  ASSERT_EQ(store.set(kForeign, kMicrophone, true), std::nullopt);
  // From any window, twice.
  for (const char* from : {"mini", "main"}) {
    const auto reply = reset(from);
    EXPECT_TRUE(reply.ok) << from;
    EXPECT_EQ(reply.value, nullptr);
  }
  EXPECT_EQ(store.get(kSite, kMicrophone), std::nullopt);
  EXPECT_EQ(store.get(kSite, "camera"), true);
  EXPECT_EQ(store.get(kForeign, kMicrophone), true);
  EXPECT_EQ(f.platform.window("main")->visible, true);

  // No value means the request waits for the user; had the old refusal survived, it would have
  // been answered with false.
  EXPECT_EQ(f.platform.request_permission("main", kSite, {PermissionKind::Microphone})->has_value(), false);
  EXPECT_EQ(questions(), 1u);
}

TEST_F(MediaPermissionsTest, TheQuestionSpeaksTheUsersLanguageAndFallsBackToEnglish) {
  // Replaced after the permissions were built, which works because the texts are fetched anew for
  // the question.
  i18n = [] {
    return Json{{"desktop",
                 {{"DESKTOP_MIC_ASK", "{{host}}에서 마이크를 사용하도록 허용하시겠습니까?"},
                  {"DESKTOP_MIC_ALLOW", "허용"},
                  {"DESKTOP_MIC_DONT_ALLOW", ""}}}};
  };
  (void)f.platform.request_permission("main", kSite, {PermissionKind::Microphone});
  const auto& dialog = f.platform.message_dialogs().back();
  // The host takes the place of the {{host}} mark, wherever the translation puts it.
  EXPECT_EQ(dialog.text, "didu.zarevo.com에서 마이크를 사용하도록 허용하시겠습니까?");
  EXPECT_EQ(dialog.ok_label, "허용");
  // The fallback works text by text: this label is English while the other two stay Korean.
  EXPECT_EQ(dialog.cancel_label, "Don't allow");
}

TEST_F(MediaPermissionsTest, RequestsStillWaitingAreRefusedWhenThePermissionsGo) {
  const auto waiting = f.platform.request_permission("main", kSite, {PermissionKind::Microphone});
  // Destroying the object answers whatever still waits with false, so no request is left hanging.
  permissions.reset();
  EXPECT_EQ(*waiting, false);
  // The question answered afterwards stores nothing; a new request is refused by the shell.
  EXPECT_TRUE(f.platform.answer_choice(Choice::Ok));
  // The dialog outlives the permissions, and a late answer must reach neither the destroyed object
  // nor the store.
  EXPECT_EQ(store.get(kSite, kMicrophone), std::nullopt);
  EXPECT_EQ(request(), false);
}

// Copies of an answer share one state: once copy(true) has answered, answer(false) is ignored and
// answer itself counts as answered.
TEST(OnceAnswerTest, AnsweredOnceAndADroppedAnswerRefuses) {
  std::vector<bool> heard;
  {
    shell::PermissionAnswer answer([&](bool allow) { heard.push_back(allow); }, false);
    auto copy = answer;  // NOLINT(performance-unnecessary-copy-initialization): a copy is what is tested
    copy(true);
    answer(false);
    EXPECT_TRUE(answer.answered());
  }
  {
    // Leaves its block without being called, which delivers a refusal in its place.
    shell::PermissionAnswer dropped([&](bool allow) { heard.push_back(allow); }, false);
  }
  // One entry per answer: true from the copy and false from the dropped one. A third entry would
  // mean that a request was answered twice.
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace zarevo
