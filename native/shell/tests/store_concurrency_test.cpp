// The settings store under load: several threads setting and saving while others read, and
// a saving process killed at random moments. The file must only ever hold a whole version.

#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shell/plugins/store.h"
#include "shell/testing/temp_folder.h"

namespace shell::store {
namespace {

namespace fs = std::filesystem;

constexpr const char* kName = "settings.bin";

TEST(StoreConcurrencyTest, SetsAndSavesFromManyThreadsNeverLeaveATornFile) {
  shell::testing::TempFolder temp;
  Stores stores(temp.path);
  const auto store = stores.open(kName).store;
  ASSERT_TRUE(store);

  constexpr int kWriters = 4;
  constexpr int kRounds = 40;
  std::atomic<int> writers_left = kWriters;
  std::atomic<int> torn = 0;
  std::atomic<int> went_back = 0;
  std::atomic<int> files_read = 0;
  std::string first_torn;
  std::mutex first_torn_mutex;

  std::vector<std::thread> threads;
  threads.reserve(kWriters);
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      const std::string key = "writer" + std::to_string(w);
      for (int i = 0; i < kRounds; ++i) {
        store->set(key, i);
        // Large enough that a write takes more than one system call.
        store->set(key + "-pad", std::string(std::size_t{16} * 1024, static_cast<char>('a' + i % 26)));
        if (const auto error = store->save()) ADD_FAILURE() << *error;
      }
      --writers_left;
    });
  }
  for (int r = 0; r < 2; ++r) {
    threads.emplace_back([&] {
      // Saves write what the store held when their turn came, so no writer's value in the
      // file ever goes back, even for a moment.
      std::map<std::string, int> last;
      while (writers_left > 0) {
        const auto text = shell::testing::read_file(temp.path / kName);
        if (!text) continue;  // not saved yet
        ++files_read;
        const Json parsed = Json::parse(*text, nullptr, false);
        if (!parsed.is_object()) {
          ++torn;
          const std::lock_guard lock(first_torn_mutex);
          if (first_torn.empty()) first_torn = text->substr(0, 200);
          continue;
        }
        for (int w = 0; w < kWriters; ++w) {
          const std::string key = "writer" + std::to_string(w);
          if (!parsed.contains(key)) continue;
          const int value = parsed[key].get<int>();
          if (last.contains(key) && value < last[key]) ++went_back;
          last[key] = value;
        }
        static_cast<void>(store->get("writer0"));  // native reads meanwhile
      }
    });
  }
  for (auto& t : threads) t.join();

  EXPECT_EQ(torn, 0) << "for example: " << first_torn;
  EXPECT_EQ(went_back, 0);
  EXPECT_GT(files_read, 0);
  // Every set was followed by a save of its own thread, so the last save wrote them all.
  const auto text = shell::testing::read_file(temp.path / kName);
  ASSERT_TRUE(text);
  EXPECT_EQ(Json::parse(*text), store->contents());
  for (int w = 0; w < kWriters; ++w) EXPECT_EQ(store->get("writer" + std::to_string(w)), Json(kRounds - 1));
}

// The version a killed child saves for `n`: a counter and a filler that changes with it, so
// that parts of two versions never pass for one.
Json version(int n) {
  return {{"n", n}, {"pad", std::string(std::size_t{64} * 1024, static_cast<char>('a' + n % 26))}};
}

void set_version(Store& store, int n) {
  const Json members = version(n);
  for (const auto& [key, value] : members.items()) store.set(key, value);
}

// The child: saves versions first, first + 1, ... and tells the parent after the first save.
[[noreturn]] void save_until_killed(const fs::path& folder, int first, int ready) {
  Stores stores(folder, [](const std::string&) {});
  const auto store = stores.open(kName).store;
  for (int n = first; n < first + 1'000'000; ++n) {
    set_version(*store, n);
    if (store->save()) _exit(2);
    if (n == first && write(ready, "x", 1) != 1) _exit(3);
  }
  _exit(0);
}

TEST(StoreFaultTest, AProcessKilledWhileSavingLeavesTheOldOrTheNewVersionAndNothingElse) {
  shell::testing::TempFolder temp;
  {
    Stores stores(temp.path);
    const auto store = stores.open(kName).store;
    set_version(*store, 0);
    ASSERT_FALSE(store->save());
  }
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<useconds_t> delay(0, 5000);

  int seen = 0;
  for (int round = 0; round < 200; ++round) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      save_until_killed(temp.path, seen + 1, ready[1]);
    }
    close(ready[1]);
    char byte = 0;
    const bool started = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    usleep(delay(random));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(started) << "the child ended before its first save, status " << status;
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;

    const auto text = shell::testing::read_file(temp.path / kName);
    ASSERT_TRUE(text) << "round " << round << ": the file is gone";
    const Json parsed = Json::parse(*text, nullptr, false);
    ASSERT_TRUE(parsed.is_object() && parsed.contains("n") && parsed["n"].is_number_integer())
        << "round " << round << ": " << text->substr(0, 200);
    const int n = parsed["n"].get<int>();
    ASSERT_EQ(*text, version(n).dump(2)) << "round " << round << ": not one whole version";
    // The child saved at least once before it was killed, and never goes back.
    ASSERT_GT(n, seen) << "round " << round;
    seen = n;
  }

  // What the killed saves left beside the store goes at the next start.
  Stores next(temp.path, [](const std::string&) {});
  ASSERT_TRUE(next.open(kName));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(temp.path)) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{kName});
}

}  // namespace
}  // namespace shell::store
