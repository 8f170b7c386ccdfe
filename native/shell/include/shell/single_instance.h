#pragma once

// One running copy per user. The first start holds a lock file and listens on a Unix socket
// beside it, in a folder only the user can reach; a later start hands its arguments and
// working folder over that socket and ends. A socket left by a crashed copy is recognised
// by the lock, which the system drops with its holder.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace shell::single_instance {

struct Handover {
  std::vector<std::string> args;  // program path first
  std::string cwd;

  bool operator==(const Handover&) const = default;
};

// A handover travels as a 4-byte big-endian length and that many bytes of JSON.
inline constexpr std::size_t kHeaderBytes = 4;
inline constexpr std::size_t kMaxBody = std::size_t{64} * 1024;

// The framed message; none when it would exceed kMaxBody or a text is not UTF-8.
std::optional<std::string> encode(const Handover& handover);
// What of `handover` can be sent: arguments that are not UTF-8 dropped (a file name in a
// foreign encoding), and only the program path when the rest would still be too long, so a
// later start still reaches the running copy (none when the path alone is too long). A
// folder that is not UTF-8 is sent empty.
Handover sendable(Handover handover);
// The body length a header announces; none when it is over the bound.
std::optional<std::size_t> body_length(std::string_view header);
// The handover a body holds; none for anything but {"args": [text…], "cwd": text}.
std::optional<Handover> decode_body(std::string_view body);

// The folder for the lock and socket: "<XDG_RUNTIME_DIR>/<name>" when the variable names an
// absolute folder that is `uid`'s own with mode 0700, else "<tmp>/<name>-<uid>" (with a note
// saying why the runtime folder was passed over). Either is made 0700 and refused (an error
// text) when it is not a real folder of `uid` with no access for others.
struct Folder {
  std::string path;
  std::optional<std::string> error;
  std::optional<std::string> note;  // for standard error: the runtime folder was not used
};
Folder private_folder(const char* runtime_dir, std::string_view name, uid_t uid, std::string_view tmp = "/tmp");
// The error text for an existing `path` that is not a private folder of `uid`.
std::optional<std::string> check_private_folder(const std::string& path, uid_t uid);

class Guard {
public:
  using Handler = std::function<void(Handover)>;

  enum class Role {
    First,   // this copy holds the lock and listens
    Handed,  // another copy took the handover; this one should end
    Busy,    // another copy holds the lock but did not take the handover (see error()); end
    Failed,  // no lock could be had at all: the copy runs without a guard (see error())
  };

  // Takes the lock in `folder`, or hands `mine` to the copy that holds it, trying for at
  // most `timeout` while a copy is starting or ending. While the lock is held this never
  // answers First: a copy that is really gone has dropped it.
  static std::unique_ptr<Guard> acquire(const std::string& folder, const Handover& mine,
                                        std::chrono::milliseconds timeout = std::chrono::seconds(10));

  ~Guard();
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

  Role role() const { return role_; }
  const std::string& error() const { return error_; }

  // Handovers are taken as soon as the lock is held; they wait for the handler and then run
  // one at a time, in the order they were complete, on the guard's own thread (the waiting
  // ones on the caller's). The handler must not block: it is meant to post the work
  // elsewhere. Peers are served side by side, each within a bounded time, so one that
  // connects and says nothing holds up nobody.
  void serve(Handler handler);

  // Stops listening and drops the lock, so that a copy started now becomes the first.
  void release();

private:
  Guard() = default;
  void run();

  Role role_ = Role::Failed;
  std::string error_;
  std::string socket_path_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  int wake_fds_[2] = {-1, -1};
  std::thread thread_;
  std::mutex mutex_;
  Handler handler_;
  std::vector<Handover> waiting_;
};

}  // namespace shell::single_instance
