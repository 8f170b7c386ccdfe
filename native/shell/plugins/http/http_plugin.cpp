// The page commands of the "http" plugin: requests by id, made on worker threads and
// answered on the event loop.

#include <map>
#include <memory>
#include <tuple>

#include "client.h"
#include "shell/app.h"
#include "shell/args.h"
#include "shell/plugins/http.h"
#include "workers.h"

namespace shell::http {
namespace {

constexpr std::string_view kGone = "the page that made the request went away";

using Rid = std::uint32_t;

// The request as the page wrote it, checked for types only; fetch() checks address, method and
// headers before anything is sent.
struct ClientConfig {
  std::string method;
  std::string url;
  Headers headers;
  std::optional<Bytes> data;
};

struct FetchArgs {
  ClientConfig config;
};

struct RidArgs {
  Rid rid = 0;
};

Fault read_byte(const Json& value, std::uint8_t& out) {
  // The type is tested before the value is read, so -1 and 1.5 are refused there and 256 by the
  // range.
  if (!value.is_number_unsigned() || value.get<std::uint64_t>() > 255) return invalid_value(value, "a byte");
  out = static_cast<std::uint8_t>(value.get<std::uint64_t>());
  return {};
}

// `method` and `url` must be present, while `headers` and `data` may be missing or null. Other
// fields are ignored.
Fault read_client_config(const Json& value, ClientConfig& out) {
  if (!value.is_object()) return invalid_type(value, record_expected("ClientConfig"));
  const auto text = [&](const char* key, std::string& into) -> Fault {
    const auto it = value.find(key);
    if (it == value.end()) return missing_field(key);
    return read_string(*it, into);
  };
  if (auto fault = text("method", out.method)) return fault;
  if (auto fault = text("url", out.url)) return fault;
  if (const auto it = value.find("headers"); it != value.end() && !it->is_null()) {
    if (auto fault = read_headers(*it, out.headers)) return fault;
  }
  if (const auto it = value.find("data"); it != value.end() && !it->is_null()) {
    // emplace() makes the body exist before it is filled, so an empty list is an empty body and
    // not a missing one; fetch() then refuses it for GET and HEAD.
    if (auto fault = read_sequence<std::uint8_t, read_byte>(*it, out.data.emplace())) return fault;
  }
  return {};
}

const auto fetch_args = std::tuple{arg("clientConfig", &FetchArgs::config, read_client_config)};
// Shared by the four commands that take only an id, whether it names a request or a body.
const auto rid_args = std::tuple{arg("rid", &RidArgs::rid, read_u32)};

// A list of pairs and not an object, since an answer may repeat a header, as with Set-Cookie.
Json headers_json(const Headers& headers) {
  Json list = Json::array();
  for (const auto& [name, value] : headers) list.push_back(Json::array({name, value}));
  return list;
}

// The requests and unread bodies of every window, on the event-loop thread.
class Fetches : public std::enable_shared_from_this<Fetches> {
public:
  explicit Fetches(Limits limits) : limits_(limits), workers_(limits.max_running) {}

  void fetch(Invocation& call, const CommandContext& context);
  void send(Invocation& call);
  void read_body(Invocation& call);
  void cancel(Invocation& call);
  void cancel_body(Invocation& call);
  // Everything of the window's page, which has gone away.
  void forget(const std::string& window);

private:
  // The result and the fetch_send call can arrive in either order. Each is stored here, and
  // whichever comes second triggers answer(), which removes the entry.
  struct Request {
    std::string window;
    Workers::Id job = 0;
    std::optional<ClientResult> result;
    std::optional<Invocation> waiting;  // fetch_send
  };
  // Kept from the moment fetch_send is answered until the page reads or cancels it, or goes away.
  struct Body {
    std::string window;
    Bytes bytes;
  };

  void finished(Rid rid, ClientResult result);
  void answer(Rid rid, Request& request);
  std::size_t open_in(const std::string& window) const;
  template <class Map>
  typename Map::iterator find(Map& map, Rid rid, const Invocation& call);

  Limits limits_;
  std::map<Rid, Request> requests_;
  std::map<Rid, Body> bodies_;
  // Requests and bodies draw from the same counter, so the id of a request is not reused for its
  // body.
  Rid next_rid_ = 1;
  // Last, so that its threads are stopped before the maps go.
  Workers workers_;
};

template <class Map>
typename Map::iterator Fetches::find(Map& map, Rid rid, const Invocation& call) {
  const auto it = map.find(rid);
  // Another window's ids are not there for this one.
  if (it == map.end() || it->second.window != call.caller().window) return map.end();
  return it;
}

// Unread bodies count as well as requests: with a limit of 2, one request under way and one unread
// body leave no room for another fetch.
std::size_t Fetches::open_in(const std::string& window) const {
  std::size_t count = 0;
  for (const auto& [rid, r] : requests_) count += r.window == window;
  for (const auto& [rid, b] : bodies_) count += b.window == window;
  return count;
}

// Checks everything the page gave, starts the exchange on a worker and resolves at once with an
// id. The answer itself is collected with fetch_send.
void Fetches::fetch(Invocation& call, const CommandContext& context) {
  FetchArgs args;
  if (auto fault = read_args(call.payload(), "fetch", fetch_args, args)) {
    call.reject(std::move(*fault));
    return;
  }
  ClientConfig& config = args.config;
  // The canonical form is what gets matched and requested; config.url serves only to show the page
  // its own text in the error.
  const auto url = canonical_url(config.url);
  if (!url || !scope_allows(context.scopes, *url)) {
    call.reject(std::string(kScopeError) + config.url);
    return;
  }
  if (!known_method(config.method)) {
    call.reject("method " + config.method.substr(0, 32) + " is not supported");
    return;
  }
  if (config.data && (config.method == "GET" || config.method == "HEAD")) {
    call.reject("a " + config.method + " request cannot have a body");
    return;
  }
  for (const auto& [name, value] : config.headers) {
    if (auto fault = header_fault(name, value)) {
      call.reject(std::move(*fault));
      return;
    }
  }
  const std::string& window = call.caller().window;
  if (open_in(window) >= limits_.max_open_per_window) {
    call.reject("too many requests open in this window (" + std::to_string(limits_.max_open_per_window) + ")");
    return;
  }

  // The id is taken before the job starts because the job carries it. A start that is refused just
  // leaves a gap in the numbers.
  const Rid rid = next_rid_++;
  ClientRequest request{config.method, *url, std::move(config.headers), std::move(config.data)};
  // The values are matched by position, so their order must follow the fields of ClientLimits.
  // `stall` is not given and stays zero, which means no bound.
  const ClientLimits client{limits_.connect_timeout, limits_.timeout, limits_.max_body, limits_.max_redirects};
  // Redirect targets must lie within the same scopes as the first address.
  std::vector<CommandScope> scopes;
  // The context lends pointers, but the job runs on another thread and may outlast this command,
  // so it gets copies.
  for (const CommandScope* scope : context.scopes) scopes.push_back(*scope);
  // The job holds no strong pointer, because Fetches owns the workers and would otherwise be kept
  // alive by its own running job.
  std::weak_ptr<Fetches> weak = weak_from_this();
  auto job = [request = std::move(request), client, scopes = std::move(scopes), rid,
              weak](const std::atomic<bool>& cancelled) mutable -> Workers::Finish {
    // Built inside the job so that the pointers refer to the job's own copies, wherever the lambda
    // was moved before it ran.
    std::vector<const CommandScope*> pointers;
    for (const auto& scope : scopes) pointers.push_back(&scope);
    const RedirectCheck check = [&](const std::string& target) -> std::optional<std::string> {
      if (scope_allows(pointers, target)) return std::nullopt;
      return std::string(kScopeError) + target;
    };
    ClientResult result;
    // An exception becomes a failed result, so the page's fetch_send is still answered with a
    // reason.
    try {
      result = perform(std::move(request), client, check, cancelled);
    } catch (const std::exception& e) {
      result = {std::nullopt, std::string("request failed: ") + e.what()};
    }
    // This part touches the maps through finished() and so belongs on the event-loop thread,
    // unlike the exchange above. If Fetches is gone by then, the result is dropped.
    return [weak, rid, result = std::move(result)]() mutable {
      if (const auto self = weak.lock()) self->finished(rid, std::move(result));
    };
  };
  const auto job_id = workers_.start(context.app.platform(), std::move(job));
  if (!job_id) {
    call.reject("too many requests under way (" + std::to_string(limits_.max_running) + ")");
    return;
  }
  // The entry is added after the start, which relies on finished() not running before this line:
  // it would find no entry and drop the result. `window` refers into the call, so it is copied
  // here before the call is resolved.
  requests_.emplace(rid, Request{window, *job_id, std::nullopt, std::nullopt});
  call.resolve(rid);
}

void Fetches::send(Invocation& call) {
  RidArgs args;
  if (auto fault = read_args(call.payload(), "fetch_send", rid_args, args)) {
    call.reject(std::move(*fault));
    return;
  }
  const auto it = find(requests_, args.rid, call);
  if (it == requests_.end()) {
    call.reject("request " + std::to_string(args.rid) + " not found");
    return;
  }
  // A second fetch_send would overwrite the waiting call and leave the first one without its
  // answer.
  if (it->second.waiting) {
    call.reject("request " + std::to_string(args.rid) + " is being sent already");
    return;
  }
  // The call is moved into the entry even when the result is there already, since answer() takes
  // both from it. `call` must not be used after this.
  it->second.waiting.emplace(std::move(call));
  if (it->second.result) answer(args.rid, it->second);
}

void Fetches::finished(Rid rid, ClientResult result) {
  const auto it = requests_.find(rid);
  if (it == requests_.end()) return;  // cancelled meanwhile
  it->second.result = std::move(result);
  if (it->second.waiting) answer(rid, it->second);
}

// Needs both `waiting` and `result` to be set. `request` lives inside the map, so all that is
// needed is moved or copied out before erase() destroys it.
void Fetches::answer(Rid rid, Request& request) {
  Invocation call = std::move(*request.waiting);
  ClientResult result = std::move(*request.result);
  const std::string window = request.window;
  requests_.erase(rid);
  if (!result.response) {
    call.reject(std::move(result.error));
    return;
  }
  ClientResponse& response = *result.response;
  // The body gets an id of its own, which the page receives as `rid` and passes to
  // fetch_read_body. The request's id is no longer known from here on.
  const Rid body = next_rid_++;
  bodies_.emplace(body, Body{window, std::move(response.body)});
  call.resolve({{"status", response.status},
                {"statusText", response.status_text},
                {"url", response.url},
                {"headers", headers_json(response.headers)},
                {"rid", body}});
}

void Fetches::read_body(Invocation& call) {
  RidArgs args;
  if (auto fault = read_args(call.payload(), "fetch_read_body", rid_args, args)) {
    call.reject(std::move(*fault));
    return;
  }
  const auto it = find(bodies_, args.rid, call);
  if (it == bodies_.end()) {
    call.reject("response " + std::to_string(args.rid) + " not found");
    return;
  }
  // Reading takes the body away and frees its place in the window's limit, so a second read of the
  // same id is answered with "not found".
  const Bytes bytes = std::move(it->second.bytes);
  bodies_.erase(it);
  call.resolve(Json(bytes));
}

void Fetches::cancel(Invocation& call) {
  RidArgs args;
  if (auto fault = read_args(call.payload(), "fetch_cancel", rid_args, args)) {
    call.reject(std::move(*fault));
    return;
  }
  // Cancelling what has ended already is no error.
  if (const auto it = find(requests_, args.rid, call); it != requests_.end()) {
    // The job may have finished with its result still on the way; finished() then finds no entry
    // and ignores it. The waiting fetch_send is rejected before erase() destroys it, while the
    // cancel call itself resolves.
    workers_.cancel(it->second.job);
    if (it->second.waiting) it->second.waiting->reject(std::string(kCancelled));
    requests_.erase(it);
  }
  call.resolve();
}

void Fetches::cancel_body(Invocation& call) {
  RidArgs args;
  if (auto fault = read_args(call.payload(), "fetch_cancel_body", rid_args, args)) {
    call.reject(std::move(*fault));
    return;
  }
  // An unknown id, a body already read and another window's id are all passed over, and the call
  // resolves the same.
  if (const auto it = find(bodies_, args.rid, call); it != bodies_.end()) bodies_.erase(it);
  call.resolve();
}

void Fetches::forget(const std::string& window) {
  for (auto it = requests_.begin(); it != requests_.end();) {
    if (it->second.window != window) {
      ++it;
      continue;
    }
    workers_.cancel(it->second.job);
    if (it->second.waiting) it->second.waiting->reject(std::string(kGone));
    // erase() returns the next entry, so the iterator advances only once in either branch.
    it = requests_.erase(it);
  }
  // Bodies have no running job and no waiting call, so dropping them is enough.
  std::erase_if(bodies_, [&](const auto& entry) { return entry.second.window == window; });
}

}  // namespace

Plugin plugin(Limits limits) {
  // fetch() uses weak_from_this(), which gives a usable pointer only when a shared_ptr owns the
  // object.
  auto fetches = std::make_shared<Fetches>(limits);
  Plugin p;
  p.name = "http";
  p.commands = {
      {"fetch", [fetches](Invocation& call, const CommandContext& context) { fetches->fetch(call, context); }},
      {"fetch_send", [fetches](Invocation& call, const CommandContext&) { fetches->send(call); }},
      {"fetch_read_body", [fetches](Invocation& call, const CommandContext&) { fetches->read_body(call); }},
      {"fetch_cancel", [fetches](Invocation& call, const CommandContext&) { fetches->cancel(call); }},
      {"fetch_cancel_body", [fetches](Invocation& call, const CommandContext&) { fetches->cancel_body(call); }},
  };
  // The command handlers own Fetches. The listener given to the app holds it weakly, so it does
  // not keep it alive once the handlers are gone.
  std::weak_ptr<Fetches> weak = fetches;
  p.setup = [weak](App& app) {
    app.on_document_gone([weak](const std::string& label) {
      if (const auto self = weak.lock()) self->forget(label);
    });
  };
  return p;
}

}  // namespace shell::http
