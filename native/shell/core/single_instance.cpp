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
#include <cstring>

#include <glib.h>

#include "shell/json.h"

namespace shell::single_instance {

namespace {

using Clock = std::chrono::steady_clock;

// How long one peer may take over its part of an exchange.
constexpr int kExchangeMillis = 2000;
constexpr char kAck = 1;

std::string system_error(const std::string& what) { return what + ": " + std::strerror(errno); }

void set_timeouts(int fd, int millis) {
  timeval tv{millis / 1000, (millis % 1000) * 1000};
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

bool read_all(int fd, char* out, std::size_t size) {
  while (size > 0) {
    const ssize_t n = recv(fd, out, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    size -= static_cast<std::size_t>(n);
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

// Reads one handover from an accepted peer and confirms it.
std::optional<Handover> take_handover(int fd) {
  if (!peer_is(fd, getuid())) return std::nullopt;
  set_timeouts(fd, kExchangeMillis);
  char header[kHeaderBytes];
  if (!read_all(fd, header, sizeof header)) return std::nullopt;
  const auto length = body_length(std::string_view(header, sizeof header));
  if (!length) return std::nullopt;
  std::string body(*length, '\0');
  if (!read_all(fd, body.data(), body.size())) return std::nullopt;
  auto handover = decode_body(body);
  if (handover && !write_all(fd, std::string_view(&kAck, 1))) return std::nullopt;
  return handover;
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
  const auto foreign = [](const std::string& text) { return !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr); };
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
  struct stat st{};
  if (lstat(path.c_str(), &st) != 0) return system_error(path);
  if (!S_ISDIR(st.st_mode)) return path + " is not a folder";
  if (st.st_uid != uid) return path + " belongs to another user";
  if ((st.st_mode & 077) != 0) return path + " is open to other users";
  return std::nullopt;
}

Folder private_folder(const char* runtime_dir, std::string_view name, uid_t uid, std::string_view tmp) {
  Folder folder;
  if (runtime_dir && runtime_dir[0] == '/') {
    folder.path = std::string(runtime_dir) + "/" + std::string(name);
  } else {
    folder.path = std::string(tmp) + "/" + std::string(name) + "-" + std::to_string(uid);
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
    if (!frame) {
      // Nothing to wait for: these arguments can never be handed over.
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
      guard->error_ = "the running copy did not confirm the handover";
      return guard;
    }
    if (Clock::now() >= deadline) {
      guard->error_ = "the running copy did not take the handover";
      return guard;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  // Whatever socket is there was left by a copy that no longer holds the lock.
  unlink(guard->socket_path_.c_str());
  guard->listen_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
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

Guard::~Guard() { release(); }

void Guard::serve(Handler handler) {
  // Under the lock, so that the waiting handovers keep their place before new ones.
  const std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
  for (auto& handover : waiting_) handler_(std::move(handover));
  waiting_.clear();
}

void Guard::run() {
  pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_fds_[0], POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    const int peer = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) continue;
    auto handover = take_handover(peer);
    close(peer);
    if (!handover) continue;
    const std::lock_guard lock(mutex_);
    if (handler_) {
      handler_(std::move(*handover));
    } else {
      waiting_.push_back(std::move(*handover));
    }
  }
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
