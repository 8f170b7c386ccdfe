#include "package.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "minisign.h"
#include "shell/origin.h"

namespace shell::updater {
namespace {

template <typename T>
const std::string* error_of(const minisign::Parsed<T>& parsed) {
  const auto* error = std::get_if<minisign::Error>(&parsed);
  return error ? &error->text : nullptr;
}

// The downloaded file, removed when done with: it never outlives the attempt.
struct TempFile {
  std::string path;
  int fd = -1;
  explicit TempFile(const std::string& folder) : path(folder + "/.update-download-XXXXXX") {
    fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) path.clear();
  }
  ~TempFile() {
    if (fd >= 0) close(fd);
    if (!path.empty()) unlink(path.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
};

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = write(fd, data, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote == 0) errno = ENOSPC;
    if (wrote <= 0) return false;
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

std::optional<std::string> download(const PackageRequest& request, int fd, const DownloadEvents& events,
                                    const std::atomic<bool>& cancelled) {
  http::ClientRequest get;
  get.url = request.url;
  get.headers = {{"Accept", "application/octet-stream"}};
  // A package fetched over https never continues over plain http.
  const bool secure = request.url.starts_with("https:");
  const http::RedirectCheck no_downgrade = [secure](const std::string& target) -> std::optional<std::string> {
    if (secure && !target.starts_with("https:"))
      return "the package download was redirected to an insecure address: " + target;
    return std::nullopt;
  };
  http::BodySink sink;
  sink.started = [&](std::optional<std::uint64_t> length) {
    if (events.started) events.started(length);
  };
  sink.write = [&](const char* data, std::size_t size) {
    if (!write_all(fd, data, size)) {
      sink.error = std::string("the package cannot be written to disk: ") + std::strerror(errno);
      return false;
    }
    if (events.received) events.received(size);
    return true;
  };
  const auto result = http::perform(std::move(get), request.limits, no_downgrade, cancelled, &sink);
  if (!result.response) return "the package cannot be downloaded: " + result.error;
  if (result.response->status != 200)
    return "the update server answered the download with status " + std::to_string(result.response->status);
  if (fsync(fd) != 0) return std::string("the package cannot be written to disk: ") + std::strerror(errno);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> fetch_and_install(const PackageRequest& request, const DownloadEvents& events,
                                             const std::atomic<bool>& cancelled) {
  const auto key = minisign::parse_public_key(request.public_key);
  if (const auto* error = error_of(key)) return *error;
  const auto signature = minisign::parse_signature(request.signature);
  if (const auto* error = error_of(signature)) return *error;

  TempFile file(request.layout.root);
  if (file.fd < 0) return "cannot make the download file in " + request.layout.root + ": " + std::strerror(errno);
  if (auto error = download(request, file.fd, events, cancelled)) return error;
  if (events.finished) events.finished();

  const auto hash = minisign::hash_file(file.path);
  if (const auto* error = error_of(hash)) return *error;
  const auto& good_signature = std::get<minisign::Signature>(signature);
  if (auto error = minisign::verify(std::get<minisign::PublicKey>(key), good_signature,
                                    std::get<std::array<unsigned char, 64>>(hash))) {
    return error;
  }
  const auto version = minisign::signed_version(good_signature.trusted_comment);
  if (const auto* error = error_of(version)) return *error;
  // The manifest alone could offer an older, equally signed package as a newer one.
  if (std::get<std::string>(version) != request.version) {
    return "the package is signed as version " + std::get<std::string>(version) + ", not the offered " +
           request.version;
  }
  if (cancelled) return std::string(http::kCancelled);
  return install(request.layout, file.path, request.version, request.unpack);
}

}  // namespace shell::updater
