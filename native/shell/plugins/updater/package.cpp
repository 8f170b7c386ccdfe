/*
 * Downloads an update package, checks it and hands it to install. The key and signature are parsed
 * first, so malformed ones cost no download. The bytes go to a temporary file, which is then
 * hashed from disk, verified and matched against the offered version; install runs only when all
 * of that has passed. A step that fails ends the attempt with its error text, and an empty answer
 * means success.
 */
#include "package.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "minisign.h"
#include "shell/origin.h"
#include "shell/temporary_file.h"

namespace shell::updater {
namespace {

// The pointer leads into `parsed` and is valid only as long as that lives. Null means the variant
// holds a value, so std::get for it cannot throw afterwards.
template <typename T>
const std::string* error_of(const minisign::Parsed<T>& parsed) {
  const auto* error = std::get_if<minisign::Error>(&parsed);
  return error ? &error->text : nullptr;
}

std::optional<std::string> download(const PackageRequest& request, files::Temporary& file, const DownloadEvents& events,
                                    const std::atomic<bool>& cancelled) {
  http::ClientRequest get;
  get.url = request.url;
  get.headers = {{"Accept", "application/octet-stream"}};
  // A package fetched over https never continues over plain http.
  const bool secure = request.url.starts_with("https:");
  // Answering a text refuses the redirect, and answering nothing lets it go on.
  const http::RedirectCheck no_downgrade = [secure](const std::string& target) -> std::optional<std::string> {
    if (secure && !target.starts_with("https:"))
      return "the package download was redirected to an insecure address: " + target;
    return std::nullopt;
  };
  // The write callback sets the error on this same object, so it has to stay in place until
  // perform returns.
  http::BodySink sink;
  sink.started = [&](std::optional<std::uint64_t> length) {
    if (events.started) events.started(length);
  };
  sink.write = [&](const char* data, std::size_t size) {
    if (const int error = file.write({data, size})) {
      sink.error = std::string("the package cannot be written to disk: ") + std::strerror(error);
      return false;
    }
    if (events.received) events.received(size);
    return true;
  };
  const auto result = http::perform(std::move(get), request.limits, no_downgrade, cancelled, &sink);
  if (!result.response) return "the package cannot be downloaded: " + result.error;
  if (result.response->status != 200)
    return "the update server answered the download with status " + std::to_string(result.response->status);
  // Write errors that the system put off can surface here, before the file is hashed.
  if (fsync(file.fd()) != 0) return std::string("the package cannot be written to disk: ") + std::strerror(errno);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> fetch_and_install(const PackageRequest& request, const DownloadEvents& events,
                                             const std::atomic<bool>& cancelled) {
  const auto key = minisign::parse_public_key(request.public_key);
  if (const auto* error = error_of(key)) return *error;
  const auto signature = minisign::parse_signature(request.signature);
  if (const auto* error = error_of(signature)) return *error;

  // Beside the versions, never outliving the attempt; what a killed one leaves goes at the
  // next start (clear_stale).
  const int root = open(request.layout.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return "cannot make the download file in " + request.layout.root + ": " + std::strerror(errno);
  // Mode 0600 keeps other users from reading or changing the package before it is unpacked.
  files::Temporary file(root, request.layout.root, kDownloadName, 0600);
  close(root);
  if (!file) return "cannot make the download file: " + file.error();
  if (auto error = download(request, file, events, cancelled)) return error;
  // Tells only that the download is complete; the package can still be refused below.
  if (events.finished) events.finished();

  const auto hash = minisign::hash_file(file.path());
  if (const auto* error = error_of(hash)) return *error;
  const auto& good_signature = std::get<minisign::Signature>(signature);
  if (auto error = minisign::verify(std::get<minisign::PublicKey>(key), good_signature,
                                    std::get<std::array<unsigned char, 64>>(hash))) {
    return error;
  }
  // The comment counts only now that verify has shown it belongs to this signature.
  const auto version = minisign::signed_version(good_signature.trusted_comment);
  if (const auto* error = error_of(version)) return *error;
  // The manifest alone could offer an older, equally signed package as a newer one.
  if (std::get<std::string>(version) != request.version) {
    return "the package is signed as version " + std::get<std::string>(version) + ", not the offered " +
           request.version;
  }
  // The last look at the flag: install does not get it, so a later cancel does not stop the
  // installation.
  if (cancelled) return std::string(http::kCancelled);
  return install(request.layout, file.path(), request.version, request.unpack);
}

}  // namespace shell::updater
