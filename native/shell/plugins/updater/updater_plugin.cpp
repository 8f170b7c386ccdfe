// The "updater" plugin: asks the update server whether a newer version exists, and installs
// it into a self-updating install.

#include <deque>
#include <map>
#include <memory>
#include <tuple>

#include "../http/client.h"
#include "../http/workers.h"
#include "package.h"
#include "shell/app.h"
#include "shell/args.h"
#include "shell/origin.h"
#include "shell/plugins/http.h"
#include "shell/plugins/updater.h"
#include "shell/program.h"

namespace shell::updater {
namespace {

using http::ClientLimits;
using http::ClientRequest;
using http::Headers;

// Used when the page gives a check no timeout. download_and_install falls back to 30000 ms through
// a literal of its own, so a change here does not reach it.
constexpr std::chrono::milliseconds kDefaultTimeout{30000};
// Both commands clamp the page's timeout to 1..300000 ms: 0 becomes 1 ms rather than "no limit",
// and 900000 becomes five minutes.
constexpr std::uint32_t kMaxTimeoutMs = 300000;
// Bounds the checks under way across all windows; one that gets no place is rejected at once
// instead of waiting for its turn.
constexpr std::size_t kMaxChecks = 8;
// Each answer with an update leaves a handle; a page that probes keeps only its newest ones.
constexpr std::size_t kHandlesPerWindow = 8;

struct CheckArgs {
  std::optional<std::uint32_t> timeout;
  std::optional<Headers> headers;
};

const auto check_args = std::tuple{optional_arg("timeout", &CheckArgs::timeout, read_u32),
                                   optional_arg("headers", &CheckArgs::headers, http::read_headers)};

struct InstallArgs {
  std::uint32_t rid = 0;
  std::optional<std::uint32_t> timeout;
};

const auto install_args =
    std::tuple{arg("rid", &InstallArgs::rid, read_u32), optional_arg("timeout", &InstallArgs::timeout, read_u32)};

constexpr const char* kDownloadEvent = "updater://download";
// Progress events are gathered for this long, so a fast download does not flood the page.
constexpr std::chrono::milliseconds kProgressEvery{50};
// 512 shifted left by 20 bits is 536870912 bytes, so 512 MiB for a package; a manifest gets a far
// smaller limit in Updates::check.
constexpr std::uint64_t kMaxPackage = std::uint64_t{512} << 20;

// What the server offers this system.
struct Offer {
  // Without the leading "v": a manifest that says "v1.3.0" is shown to the page, and later handed
  // to the install, as "1.3.0".
  std::string version;
  Json date;  // text or null
  Json body;  // text or null
  std::string url;
  std::string signature;
  // The whole manifest, entries for other platforms included; the page gets it as rawJson.
  Json raw;
};

// An update, nothing newer, or why the answer cannot be used.
struct Outcome {
  // Empty together with an empty error means there is nothing to install, which the page sees as
  // null rather than as a failure.
  std::optional<Offer> offer;
  std::string error;  // empty: a usable answer
};

// The version is compared before the platforms are looked at, so a manifest for an old version
// counts as "nothing newer" even when its platform entries are unusable. Anything wrong in a newer
// one gives an error, which lets the caller go on to the next endpoint.
Outcome read_manifest(const http::ClientResponse& response, const std::string& current, const std::string& platform) {
  const auto bad = [](const std::string& why) { return Outcome{std::nullopt, "the update server's manifest " + why}; };
  // The last argument turns parse exceptions off; broken JSON comes back as a discarded value,
  // which the next line tests for.
  const Json raw = Json::parse(response.body.begin(), response.body.end(), nullptr, false);
  if (raw.is_discarded() || !raw.is_object()) return bad("is not a JSON object");
  const auto version = raw.find("version");
  if (version == raw.end() || !version->is_string()) return bad("has no version");
  std::string offered = version->get<std::string>();
  if (offered.starts_with('v')) offered.erase(0, 1);
  const auto order = compare_versions(offered, current);
  if (!order) return bad("has a version that is not a semantic version: " + offered.substr(0, 64));
  // Strictly greater is required, so neither the running version nor an older one is offered: with
  // 1.2.0 running, "v1.2.0" and "1.1.9" both end here, and "1.2.1" goes on.
  if (*order != std::strong_ordering::greater) return {};

  const auto platforms = raw.find("platforms");
  if (platforms == raw.end() || !platforms->is_object()) return bad("has no platforms");
  const auto package = platforms->find(platform);
  // Packages for other systems only: there is nothing this one could install.
  if (package == platforms->end()) return {};
  if (!package->is_object()) return bad("has an unreadable entry for " + platform);
  const auto url = package->find("url");
  const auto signature = package->find("signature");
  if (url == package->end() || !url->is_string() || !http::canonical_url(url->get<std::string>()))
    return bad("has no usable package address for " + platform);
  // Only the presence of a signature is settled here; it is verified against the public key during
  // fetch_and_install.
  if (signature == package->end() || !signature->is_string() || signature->get_ref<const std::string&>().empty())
    return bad("has no signature for " + platform);

  Offer offer;
  offer.version = std::move(offered);
  // Date and notes are extras for display: when missing or not text they become null instead of
  // making the update unusable.
  const auto text_or_null = [&](const char* key) {
    const auto it = raw.find(key);
    return it != raw.end() && it->is_string() ? *it : Json(nullptr);
  };
  offer.date = text_or_null("pub_date");
  offer.body = text_or_null("notes");
  offer.url = url->get<std::string>();
  offer.signature = signature->get<std::string>();
  offer.raw = raw;
  return {std::move(offer), {}};
}

// Tries the endpoints in order; the first usable answer counts. Off the event loop: the first
// address read loads the network module.
Outcome check(const std::vector<std::string>& filled_endpoints, const Headers& headers, const ClientLimits& limits,
              const std::string& current, const std::string& platform, const std::atomic<bool>& cancelled) {
  // Every address is checked before the first request goes out, so one malformed endpoint fails
  // the whole check even if an earlier one would have answered.
  std::vector<std::string> endpoints;
  for (const std::string& filled : filled_endpoints) {
    auto url = http::canonical_url(filled);
    if (!url) return {std::nullopt, "the updater's endpoint is not an http or https address: " + filled};
    endpoints.push_back(std::move(*url));
  }
  // Overwritten by each endpoint that fails, so the page hears the reason of the last one tried;
  // this first text survives only an empty list.
  std::string error = "the updater has no endpoint";
  for (const std::string& endpoint : endpoints) {
    ClientRequest request;
    request.url = endpoint;
    request.headers = headers;
    // An Accept header set by the page wins; without the test the request would carry two.
    if (!http::has_header(headers, "Accept")) request.headers.emplace_back("Accept", "application/json");
    const auto origin = origin_of(endpoint);
    // The manifest comes from the update server itself, never from wherever it points.
    std::optional<std::string> refused;
    // Returning nothing lets the redirect go on, returning a text refuses it. The text is also
    // kept in refused, so that the failed request below is reported with this reason and not as an
    // unreachable server.
    const http::RedirectCheck same_server = [&](const std::string& target) -> std::optional<std::string> {
      if (origin_of(target) == origin) return std::nullopt;
      refused = "the update server redirected the check to another server: " + target;
      return refused;
    };
    const auto result = http::perform(std::move(request), limits, same_server, cancelled);
    if (!result.response) {
      error = refused ? *refused : "the update server cannot be reached: " + result.error;
      continue;
    }
    const long status = result.response->status;
    // A 204 is a full answer meaning "no update": it ends the search, and later endpoints are not
    // asked.
    if (status == 204) return {};
    if (status != 200) {
      error = "the update server answered the check with status " + std::to_string(status);
      continue;
    }
    Outcome outcome = read_manifest(*result.response, current, platform);
    // "Nothing newer" is usable too, so the first endpoint that says so decides, even if a later
    // one would offer an update.
    if (outcome.error.empty()) return outcome;
    error = std::move(outcome.error);
  }
  return {std::nullopt, error};
}

// Handles, page counts and the rid counter have no lock: jobs on the worker threads leave them
// alone and touch them only through their finish step, back on the event loop. Jobs hold weak
// pointers, so a running one does not keep the plugin alive. The object must be owned by a
// shared_ptr, or weak_from_this yields an empty pointer and no check is ever answered.
class Updates : public std::enable_shared_from_this<Updates> {
public:
  explicit Updates(Options options) : options_(std::move(options)), workers_(kMaxChecks) {}

  void check(Invocation& call, const CommandContext& context);
  void download_and_install(Invocation& call, const CommandContext& context);
  // Both steps are needed: erasing drops the handles of checks already answered, and raising the
  // count lets a check still under way notice that its page is gone.
  void forget(const std::string& window) {
    handles_.erase(window);
    ++pages_[window];
  }

private:
  struct Handle {
    std::uint32_t rid;
    Offer offer;
  };

  void finished(Invocation call, Outcome outcome, const std::string& current, std::uint64_t page);

  Options options_;
  std::map<std::string, std::deque<Handle>> handles_;  // by window
  std::map<std::string, std::uint64_t> pages_;         // by window: how many pages went away
  // Shared by all windows, but a rid is looked up among the calling window's handles only, so one
  // window cannot install through another's.
  std::uint32_t next_rid_ = 1;
  http::Workers workers_;
  // One install at a time for the whole app. Its own pool keeps running checks from taking that
  // place.
  http::Workers installs_{1};
};

// Arguments, headers and settings are checked right here, so bad input is rejected without
// starting a job. Once the invocation has moved into waiting, call must not be used again; later
// answers go through waiting.
void Updates::check(Invocation& call, const CommandContext& context) {
  CheckArgs args;
  if (auto fault = read_args(call.payload(), "check", check_args, args)) {
    call.reject(std::move(*fault));
    return;
  }
  const Headers headers = args.headers.value_or(Headers{});
  for (const auto& [name, value] : headers) {
    if (auto fault = http::header_fault(name, value)) {
      call.reject(std::move(*fault));
      return;
    }
  }
  const AppConfig& config = context.app.config();
  // Without an "updater" section this is an empty object: the updater counts as active, and the
  // call then ends at the missing endpoints.
  const Json settings = config.plugin_settings.value("updater", Json::object());
  if (!settings.is_object() || !settings.value("active", true)) {
    call.reject("the updater is switched off");
    return;
  }
  const std::string current = config.version;
  std::vector<std::string> endpoints;
  if (const auto it = settings.find("endpoints"); it != settings.end() && it->is_array()) {
    for (const Json& endpoint : *it) {
      // Entries that are not text are skipped; if none is left, the list counts as empty and the
      // check is rejected below.
      if (!endpoint.is_string()) continue;
      endpoints.push_back(fill_endpoint(endpoint.get<std::string>(), options_.target, options_.arch, current));
    }
  }
  if (endpoints.empty()) {
    call.reject("the updater has no endpoint configured");
    return;
  }

  ClientLimits limits;
  if (args.timeout) {
    limits.timeout = std::chrono::milliseconds(std::clamp<std::uint32_t>(*args.timeout, 1, kMaxTimeoutMs));
  } else {
    limits.timeout = kDefaultTimeout;
  }
  // Connecting may not outlast the whole request: a page timeout of 2000 ms pulls connect_timeout
  // down to at most 2000 ms.
  limits.connect_timeout = std::min(limits.connect_timeout, limits.timeout);
  limits.max_body = std::size_t{1} << 20;

  // The key looked up in the manifest's platforms: target "linux" and arch "x86_64" give
  // "linux-x86_64".
  const std::string platform = options_.target + "-" + options_.arch;
  // The invocation waits here; the job's finish answers it.
  auto waiting = std::make_shared<std::optional<Invocation>>(std::move(call));
  std::weak_ptr<Updates> weak = weak_from_this();
  // The count as it stands when the check starts; a window not seen before starts at 0. finished
  // compares it with the count at that later time.
  const std::uint64_t page = pages_[waiting->value().caller().window];
  auto job = [weak, waiting, endpoints, headers, limits, current, platform,
              page](const std::atomic<bool>& cancelled) -> http::Workers::Finish {
    Outcome outcome;
    // An exception becomes an ordinary error outcome, so the page still gets an answer.
    try {
      outcome = updater::check(endpoints, headers, limits, current, platform, cancelled);
    } catch (const std::exception& e) {
      outcome = {std::nullopt, std::string("the update check failed: ") + e.what()};
    }
    return [weak, waiting, outcome = std::move(outcome), current, page]() mutable {
      const auto self = weak.lock();
      if (self && *waiting) self->finished(std::move(**waiting), std::move(outcome), current, page);
    };
  };
  // A job that was not started never answers, so the invocation, still held by waiting, is
  // rejected here.
  if (!workers_.start(context.app.platform(), std::move(job))) {
    (*waiting)->reject("too many update checks under way");
  }
}

// Errors and "nothing newer" are answered without looking at the page count, since they leave
// nothing behind; only an offer that would store a handle needs its page to be still there.
void Updates::finished(Invocation call, Outcome outcome, const std::string& current, std::uint64_t page) {
  if (!outcome.error.empty()) {
    call.reject(std::move(outcome.error));
    return;
  }
  if (!outcome.offer) {
    call.resolve(nullptr);
    return;
  }
  Offer& offer = *outcome.offer;
  const std::string& window = call.caller().window;
  // If the count was 3 when the check began and the document has gone since, it is now 4. Storing
  // the handle anyway would give it to the next page in the same window.
  if (pages_[window] != page) {
    call.reject("the page that asked for the check went away");
    return;
  }
  const std::uint32_t rid = next_rid_++;
  // Must be built before the offer is moved into the deque below, as it copies the offer's fields.
  const Json handle = {{"rid", rid},         {"currentVersion", current}, {"version", offer.version},
                       {"date", offer.date}, {"body", offer.body},        {"rawJson", offer.raw}};
  auto& kept = handles_[window];
  kept.push_back({rid, std::move(offer)});
  // The newest is at the back, so a ninth handle pushes out the oldest, whose rid is then answered
  // as not found.
  if (kept.size() > kHandlesPerWindow) kept.pop_front();
  call.resolve(handle);
}

// The page names only a rid; address, signature and version come from the stored offer, so a page
// cannot slip in its own. The handle stays after the attempt, so a failed install can be tried
// again with the same rid.
void Updates::download_and_install(Invocation& call, const CommandContext& context) {
  InstallArgs args;
  if (auto fault = read_args(call.payload(), "download_and_install", install_args, args)) {
    call.reject(std::move(*fault));
    return;
  }
  // A copy, because call is moved away below while the progress events still need the window's
  // name.
  const std::string window = call.caller().window;
  const auto kept = handles_.find(window);
  // Points into the deque, so handles_ must not change before the offer's fields have been copied
  // into the request.
  const Handle* handle = nullptr;
  if (kept != handles_.end()) {
    for (const Handle& h : kept->second) {
      if (h.rid == args.rid) handle = &h;
    }
  }
  if (!handle) {
    call.reject("no update with rid " + std::to_string(args.rid) + " was found by this page");
    return;
  }
  const Json settings = context.app.config().plugin_settings.value("updater", Json::object());
  const Json pubkey = settings.is_object() ? settings.value("pubkey", Json()) : Json();
  if (!pubkey.is_string() || pubkey.get_ref<const std::string&>().empty()) {
    call.reject("the updater has no public key to check packages with");
    return;
  }
  // Gives either the layout or a text saying why this program cannot update itself; asking first
  // avoids a pointless download.
  const auto found = find_install_layout(program_path());
  if (const auto* why = std::get_if<std::string>(&found)) {
    call.reject(*why);
    return;
  }
  PackageRequest request;
  request.url = handle->offer.url;
  request.signature = handle->offer.signature;
  request.version = handle->offer.version;
  request.public_key = pubkey.get<std::string>();
  request.layout = std::get<InstallLayout>(found);
  // The page's timeout bounds waiting for the server, never a download that keeps moving.
  const auto wait =
      std::chrono::milliseconds(std::clamp<std::uint32_t>(args.timeout.value_or(30000), 1, kMaxTimeoutMs));
  // Zero means no limit on the whole transfer. With a page timeout of 10000 ms, a ten-minute
  // download goes through as long as it does not stall for ten seconds.
  request.limits.timeout = std::chrono::milliseconds(0);
  request.limits.stall = wait;
  request.limits.connect_timeout = std::min(request.limits.connect_timeout, wait);
  request.limits.max_body = kMaxPackage;

  const std::uint32_t rid = args.rid;
  auto waiting = std::make_shared<std::optional<Invocation>>(std::move(call));
  std::weak_ptr<Updates> weak = weak_from_this();
  App& app = context.app;
  Platform& platform = app.platform();
  // Events go to the event loop in order, ahead of the job's finish; only the calling window hears them.
  const auto post = [&app, weak, window, rid](const char* event, Json data) {
    // Called on the worker thread. The closure runs later, so it owns its data; event is a bare
    // pointer and must be a string literal.
    app.platform().post([&app, weak, window, rid, event, data = std::move(data)]() mutable {
      if (weak.expired()) return;
      Json payload = {{"rid", rid}, {"event", event}};
      if (!data.is_null()) payload["data"] = std::move(data);
      app.emit_to(window, kDownloadEvent, payload);
    });
  };
  auto job = [weak, waiting, request = std::move(request),
              post](const std::atomic<bool>& cancelled) -> http::Workers::Finish {
    // Local to the job's thread. The callbacks below refer to these variables, which works because
    // fetch_and_install blocks until it is done with them.
    std::uint64_t gathered = 0;
    auto last = std::chrono::steady_clock::now();
    const auto flush = [&] {
      if (gathered == 0) return;
      post("Progress", {{"chunkLength", gathered}});
      gathered = 0;
      last = std::chrono::steady_clock::now();
    };
    DownloadEvents events;
    events.started = [&](std::optional<std::uint64_t> length) {
      post("Started", {{"contentLength", length ? Json(*length) : Json(nullptr)}});
    };
    events.received = [&](std::uint64_t bytes) {
      gathered += bytes;
      // Chunks of 16384 bytes arriving after 10, 30 and 55 ms make one Progress event of 49152
      // bytes, sent at 55 ms.
      if (std::chrono::steady_clock::now() - last >= kProgressEvery) flush();
    };
    // The flush sends what the last interval gathered, so the chunk lengths add up to all bytes
    // received before "Finished" goes out. That event does not mean success: checking and
    // installing can still fail, and only the command's answer tells.
    events.finished = [&] {
      flush();
      post("Finished", nullptr);
    };
    std::optional<std::string> error;
    try {
      error = fetch_and_install(request, events, cancelled);
    } catch (const std::exception& e) {
      error = std::string("the update cannot be installed: ") + e.what();
    }
    return [weak, waiting, error = std::move(error)]() mutable {
      const auto self = weak.lock();
      if (!self || !*waiting) return;
      if (error) {
        (*waiting)->reject(std::move(*error));
      } else {
        (*waiting)->resolve(nullptr);
      }
    };
  };
  if (!installs_.start(platform, std::move(job))) {
    (*waiting)->reject("an update is being installed already");
  }
}

}  // namespace

// The command lambdas own the Updates object; setup and the document hook hold it weakly, so they
// do not prolong its life.
Plugin plugin(Options options) {
  auto updates = std::make_shared<Updates>(std::move(options));
  // Registered for the separate download and install steps, so that a page calling them gets a
  // plain reason.
  const auto not_available = [](Invocation& call, const CommandContext&) { call.reject(std::string(kNotAvailable)); };
  Plugin p;
  p.name = "updater";
  p.commands = {
      {"check", [updates](Invocation& call, const CommandContext& context) { updates->check(call, context); }},
      {"download", not_available},
      {"install", not_available},
      {"download_and_install",
       [updates](Invocation& call, const CommandContext& context) { updates->download_and_install(call, context); }},
  };
  std::weak_ptr<Updates> weak = updates;
  p.setup = [weak](App& app) {
    // What a download or an install killed mid-way left goes before anything else runs.
    const auto found = find_install_layout(program_path());
    if (const auto* layout = std::get_if<InstallLayout>(&found)) clear_stale(*layout);
    app.on_document_gone([weak](const std::string& label) {
      if (const auto self = weak.lock()) self->forget(label);
    });
  };
  return p;
}

}  // namespace shell::updater
