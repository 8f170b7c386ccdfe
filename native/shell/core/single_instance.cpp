#include "shell/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <glib.h>

#include "shell/json.h"

namespace shell::single_instance {

namespace {

using Clock = std::chrono::steady_clock;

// How long a later start waits for each part of its exchange.
constexpr int kExchangeMillis = 2000;
// How long the running copy gives one peer for the whole of its exchange, and how many it
// serves at once; more wait in the listen queue until one is done.
constexpr auto kPeerTime = std::chrono::milliseconds(1000);
constexpr std::size_t kMaxPeers = 32;
constexpr char kAck = 1;

std::string system_error(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

void set_timeouts(int fd, int millis) {
  timeval tv{millis / 1000, static_cast<suseconds_t>(millis % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool peer_is(int fd, uid_t uid) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == uid;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<sockaddr_un> socket_address(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return std::nullopt;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return addr;
}

enum class Sent {
  NotTaken,     // nobody took the whole frame, or the copy closed without reading it: try again
  Confirmed,    // the copy confirmed receipt
  Unconfirmed,  // the frame went out but no receipt came before the deadline
};

// Waits for the receipt until `deadline`. A copy serves peers one at a time, so a frame
// written into its queue may wait behind others; sending it again could deliver it twice.
Sent await_receipt(int fd, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd pfd{fd, POLLIN, 0};
    const int ready = poll(&pfd, 1, static_cast<int>(std::max<long long>(left, 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return Sent::Unconfirmed;
    char ack = 0;
    const ssize_t n = recv(fd, &ack, 1, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return n == 1 && ack == kAck ? Sent::Confirmed : Sent::NotTaken;
  }
}

// One handover to the copy listening at `path`.
Sent hand_over(const std::string& path, const std::string& frame, Clock::time_point deadline) {
  const auto addr = socket_address(path);
  if (!addr) return Sent::NotTaken;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Sent::NotTaken;
  set_timeouts(fd, kExchangeMillis);
  Sent sent = Sent::NotTaken;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) == 0 && peer_is(fd, getuid()) &&
      write_all(fd, frame)) {
    sent = await_receipt(fd, std::max(deadline, Clock::now() + std::chrono::milliseconds(kExchangeMillis)));
  }
  close(fd);
  return sent;
}

// One accepted peer of the running copy, read as its bytes come.
struct Peer {
  int fd = -1;
  Clock::time_point deadline;
  std::string frame;  // what came so far
};

enum class Read { More, Done, Drop };

// Takes what `peer` has sent so far; Done once the whole frame is in.
Read read_some(Peer& peer) {
  for (;;) {
    std::size_t want = kHeaderBytes;
    if (peer.frame.size() >= kHeaderBytes) {
      const auto length = body_length(std::string_view(peer.frame).substr(0, kHeaderBytes));
      if (!length) return Read::Drop;
      want += *length;
    }
    if (peer.frame.size() == want) return Read::Done;
    char buffer[4096];
    const ssize_t n = recv(peer.fd, buffer, std::min(sizeof buffer, want - peer.frame.size()), MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Read::More;
    if (n <= 0) return Read::Drop;
    peer.frame.append(buffer, static_cast<std::size_t>(n));
  }
}

// The handover of a complete frame, confirmed to its sender; none when either fails.
std::optional<Handover> confirm(const Peer& peer) {
  auto handover = decode_body(std::string_view(peer.frame).substr(kHeaderBytes));
  // One byte into an empty socket buffer: it goes at once or the peer is gone.
  if (handover && send(peer.fd, &kAck, 1, MSG_DONTWAIT | MSG_NOSIGNAL) != 1) return std::nullopt;
  return handover;
}

int millis_until(Clock::time_point when) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60000));
}

}  // namespace

std::optional<std::string> encode(const Handover& handover) {
  const Json message = {{"args", handover.args}, {"cwd", handover.cwd}};
  std::string body;
  try {
    body = message.dump();
  } catch (const Json::exception&) {
    return std::nullopt;  // not UTF-8
  }
  if (body.size() > kMaxBody) return std::nullopt;
  const auto n = static_cast<std::uint32_t>(body.size());
  std::string frame{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                    static_cast<char>(n)};
  return frame + body;
}

Handover sendable(Handover handover) {
  const auto foreign = [](const std::string& text) {
    return !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
  };
  std::erase_if(handover.args, foreign);
  if (foreign(handover.cwd)) handover.cwd.clear();
  if (!encode(handover) && !handover.args.empty()) handover.args.resize(1);
  if (!encode(handover)) handover.args.clear();
  return handover;
}

std::optional<std::size_t> body_length(std::string_view header) {
  if (header.size() != kHeaderBytes) return std::nullopt;
  std::size_t n = 0;
  for (const char c : header) n = (n << 8) | static_cast<unsigned char>(c);
  if (n > kMaxBody) return std::nullopt;
  return n;
}

std::optional<Handover> decode_body(std::string_view body) {
  const Json message = Json::parse(body, nullptr, false);
  if (!message.is_object() || message.size() != 2) return std::nullopt;
  const auto args = message.find("args");
  const auto cwd = message.find("cwd");
  if (args == message.end() || !args->is_array() || cwd == message.end() || !cwd->is_string()) return std::nullopt;
  Handover handover;
  for (const auto& arg : *args) {
    if (!arg.is_string()) return std::nullopt;
    handover.args.push_back(arg.get<std::string>());
  }
  handover.cwd = cwd->get<std::string>();
  return handover;
}

std::optional<std::string> check_private_folder(const std::string& path, uid_t uid) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return system_error(path);
  if (!S_ISDIR(st.st_mode)) return path + " is not a folder";
  if (st.st_uid != uid) return path + " belongs to another user";
  if ((st.st_mode & 077) != 0) return path + " is open to other users";
  return std::nullopt;
}

Folder private_folder(const char* runtime_dir, std::string_view name, uid_t uid, std::string_view tmp) {
  Folder folder;
  // As the base-directory rules ask: the runtime folder is the user's own, 0700, or unused.
  std::optional<std::string> unusable;
  if (!runtime_dir || runtime_dir[0] != '/') {
    unusable = runtime_dir && runtime_dir[0] ? "XDG_RUNTIME_DIR is not an absolute path" : "XDG_RUNTIME_DIR is not set";
  } else {
    struct stat st {};
    if (stat(runtime_dir, &st) != 0) {
      unusable = system_error(runtime_dir);
    } else if (!S_ISDIR(st.st_mode)) {
      unusable = std::string(runtime_dir) + " is not a folder";
    } else if (st.st_uid != uid) {
      unusable = std::string(runtime_dir) + " belongs to another user";
    } else if ((st.st_mode & 07777) != 0700) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
      unusable = std::string(runtime_dir) + " has mode " + mode + ", not 0700";
    }
  }
  if (!unusable) {
    folder.path = std::string(runtime_dir) + "/" + std::string(name);
  } else {
    folder.path = std::string(tmp) + "/" + std::string(name) + "-" + std::to_string(uid);
    folder.note = *unusable + "; using " + folder.path;
  }
  if (mkdir(folder.path.c_str(), 0700) != 0 && errno != EEXIST) {
    folder.error = system_error(folder.path);
    return folder;
  }
  folder.error = check_private_folder(folder.path, uid);
  return folder;
}

std::unique_ptr<Guard> Guard::acquire(const std::string& folder, const Handover& mine,
                                      std::chrono::milliseconds timeout) {
  std::unique_ptr<Guard> guard(new Guard);
  guard->socket_path_ = folder + "/socket";
  const std::string lock_path = folder + "/lock";
  const auto frame = encode(mine);
  const auto addr = socket_address(guard->socket_path_);
  if (!addr) {
    guard->error_ = guard->socket_path_ + " is too long for a socket";
    return guard;
  }
  guard->lock_fd_ = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (guard->lock_fd_ < 0) {
    guard->error_ = system_error(lock_path);
    return guard;
  }

  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (flock(guard->lock_fd_, LOCK_EX | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      guard->error_ = system_error(lock_path);
      return guard;
    }
    // From here on a copy holds the lock: this one either hands over or, once that copy has
    // really gone and dropped the lock, takes its place. It never runs beside it.
    if (!frame) {
      // Nothing to wait for: these arguments can never be handed over.
      guard->role_ = Role::Busy;
      guard->error_ = "the arguments are too long or not UTF-8 and cannot be handed over";
      return guard;
    }
    // The holder may still be starting (no socket yet) or ending (lock about to go).
    const Sent sent = hand_over(guard->socket_path_, *frame, deadline);
    if (sent == Sent::Confirmed) {
      guard->role_ = Role::Handed;
      return guard;
    }
    if (sent == Sent::Unconfirmed) {
      // It may yet act on the frame: sending it again, or running, could do the start twice.
      guard->role_ = Role::Busy;
      guard->error_ = "the running copy did not confirm the handover";
      return guard;
    }
    if (Clock::now() >= deadline) {
      guard->role_ = Role::Busy;
      guard->error_ = "the running copy did not take the handover";
      return guard;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  // Whatever socket is there was left by a copy that no longer holds the lock.
  unlink(guard->socket_path_.c_str());
  // Non-blocking: the guard takes every waiting peer at once and never waits in accept.
  guard->listen_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (guard->listen_fd_ < 0 || bind(guard->listen_fd_, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0 ||
      listen(guard->listen_fd_, 64) != 0 || pipe2(guard->wake_fds_, O_CLOEXEC) != 0) {
    guard->error_ = system_error(guard->socket_path_);
    guard->release();
    return guard;
  }
  guard->role_ = Role::First;
  guard->thread_ = std::thread([g = guard.get()] { g->run(); });
  return guard;
}

Guard::~Guard() {
  release();
}

void Guard::serve(Handler handler) {
  // Under the lock, so that the waiting handovers keep their place before new ones.
  const std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
  for (auto& handover : waiting_) handler_(std::move(handover));
  waiting_.clear();
}

void Guard::run() {
  std::vector<Peer> peers;
  std::vector<pollfd> fds;
  const auto deliver = [this](Handover handover) {
    const std::lock_guard lock(mutex_);
    if (handler_) {
      handler_(std::move(handover));
    } else {
      waiting_.push_back(std::move(handover));
    }
  };
  for (;;) {
    // The wake pipe, the listener while there is room for another peer, then each peer.
    fds.assign({{wake_fds_[0], POLLIN, 0}, {peers.size() < kMaxPeers ? listen_fd_ : -1, POLLIN, 0}});
    for (const Peer& peer : peers) fds.push_back({peer.fd, POLLIN, 0});
    int timeout = -1;
    for (const Peer& peer : peers) {
      const int left = millis_until(peer.deadline);
      if (timeout < 0 || left < timeout) timeout = left;
    }
    if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
    if (fds[0].revents != 0) break;

    for (std::size_t i = 0; i < peers.size(); ++i) {
      Peer& peer = peers[i];
      const short events = fds[i + 2].revents;
      bool done = Clock::now() >= peer.deadline;
      if (!done && events != 0) {
        const Read read = read_some(peer);
        if (read == Read::Done) {
          if (auto handover = confirm(peer)) deliver(std::move(*handover));
        }
        done = read != Read::More;
      }
      if (done) {
        close(peer.fd);
        peer.fd = -1;
      }
    }
    std::erase_if(peers, [](const Peer& peer) { return peer.fd < 0; });

    if ((fds[1].revents & POLLIN) != 0) {
      while (peers.size() < kMaxPeers) {
        const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) break;
        if (!peer_is(fd, getuid())) {
          close(fd);
          continue;
        }
        peers.push_back({fd, Clock::now() + kPeerTime, {}});
      }
    }
  }
  for (const Peer& peer : peers) close(peer.fd);
}

void Guard::release() {
  if (thread_.joinable()) {
    const char wake = 0;
    [[maybe_unused]] const auto n = write(wake_fds_[1], &wake, 1);
    thread_.join();
  }
  if (listen_fd_ >= 0) {
    // Unlinked while the lock is still ours: afterwards the name may be the next copy's.
    unlink(socket_path_.c_str());
    close(listen_fd_);
    listen_fd_ = -1;
  }
  for (int& fd : wake_fds_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  if (lock_fd_ >= 0) {
    close(lock_fd_);
    lock_fd_ = -1;
  }
}

}  // namespace shell::single_instance
