// The copy shortcut on the recording platform: the store switch, the clipboard read, the
// main and mini branches, the click log, and the two commands of the hosted site.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/process_state.h"
#include "app/store.h"
#include "app_fixture.h"
#include "commands/commands.h"
#include "shell/testing/temp_folder.h"
#include "shortcut/shortcut.h"

namespace zarevo {
namespace {

using shell::Json;
using testing::CapturedReports;
using testing::FakeApp;

// An arbitrary but recognisable key time: it must come out unchanged in the platform's "present"
// lines, which shows that the time of the key press travels with the window's activation.
constexpr std::uint32_t kTime = 424242;

class ShortcutTest : public ::testing::Test {
protected:
  // The access entries and the command handler have to be in place before the call at the end,
  // which goes through both. That call is needed because process_state() outlives a test while the
  // application does not.
  ShortcutTest() {
    f.access.allowed["plugin:event|listen"] = {{{true, ""}, {"*"}, {}, std::nullopt}};
    for (const char* name : {"mini_mode_off", "text_translation_ready"}) {
      f.access.allowed[name] = {{{true, ""}, {"*"}, {}, std::nullopt}};
    }
    fill_shortcut_commands(table, f.app);
    f.app.set_command_handler(command_handler(table));
    f.add("welcome", true);
    // Nothing pending from an earlier test.
    call("text_translation_ready", Json::object(), "welcome");
  }

  void store(const std::string& json) {
    std::filesystem::create_directories(temp.path);
    std::ofstream(temp.path / kStoreName) << json;
  }
  // Registers the listeners through the same command a page would use, so events reach the window
  // by the normal road. The ASSERT leaves only this helper, not the test that called it.
  void add_site_window(const std::string& label, bool visible) {
    f.add(label, visible);
    for (const char* event : {"onNavigateUrl", "onTextTranslationRequest", "onTranslationReady", "onLogClick"}) {
      ASSERT_TRUE(call("plugin:event|listen", {{"event", event}, {"handler", 1}}, label).ok);
    }
  }
  // A command that gets no answer fails here and is turned into an error reply, so callers can
  // read ok and value without a check of their own.
  shell::Reply call(const std::string& command, Json args, const std::string& from) {
    const auto reply = f.platform.send(from, Json{{"cmd", command}, {"payload", std::move(args)}}.dump());
    EXPECT_TRUE(reply) << command;
    return reply.value_or(shell::Reply::error("<no answer>"));
  }
  // "event payload" for every event the window's page received.
  std::vector<std::string> received(const std::string& label) {
    // The list grows for as long as the window exists, and clear_log() does not empty it. Tests
    // therefore count from an earlier size or destroy the window. Payloads are dumped as JSON, so
    // a text payload keeps its quotes.
    std::vector<std::string> out;
    for (const auto& d : f.platform.dispatched(label)) {
      const Json message = Json::parse(d);
      out.push_back(message["event"].get<std::string>() + " " + message["payload"].dump());
    }
    return out;
  }
  // Calls on_shortcut() directly, without any keys, and then drains the platform so that whatever
  // was posted has run before the test looks.
  void fire() {
    on_shortcut(f.app, stores, kTime);
    f.platform.drain();
  }

  // The order of the members matters: stores is built from temp.path, so temp has to be declared
  // first.
  shell::testing::TempFolder temp;
  shell::store::Stores stores{temp.path, [](const std::string&) {}};
  FakeApp f;
  CommandTable table;
};

// Compared as text with what received() gives, so the order of the keys inside the payload counts
// too.
const std::string kClick = R"(onLogClick {"area":"sho.text","zqj":"desktop"})";

// A minimised main takes the same branch as a visible one and is restored on the way. A clipboard
// with a single space is text, not empty, and goes out as %20. Non-ASCII text is encoded byte by
// byte from its UTF-8 form, so each Korean syllable gives three escapes.
TEST_F(ShortcutTest, MainOnScreenNavigatesShowsAndGetsTheEncodedText) {
  struct Case {
    const char* name;
    bool minimized;
    const char* clipboard;
    const char* encoded;
  };
  const Case cases[] = {
      {"visible", false, " ", "%20"},
      {"minimised", true, "a&b", "a%26b"},
      {"visible, non-ASCII", false, "한 글", "%ED%95%9C%20%EA%B8%80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    add_site_window("main", true);
    f.platform.window("main")->minimized = c.minimized;
    f.platform.set_clipboard_text(c.clipboard);
    f.platform.clear_log();

    fire();

    const std::string quoted = Json(c.encoded).dump();
    // The address ends in an empty text parameter and the text follows in an event of its own. The
    // order is fixed: navigation, then the text, then the click log.
    EXPECT_EQ(received("main"), (std::vector<std::string>{"onNavigateUrl \"/?sl=auto&tl=auto&text=\"",
                                                          "onTextTranslationRequest " + quoted, kClick}));
    EXPECT_FALSE(f.platform.window("main")->minimized);
    EXPECT_TRUE(f.platform.window("main")->focused);
    EXPECT_EQ(f.platform.log_lines("present"), std::vector<std::string>{"present main 424242"});
    // The text stays pending even though it was already sent, so that a page which was still
    // loading can ask for it with text_translation_ready.
    EXPECT_EQ(process_state().shortcut_text.get(), c.encoded);
    // The next case adds main again and so starts with an empty list of received events.
    f.platform.destroy_window("main");
  }
}

// Two fires with main hidden, the first without mini and the second with it. Either way main stays
// hidden and gets only the click log.
TEST_F(ShortcutTest, MainHiddenSendsTheTextToMiniOrOnlyTheClickLog) {
  add_site_window("main", false);
  f.platform.set_clipboard_text("hello");

  fire();  // nobody signed in: no mini
  EXPECT_EQ(received("main"), std::vector<std::string>{kClick});
  EXPECT_FALSE(f.platform.window("main")->visible);

  // Mini starts hidden, so its being visible after the fire is the work of the shortcut.
  add_site_window("mini", false);
  f.platform.clear_log();
  fire();
  EXPECT_EQ(received("mini"), std::vector<std::string>{"onTranslationReady \"hello\""});
  // One click log from each of the two fires, since received() still holds the first.
  EXPECT_EQ(received("main"), (std::vector<std::string>{kClick, kClick}));
  EXPECT_TRUE(f.platform.window("mini")->visible);
  EXPECT_EQ(f.platform.log_lines("center"), std::vector<std::string>{"center mini"});
  EXPECT_EQ(f.platform.log_lines("present"), std::vector<std::string>{"present mini 424242"});
  EXPECT_FALSE(f.platform.window("main")->visible);
  // The mini branch leaves nothing pending: text kept here would be handed to main the next time
  // its page reports ready.
  EXPECT_EQ(process_state().shortcut_text.get(), "");
}

// Mini exists and the clipboard has text, so the missing main alone stops the fire. Main is
// required even where the text would have gone to mini.
TEST_F(ShortcutTest, WithoutMainTheFireIsReportedAndNothingShows) {
  add_site_window("mini", false);
  f.platform.set_clipboard_text("hello");
  CapturedReports reports;
  fire();
  EXPECT_EQ(reports.messages(), std::vector<std::string>{"[handle_key_press] main webview window not found"});
  EXPECT_TRUE(received("mini").empty());
  EXPECT_FALSE(f.platform.window("mini")->visible);
}

// The switch is looked at before the clipboard: with "disabled" the clipboard is not read at all.
// Only that exact spelling turns the shortcut off, so "Disabled", a missing entry and a file that
// is not JSON all leave it on. A clipboard without text, or with an empty one, is read and then
// dropped.
TEST_F(ShortcutTest, TheStoreSwitchAndAnEmptyClipboardStopItSilently) {
  struct Case {
    const char* stored;
    std::optional<std::string> clipboard;
    bool reads_clipboard;
    bool fires;
  };
  const Case cases[] = {
      {R"({"globalShortCut": "disabled"})", "hello", false, false},
      {R"({"globalShortCut": "Disabled"})", "hello", true, true},
      {R"({"globalShortCut": "enabled"})", "hello", true, true},
      {"not json", "hello", true, true},
      {"{}", std::nullopt, true, false},
      {"{}", "", true, false},
  };
  add_site_window("main", true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    store(c.stored);
    // A new Stores for each case, so that nothing loaded for an earlier case can answer for the
    // file just written.
    shell::store::Stores fresh(temp.path, [](const std::string&) {});
    f.platform.set_clipboard_text(c.clipboard);
    f.platform.clear_log();
    // Main lives through all the cases, so each one is judged by how many events it adds: three
    // for a fire (navigation, text and click log) or none.
    const auto before = received("main").size();
    CapturedReports reports;
    on_shortcut(f.app, fresh, kTime);
    f.platform.drain();
    EXPECT_EQ(f.platform.log_lines("read_clipboard_text").size(), c.reads_clipboard ? 1u : 0u);
    EXPECT_EQ(received("main").size() - before, c.fires ? 3u : 0u);
    EXPECT_TRUE(reports.all().empty());
  }
}

// The pending text has one slot. The fire puts "a%20b" there, the first ready call sends and
// clears it, and the second finds nothing. mini_mode_off then overwrites the slot with its own
// text, and an empty text clears it.
TEST_F(ShortcutTest, TheSitesCommandsHandOverAndTakeThePendingText) {
  add_site_window("main", true);
  add_site_window("mini", true);
  f.platform.set_clipboard_text("a b");
  fire();
  const auto before = received("main").size();

  ASSERT_TRUE(call("text_translation_ready", Json::object(), "main").ok);
  ASSERT_TRUE(call("text_translation_ready", Json::object(), "main").ok);
  auto got = received("main");
  // Two ready calls, but a single event after the mark: taking the text also removes it.
  EXPECT_EQ(std::vector<std::string>(got.begin() + before, got.end()),
            std::vector<std::string>{"onTextTranslationRequest \"a%20b\""});

  // Mini hands its text over unencoded; an empty text only navigates.
  const auto reply = call("mini_mode_off", {{"url", "/?text=x"}, {"text", "x y"}}, "mini");
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.value, nullptr);
  EXPECT_FALSE(f.platform.window("mini")->visible);
  EXPECT_EQ(process_state().shortcut_text.get(), "x y");
  ASSERT_TRUE(call("mini_mode_off", {{"url", "/docs"}, {"text", ""}}, "mini").ok);
  EXPECT_EQ(process_state().shortcut_text.get(), "");
  got = received("main");
  // The extra 1 skips the text request checked above. The first hand-over gives three events, the
  // second only two, because its text is empty.
  EXPECT_EQ(
      std::vector<std::string>(got.begin() + before + 1, got.end()),
      (std::vector<std::string>{R"(onLogClick {"area":"sho.textedit","zqj":"desktop"})", "onNavigateUrl \"/?text=x\"",
                                "onTextTranslationRequest \"x y\"",
                                R"(onLogClick {"area":"sho.textedit","zqj":"desktop"})", "onNavigateUrl \"/docs\""}));
  EXPECT_TRUE(f.platform.window("main")->visible);
}

TEST_F(ShortcutTest, TheWatcherFiresOnTheEventLoopWithTheKeysTime) {
  add_site_window("main", true);
  f.platform.set_clipboard_text("hi");
  KeyWatch watch(f.app, std::make_shared<shell::store::Stores>(temp.path, [](const std::string&) {}));
  watch.start();
  // The order of the names sets the indices the platform reports: 0 is Control_L and 1 is c.
  EXPECT_EQ(f.platform.log_lines("watch_global_keys"), std::vector<std::string>{"watch_global_keys Control_L c"});

  // The C presses are 190 ms apart, so the last event fires, and its time, 300, is the one
  // "present" must show.
  const shell::GlobalKey keys[] = {{0, false, 100}, {1, false, 110}, {1, true, 120}, {1, false, 300}};
  for (const auto& key : keys) ASSERT_TRUE(f.platform.press_global_key(key));
  EXPECT_TRUE(received("main").empty());  // nothing happens on the watcher's thread
  f.platform.drain();
  EXPECT_EQ(received("main").size(), 3u);
  EXPECT_EQ(f.platform.log_lines("present"), std::vector<std::string>{"present main 300"});

  // Right Control, as any unwatched key, is -1.
  const shell::GlobalKey right[] = {{-1, false, 1000}, {1, false, 1010}, {1, true, 1020}, {1, false, 1030}};
  for (const auto& key : right) ASSERT_TRUE(f.platform.press_global_key(key));
  f.platform.drain();
  EXPECT_EQ(received("main").size(), 3u);

  // A fire the loop has not run when the watch stops does nothing; later keys find nobody.
  for (const auto& key : keys) ASSERT_TRUE(f.platform.press_global_key(key));
  // The fire is already posted at this point, so stop() has to disarm queued work as well as end
  // the watch. The count of 3 after the drain shows that it did.
  watch.stop();
  EXPECT_EQ(f.platform.log_lines("unwatch_global_keys").size(), 1u);
  // The platform answers false when nobody is watching, which is how the tests see that the watch
  // has really ended.
  EXPECT_FALSE(f.platform.press_global_key(keys[0]));
  f.platform.drain();
  EXPECT_EQ(received("main").size(), 3u);
}

// A failed start is reported and leaves no watch behind. stop() may still be called and must not
// unwatch what was never watched.
TEST(ShortcutWatcher, AWatcherThatCannotStartIsReported) {
  FakeApp f;
  testing::CapturedReports reports;
  shell::testing::TempFolder temp;
  f.platform.fail_watch_global_keys("no RECORD");
  KeyWatch watch(f.app, std::make_shared<shell::store::Stores>(temp.path));
  watch.start();
  EXPECT_EQ(reports.messages(), std::vector<std::string>{"[listen global event] keyboard (no RECORD)"});
  EXPECT_FALSE(f.platform.press_global_key({0, false, 1}));
  watch.stop();
  EXPECT_TRUE(f.platform.log_lines("unwatch_global_keys").empty());
}

// The program ends while the user keeps pressing Ctrl+C+C: main's frame stops the watch, then
// the application goes, and the loop may still run what was posted before the stop. Keys keep
// arriving on the watcher's thread all along.
TEST(ShortcutWatcher, KeysArrivingWhileTheProgramEndsAreHarmless) {
  shell::testing::TempFolder temp;
  // The platform is a plain local and the application a pointer, so that the application can go
  // first while the platform still takes keys and holds posted work.
  shell::FakePlatform platform;
  shell::AccessTable access;
  CapturedReports reports;  // the fires' emits to a page without listeners
  auto app = std::make_unique<shell::App>(testing::fake_config(), platform, access);
  shell::WindowConfig main_config;
  main_config.label = "main";
  ASSERT_TRUE(app->create_window(main_config));
  platform.window("main")->visible = true;
  platform.set_clipboard_text("hi");
  auto watch = std::make_unique<KeyWatch>(*app, std::make_shared<shell::store::Stores>(temp.path));
  watch->start();

  // These are shared between the watcher's thread and the test's own, hence atomic.
  std::atomic<bool> pressing = true;
  std::atomic<bool> stopped = false;
  std::atomic<int> sequences = 0;
  std::atomic<int> heard_after_stop = 0;
  std::thread watcher([&] {
    for (std::uint32_t t = 1000; pressing; t += 1000) {
      const shell::GlobalKey keys[] = {{0, false, t}, {1, false, t + 10}, {1, true, t + 20}, {1, false, t + 30}};
      for (const auto& key : keys) {
        // Read before the key is pressed. Read afterwards, a key heard just before the stop could
        // be counted as heard after it.
        const bool after_stop = stopped;
        if (platform.press_global_key(key) && after_stop) ++heard_after_stop;
      }
      ++sequences;
      // Paced, so that the loop below keeps up with the fires.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  // The loop runs here, on the test's thread, until three fires have shown main. EXPECT and not
  // ASSERT: leaving the test with the watcher's thread still joinable would end the whole process.
  EXPECT_TRUE(platform.run_until([&] { return platform.log_lines("present").size() >= 3; }, std::chrono::seconds(30)))
      << "the shortcut did not fire";

  watch.reset();
  // Set only once the watch is fully gone, so a key pressed after this must find no listener.
  stopped = true;
  app.reset();
  // Waits until fifty more sequences have been counted, so that keys certainly arrive after both
  // the watch and the application are gone.
  const int at_stop = sequences;
  while (sequences < at_stop + 50) std::this_thread::yield();
  platform.drain();  // what the watcher posted before the stop
  pressing = false;
  // The thread uses the locals by reference, so it must have ended before they go out of scope and
  // before its count is judged.
  watcher.join();
  EXPECT_EQ(heard_after_stop, 0);
  EXPECT_EQ(platform.log_lines("unwatch_global_keys").size(), 1u);
}

}  // namespace
}  // namespace zarevo
