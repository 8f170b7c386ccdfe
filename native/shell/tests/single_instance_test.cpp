// One copy per user: the framing of a handover and its bounds, the private folder, and the
// lock and socket between two guards (as two starts of the program would hold them).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/single_instance.h"

namespace shell::single_instance {
namespace {

namespace fs = std::filesystem;

}  // namespace

// GoogleTest finds this by argument-dependent lookup, so it has to stand in Handover's own
// namespace and not in the unnamed one.
void PrintTo(const Handover& h, std::ostream* os) {
  *os << "{args:";
  // Cut to 40 bytes because some cases carry arguments of kMaxBody bytes, which would flood a
  // failure message.
  for (const auto& a : h.args) *os << " \"" << (a.size() > 40 ? a.substr(0, 40) + "…" : a) << "\"";
  *os << ", cwd: \"" << h.cwd << "\"}";
}

namespace {

// Four bytes, highest first: 258 becomes 0, 0, 1, 2. Written out by hand so that the tests can
// announce lengths that encode() refuses to produce.
std::string header(std::size_t n) {
  return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
}

TEST(HandoverFrame, RoundTripsAndKeepsItsBounds) {
  // Covers an empty argument, an empty folder, spaces, quotes, a backslash and text outside ASCII.
  const Handover cases[] = {
      {{"/usr/bin/sample-app"}, "/home/u"},
      {{"/usr/bin/sample-app", "sample-app://app/voice?q=a b", "--flag", ""}, ""},
      {{"p", "\xea\xb0\x80 \"quoted\" \\"}, "/tmp/\xea\xb0\x80"},
  };
  for (const auto& handover : cases) {
    const auto frame = encode(handover);
    ASSERT_TRUE(frame);
    const auto length = body_length(frame->substr(0, kHeaderBytes));
    ASSERT_TRUE(length);
    // The announced length counts the body alone, without the header's own bytes.
    EXPECT_EQ(*length, frame->size() - kHeaderBytes);
    EXPECT_EQ(decode_body(frame->substr(kHeaderBytes)), handover);
  }
  // The bound is inclusive: kMaxBody itself passes and one more is refused.
  EXPECT_EQ(body_length(header(kMaxBody)), kMaxBody);
  EXPECT_FALSE(body_length(header(kMaxBody + 1)));
  EXPECT_FALSE(body_length(header(0xffffffffu)));
  EXPECT_FALSE(body_length("\0\0\1"));
  // The argument alone uses up the whole bound, so the text around it takes the body over.
  EXPECT_FALSE(encode({{std::string(kMaxBody, 'a')}, ""}));
  EXPECT_FALSE(encode({{"\xff\xfe"}, ""}));  // not UTF-8
}

TEST(HandoverFrame, WhatCannotTravelIsLeftOutAndTheRestStillDoes) {
  // A lone 0xe9 followed by a dot is not valid UTF-8, so this name cannot be put in a frame.
  const std::string latin1 = "caf\xe9.txt";
  const std::string huge(kMaxBody, 'a');
  // An argument that is too big is treated differently from one that is not UTF-8: the invalid one
  // is skipped and later ones still go, while the big one also ends the list, so the link after it
  // is left out. An invalid folder becomes empty.
  const struct {
    Handover in, out;
  } cases[] = {
      {{{"p", "sample-app://app/a"}, "/home/u"}, {{"p", "sample-app://app/a"}, "/home/u"}},
      {{{"p", latin1, "sample-app://app/a"}, "/tmp"}, {{"p", "sample-app://app/a"}, "/tmp"}},
      {{{"p", "x"}, "/home/" + latin1}, {{"p", "x"}, ""}},
      {{{"p", huge, "sample-app://app/a"}, "/"}, {{"p"}, "/"}},
      {{{huge}, "/"}, {{}, "/"}},
  };
  for (const auto& c : cases) {
    const Handover sent = sendable(c.in);
    EXPECT_EQ(sent, c.out);
    // What sendable() leaves must be accepted by encode(), even when no argument remains.
    EXPECT_TRUE(encode(sent));
  }
}

// A body needs exactly the two keys, an array of strings and a string. Wrong types, a missing key
// and an extra key are refused, as is the last body, which breaks off inside a string.
TEST(HandoverFrame, AnythingButArgumentsAndAFolderIsRefused) {
  for (const char* body :
       {"", "[]", "{}", R"({"args":[],"cwd":1})", R"({"args":"p","cwd":""})", R"({"args":["p",1],"cwd":""})",
        R"({"args":[],"cwd":"","more":1})", R"({"args":[],"cwd":")"}) {
    EXPECT_FALSE(decode_body(body)) << body;
  }
}

// A new folder for each test. The aliases below give the same fixture two suite names.
class TempDir : public ::testing::Test {
protected:
  TempDir() {
    char pattern[] = "/tmp/single-instance-test-XXXXXX";
    // mkdtemp fills in the pattern in place and returns a pointer to it; the path takes its own
    // copy before the array goes away.
    root = mkdtemp(pattern);
  }
  // Runs after the test body's locals are destroyed, so guards held there are gone before their
  // folder is.
  ~TempDir() override { fs::remove_all(root); }
  fs::path root;
};

using PrivateFolder = TempDir;

TEST_F(PrivateFolder, IsMadeForTheUserOnlyAndRefusedWhenOthersCanReachIt) {
  const uid_t me = getuid();
  const auto runtime = root / "runtime";
  fs::create_directory(runtime);
  // Set explicitly because the mode of a newly created folder depends on the umask.
  chmod(runtime.c_str(), 0700);
  const Folder in_runtime = private_folder(runtime.c_str(), "com.example", me, root.string());
  EXPECT_EQ(in_runtime.path, (runtime / "com.example").string());
  EXPECT_FALSE(in_runtime.error) << *in_runtime.error;
  struct stat st {};
  ASSERT_EQ(stat(in_runtime.path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  EXPECT_FALSE(in_runtime.note);

  // Without a usable runtime folder the fallback carries the user's id, and a note says why.
  const auto open_runtime = root / "open-runtime";
  fs::create_directory(open_runtime);
  chmod(open_runtime.c_str(), 0777);
  const auto loose_runtime = root / "loose-runtime";
  fs::create_directory(loose_runtime);
  chmod(loose_runtime.c_str(), 0755);
  const struct {
    std::string runtime_dir;
    // Tells an unset variable, passed as null, from one set to nothing; both must read as "not
    // set".
    bool set;
    // me + 1 makes the test's own folder look like another user's, without the rights needed to
    // change an owner.
    uid_t uid;
    const char* why;
  } unusable[] = {
      {"", false, me, "not set"},
      {"", true, me, "not set"},
      {"relative/run", true, me, "not an absolute path"},
      {(root / "absent").string(), true, me, "No such file"},
      {open_runtime.string(), true, me, "mode 0777"},
      {loose_runtime.string(), true, me, "mode 0755"},
      {runtime.string(), true, me + 1, "belongs to another user"},
  };
  for (const auto& c : unusable) {
    SCOPED_TRACE(c.runtime_dir);
    const Folder fallback =
        private_folder(c.set ? c.runtime_dir.c_str() : nullptr, "com.example", c.uid, root.string());
    // For user 1000 this is com.example-1000 under the fallback root.
    EXPECT_EQ(fallback.path, (root / ("com.example-" + std::to_string(c.uid))).string());
    ASSERT_TRUE(fallback.note);
    EXPECT_NE(fallback.note->find(c.why), std::string::npos) << *fallback.note;
    EXPECT_NE(fallback.note->find(fallback.path), std::string::npos) << *fallback.note;
    // Under the id me + 1 the fallback folder would still belong to the user running the test, so
    // it is not expected to be free of errors.
    if (c.uid == me) {
      EXPECT_FALSE(fallback.error) << *fallback.error;
    }
  }
  // A folder that others can write to is passed over without anything being made in it.
  EXPECT_FALSE(fs::exists(open_runtime / "com.example"));

  // Named as the fallback would be, name, dash and user id, so that private_folder() meets these
  // entries already in place.
  const auto open = root / ("open-" + std::to_string(me));
  fs::create_directory(open);
  chmod(open.c_str(), 0755);
  const auto file = root / ("file-" + std::to_string(me));
  std::fclose(std::fopen(file.c_str(), "w"));
  const auto link = root / ("link-" + std::to_string(me));
  // The target is a good private folder, so only the link itself can be the reason for refusal.
  fs::create_directory_symlink(runtime, link);
  const auto foreign = root / ("foreign-" + std::to_string(me));
  fs::create_directory(foreign);
  chmod(foreign.c_str(), 0700);
  for (const char* name : {"open", "file", "link"}) {
    const Folder refused = private_folder(nullptr, name, me, root.string());
    EXPECT_TRUE(refused.error) << name;
  }
  // Another user's folder under the name we would use.
  const Folder theirs = private_folder(nullptr, "foreign", me + 1, root.string());
  EXPECT_TRUE(theirs.error);
  // Asks about the existing folder directly: its mode is 0700, which leaves its owner as the only
  // reason to refuse it.
  EXPECT_TRUE(check_private_folder(foreign.string(), me + 1).has_value());
}

// Collects what a guard is handed.
struct Received {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Handover> all;

  // Takes the lock because the guard may call this while the test thread is waiting. It captures
  // this object by pointer, so the object must not move.
  Guard::Handler handler() {
    return [this](Handover h) {
      const std::lock_guard lock(mutex);
      all.push_back(std::move(h));
      changed.notify_all();
    };
  }
  // Waits for at least n handovers, up to ten seconds. The condition is checked before sleeping,
  // so one that came earlier is not missed, and surplus ones show up when the tests compare the
  // whole list.
  bool wait_for(std::size_t n) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return all.size() >= n; });
  }
};

using Guards = TempDir;

TEST_F(Guards, ALaterStartHandsOverToTheFirstAndNothingIsLostBeforeItServes) {
  const auto first = Guard::acquire(root.string(), {{"p"}, "/"});
  ASSERT_EQ(first->role(), Guard::Role::First) << first->error();

  const Handover early{{"p", "sample-app://app/a"}, "/home/u"};
  const Handover late{{"p", "sample-app://app/b"}, "/srv"};
  // Handed over although nobody serves yet: the guard must give the receipt and keep the handover
  // until serve() supplies a handler.
  EXPECT_EQ(Guard::acquire(root.string(), early)->role(), Guard::Role::Handed);
  Received received;
  first->serve(received.handler());
  EXPECT_EQ(Guard::acquire(root.string(), late)->role(), Guard::Role::Handed);
  ASSERT_TRUE(received.wait_for(2));
  // What was kept from before serve() comes first, in order of arrival.
  EXPECT_EQ(received.all, (std::vector<Handover>{early, late}));
}

TEST_F(Guards, ASocketLeftBehindIsReplacedAndAReleasedLockIsFree) {
  {
    // What a killed copy leaves: a socket file nobody listens on, and no lock.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = (root / "socket").string();
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Closing does not remove the file that bind() made, so a later connect finds a path with no
    // listener.
    close(fd);
  }
  auto first = Guard::acquire(root.string(), {{"p"}, "/"});
  ASSERT_EQ(first->role(), Guard::Role::First) << first->error();
  Received received;
  first->serve(received.handler());
  EXPECT_EQ(Guard::acquire(root.string(), {{"p", "x"}, "/"})->role(), Guard::Role::Handed);
  EXPECT_TRUE(received.wait_for(1));

  // The guard object stays alive, so the new start below can only succeed if release() itself
  // gives up the lock.
  first->release();
  EXPECT_FALSE(fs::exists(root / "socket"));
  EXPECT_EQ(Guard::acquire(root.string(), {{"p"}, "/"})->role(), Guard::Role::First);
}

TEST_F(Guards, APeerThatSendsTooMuchOrNothingDoesNotStopTheNextHandover) {
  const auto first = Guard::acquire(root.string(), {{"p"}, "/"});
  ASSERT_EQ(first->role(), Guard::Role::First) << first->error();
  Received received;
  first->serve(received.handler());

  // Connects without a guard, to send what a proper start never would.
  const auto connect_raw = [&] {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, (root / "socket").c_str());
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    return fd;
  };
  const int oversized = connect_raw();
  // Announces one byte more than allowed but sends just 64, so the guard has to refuse on the
  // header without waiting for the rest.
  const std::string big = header(kMaxBody + 1) + std::string(64, 'x');
  // MSG_NOSIGNAL turns a write to a closed peer into an error; otherwise SIGPIPE could end the
  // whole test program.
  EXPECT_GT(send(oversized, big.data(), big.size(), MSG_NOSIGNAL), 0);
  char answer = 0;
  EXPECT_LE(recv(oversized, &answer, 1, 0), 0);  // closed without the receipt
  close(oversized);

  const int silent = connect_raw();  // holds the line until the guard gives up on it
  EXPECT_EQ(Guard::acquire(root.string(), {{"p", "after"}, "/"})->role(), Guard::Role::Handed);
  close(silent);
  ASSERT_TRUE(received.wait_for(1));
  // Only the proper handover reaches the handler; the oversized one leaves no trace.
  EXPECT_EQ(received.all, (std::vector<Handover>{{{"p", "after"}, "/"}}));
}

TEST_F(Guards, PeersThatSayNothingOrTrickleHoldUpNoLaterStart) {
  const auto first = Guard::acquire(root.string(), {{"p"}, "/"});
  ASSERT_EQ(first->role(), Guard::Role::First) << first->error();
  Received received;
  first->serve(received.handler());

  const auto connect_raw = [&] {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, (root / "socket").c_str());
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    return fd;
  };
  std::vector<int> silent;
  silent.reserve(8);
  // These are connected ahead of the real handover, so a guard that waited out one peer after
  // another could not reach it within the three seconds allowed below.
  for (int i = 0; i < 8; ++i) silent.push_back(connect_raw());
  // One more announces a full-size frame and sends a byte a second for as long as it may.
  const int trickling = connect_raw();
  std::atomic<bool> stop = false;
  std::thread trickle([&] {
    // The length is just within the bound, so the header is accepted and the guard has to cope
    // with a body that would take far too long.
    const std::string frame = header(kMaxBody) + std::string(kMaxBody, 'x');
    for (std::size_t i = 0; i < frame.size() && !stop; ++i) {
      // Sending fails once the guard has closed the connection, which ends the thread early.
      if (send(trickling, &frame[i], 1, MSG_NOSIGNAL) != 1) break;
      // The one-second pause is cut into tenths so that the thread notices stop quickly.
      for (int tick = 0; tick < 10 && !stop; ++tick) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });

  const Handover link{{"p", "sample-app://app/voice"}, "/"};
  const auto late = Guard::acquire(root.string(), link, std::chrono::seconds(3));
  // The thread is joined before the ASSERT below, which may return early: destroying a joinable
  // thread ends the program. Joining also comes before the socket it writes to is closed.
  stop = true;
  trickle.join();
  for (const int fd : silent) close(fd);
  close(trickling);
  EXPECT_EQ(late->role(), Guard::Role::Handed) << late->error();
  ASSERT_TRUE(received.wait_for(1));
  EXPECT_EQ(received.all, std::vector<Handover>{link});
}

TEST_F(Guards, AReceiptThatComesLateIsWaitedForAndTheFrameGoesOutOnce) {
  // A running copy busy with another peer answers only after the usual exchange time.
  const int lock = open((root / "lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, (root / "socket").c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 8), 0);

  // A plain int is enough because the main thread reads it only after the join.
  int connections = 0;
  std::thread slow([&] {
    const int peer = accept(listener, nullptr, nullptr);
    ++connections;
    char frame[256];
    EXPECT_GT(recv(peer, frame, sizeof frame, 0), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    // Anyone who gave up and tried again is waiting in the queue by now.
    pollfd pending{listener, POLLIN, 0};
    // A timeout of zero looks at the queue without waiting; a second connection there means that
    // the start tried again instead of waiting for its receipt.
    if (poll(&pending, 1, 0) == 1) ++connections;
    const char ack = 1;
    EXPECT_EQ(send(peer, &ack, 1, MSG_NOSIGNAL), 1);
    close(peer);
  });
  // Runs while the other thread delays its answer, so this call has to last beyond those three
  // seconds.
  const auto guard = Guard::acquire(root.string(), {{"p", "once"}, "/"});
  slow.join();
  EXPECT_EQ(guard->role(), Guard::Role::Handed) << guard->error();
  EXPECT_EQ(connections, 1);
  close(listener);
  close(lock);
}

TEST_F(Guards, AHandoverThatCannotBeFramedFailsWithoutWaitingForTheDeadline) {
  const auto first = Guard::acquire(root.string(), {{"p"}, "/"});
  ASSERT_EQ(first->role(), Guard::Role::First);
  Received received;
  first->serve(received.handler());
  // Retrying could never succeed: waiting out this deadline would hang the test.
  const auto late = Guard::acquire(root.string(), {{"p", "\xff"}, "/"}, std::chrono::hours(1));
  // Busy is also the outcome for a handover that cannot be sent: the start is neither first nor
  // handed over, and error() has to say why.
  EXPECT_EQ(late->role(), Guard::Role::Busy);
  EXPECT_FALSE(late->error().empty());
  EXPECT_TRUE(received.all.empty());
}

TEST_F(Guards, ACopyThatHoldsTheLockButNeverAnswersIsNeitherJoinedNorReplaced) {
  // The lock is held, but the socket belongs to nobody who accepts.
  const auto first = Guard::acquire(root.string(), {{"p"}, "/"});
  ASSERT_EQ(first->role(), Guard::Role::First);
  // Removes only the name: the first guard keeps its lock, while later starts find nothing to
  // connect to.
  fs::remove(root / "socket");
  const auto late = Guard::acquire(root.string(), {{"p"}, "/"}, std::chrono::milliseconds(200));
  // Not First, because the lock is still held, and not Handed, because no receipt came.
  EXPECT_EQ(late->role(), Guard::Role::Busy);
  EXPECT_FALSE(late->error().empty());
}

TEST_F(Guards, ALaterStartTakesOverOnceTheRunningCopyIsGone) {
  auto first = Guard::acquire(root.string(), {{"p"}, "/"});
  ASSERT_EQ(first->role(), Guard::Role::First);
  fs::remove(root / "socket");  // ending: it no longer listens, the lock goes next
  std::thread ending([&] {
    // Long enough for the new start to fail at first, so it has to keep trying the lock as well as
    // the socket until its deadline.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    first->release();
  });
  const auto next = Guard::acquire(root.string(), {{"p"}, "/"}, std::chrono::seconds(10));
  // Joined before the check, so release() has finished with the first guard by the time the test
  // ends.
  ending.join();
  EXPECT_EQ(next->role(), Guard::Role::First) << next->error();
}

}  // namespace
}  // namespace shell::single_instance
