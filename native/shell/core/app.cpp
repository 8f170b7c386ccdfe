/*
 * Joins the native platform, the command handlers and the pages: it creates the windows, answers
 * the calls their pages make and carries events between pages and native code. A page's message
 * enters at on_message(); dispatch() checks the sender, the size and the number of open calls
 * before reading it, and run_command() then finds the command, asks the access table and runs it.
 * Event commands that emit end in deliver(), which native emits reach too. Plugins and the setup
 * must be added before on_ready() to take part in the start.
 */
#include "shell/app.h"

#include <glib.h>
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <variant>

#include "page_scripts.h"
#include "shell/page_script.h"

namespace shell {

struct App::PageListener {
  ListenerId id;
  std::string window;
  std::string event;
  std::int64_t handler;
};

struct App::NativeListener {
  ListenerId id;
  std::string event;
  EventHandler handler;
  std::optional<std::string> target;
};

namespace {

constexpr std::string_view kPluginPrefix = "plugin:";
constexpr std::string_view kEventPlugin = "event";

// Text that is not valid UTF-8 gets replacement characters, where the library's default would
// throw.
std::string dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// "plugin:<name>|<command>" → {name, command}; nothing for other keys.
std::optional<std::pair<std::string, std::string>> split_plugin_key(std::string_view key) {
  if (!key.starts_with(kPluginPrefix)) return std::nullopt;
  key.remove_prefix(kPluginPrefix.size());
  const auto bar = key.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  return std::pair{std::string(key.substr(0, bar)), std::string(key.substr(bar + 1))};
}

// Put into every event delivered to a page, and known to the page API only: a page's own
// scripts cannot hand its listeners an event that did not come from here.
const std::string& dispatch_key() {
  // Made on first use and the same for the whole run: page_scripts_for() hands it to the page API
  // and deliver() sends it along, so the two must agree. The 16 bytes become 32 hex digits and a
  // NUL, 33 characters.
  static const std::string key = [] {
    // Must come before randombytes_buf(). It returns 1 when the library is set up already, so a
    // negative result alone is a failure.
    if (sodium_init() < 0) std::abort();
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return std::string(hex);
  }();
  return key;
}

// How long the hidden windows' pages wait for the first page's first frame.
constexpr std::chrono::milliseconds kFirstPaintWait{3000};

constexpr int kMaxDepth = 128;
constexpr std::size_t kMaxErrorText = 300;

// The message's JSON, or what is wrong with it. Nothing nested deeper than kMaxDepth is built:
// the parser's callback drops it as it is read.
std::variant<Json, std::string> read_message(std::string_view text) {
  // The parser would take a NUL for the end of the text.
  if (text.find('\0') != std::string_view::npos) return std::string("malformed message: it holds a NUL character");
  bool too_deep = false;
  Json value;
  try {
    // Returning false discards the value, which is no error to the parser, hence the flag. Once
    // set, it drops all that follows as well.
    value = Json::parse(text, [&](int depth, Json::parse_event_t, Json&) {
      if (depth > kMaxDepth) too_deep = true;
      return !too_deep;
    });
  } catch (const Json::parse_error& e) {
    if (too_deep) return "malformed message: nested deeper than " + std::to_string(kMaxDepth) + " levels";
    std::string what = e.what();
    // The library's text begins like "[json.exception.parse_error.101] "; what the page gets
    // starts after the bracket and is cut at 300 bytes.
    if (const auto end = what.find("] "); what.starts_with("[json.exception.") && end != std::string::npos) {
      what.erase(0, end + 2);
    }
    if (what.size() > kMaxErrorText) what = what.substr(0, kMaxErrorText) + "…";
    return "malformed message: " + what;
  }
  // A text that is too deep but well formed parses without an exception, so the flag is looked at
  // here too.
  if (too_deep) return "malformed message: nested deeper than " + std::to_string(kMaxDepth) + " levels";
  return value;
}

}  // namespace

App::App(AppConfig config, Platform& platform, const AccessTable& access, AppOptions options)
    : config_(std::move(config)), platform_(platform), access_(access), options_(options) {
  // The window notices come from the shell alone.
  reserved_prefixes_.push_back(kWindowEventPrefix);
  // From here on the platform calls back into this object, which must therefore stay where it is
  // until the destructor detaches it.
  platform_.set_events(this);
}

// The timer's callback holds `this` and would otherwise run on a dead object.
App::~App() {
  if (first_paint_wait_) platform_.remove_timer(*first_paint_wait_);
  platform_.set_events(nullptr);
}

void App::set_command_handler(CommandHandler handler) {
  commands_ = std::move(handler);
}

// A window gets the scripts of the plugins known when it is created, so one added later reaches
// new windows only, and its setup is not run after on_ready().
void App::add_plugin(Plugin plugin) {
  plugins_.push_back(std::move(plugin));
}

void App::set_setup(std::function<void(App&)> setup) {
  setup_ = std::move(setup);
}

void App::on_window_event(std::function<void(const WindowEvent&)> handler) {
  window_handlers_.push_back(std::move(handler));
}

void App::on_exit_request(std::function<void(ExitRequest&)> handler) {
  exit_handlers_.push_back(std::move(handler));
}

void App::on_page_load(std::function<void(const PageLoadEvent&)> handler) {
  page_load_handlers_.push_back(std::move(handler));
}

// Two things end a document: another one committed in its window, or the window destroyed. The
// first load of a window is reported as well, so `gone` must cope with a label it has nothing for.
// It is copied into both handlers, which outlive this call.
void App::on_document_gone(const std::function<void(const std::string& label)>& gone) {
  on_page_load([gone](const PageLoadEvent& event) {
    if (event.phase == LoadPhase::Committed) gone(event.label);
  });
  on_window_event([gone](const WindowEvent& event) {
    if (event.kind == WindowEventKind::Destroyed) gone(event.label);
  });
}
void App::on_menu_event(std::function<void(const MenuEvent&)> handler) {
  menu_handlers_.push_back(std::move(handler));
}

void App::on_tray_event(std::function<void(const TrayEvent&)> handler) {
  tray_handlers_.push_back(std::move(handler));
}

void App::reserve_event_prefix(std::string prefix) {
  reserved_prefixes_.push_back(std::move(prefix));
}

void App::restrict_page_events(EventRules rules) {
  page_event_rules_.push_back(std::move(rules));
}

const EventRules* App::page_event_rules(std::string_view window) const {
  // The first rules that cover the window win, so the order of the restrict_page_events() calls
  // matters. Null means that no rules limit the window, though the reserved prefixes still hold.
  for (const auto& rules : page_event_rules_) {
    if (rules_cover(rules, window)) return &rules;
  }
  return nullptr;
}

int App::run() {
  return platform_.run();
}

// Handlers may prevent this one; exit() quits without asking them.
void App::request_exit(int code) {
  if (ask_exit_handlers(code, ExitOrigin::Application)) platform_.quit(code);
}

void App::exit(int code) {
  platform_.quit(code);
}

std::string App::local_url(std::string_view path) const {
  const std::string base = config_.dev_url.empty() ? config_.local.origin() : config_.dev_url;
  return base + std::string(path);
}

bool App::is_local_url(std::string_view url) const {
  const auto origin = origin_of(url);
  if (!origin) return false;
  // The application's own origin counts at its scheme's default port alone, while the development
  // address is compared as a whole origin.
  if (origin->scheme == config_.local.scheme && origin->host == config_.local.host &&
      origin->port == default_port(origin->scheme)) {
    return true;
  }
  if (config_.dev_url.empty()) return false;
  return origin == origin_of(config_.dev_url);
}

bool App::is_local_document(std::string_view url, std::string_view origin) const {
  // Spelled exactly: the engine gives "LOCALHOST" or "%6cocalhost" origins of their own, and
  // the scheme serves neither.
  std::vector<std::string> local{config_.local.origin()};
  if (const auto dev = origin_of(config_.dev_url); dev && !config_.dev_url.empty()) local.push_back(dev->to_string());
  if (std::find(local.begin(), local.end(), origin) == local.end()) return false;
  if (!url.starts_with(origin)) return false;
  const std::string_view rest = url.substr(origin.size());
  return (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') && is_local_url(url);
}

std::string App::page_scripts_for(const WindowConfig& window) const {
  const Json meta = {{"currentWindow", {{"label", window.label}}}, {"currentWebview", {{"label", window.label}}}};
  const auto& sources = page_script_sources();
  std::string script = sources.at("core") + "(" + dump(meta) + ", " + dump(dispatch_key()) + ");\n";
  for (const auto& plugin : plugins_) {
    if (plugin.script.empty()) continue;
    // One plugin's broken script must not take the others down.
    script += "try {\n" + plugin.script + "\n} catch (e) { console.error('page script of " + plugin.name +
              " failed', e); }\n";
  }
  return script;
}

WindowSpec App::spec_for(const WindowConfig& window) const {
  WindowSpec spec;
  spec.config = window;
  // Window lists and task switchers show the title; an empty one reads as a nameless window.
  if (spec.config.title.empty()) spec.config.title = config_.product_name;
  // A leading '/' means a path below the local base; anything else is taken as a full address, and
  // spec.local is worked out from the result.
  spec.url = window.url.starts_with('/') ? local_url(window.url) : window.url;
  spec.local = is_local_url(spec.url);
  spec.scripts.push_back({page_scripts_for(window), {}});
  for (const auto& script : window.init_scripts) spec.scripts.push_back({script.source, script.only_on});
  return spec;
}

bool App::create_window(const WindowConfig& window) {
  if (platform_.has_window(window.label)) return false;
  for (const auto& script : window.init_scripts) {
    for (const auto& pattern : script.only_on) {
      // The web view would take such a pattern and never run the script.
      if (!valid_page_script_pattern(pattern)) {
        std::fprintf(stderr, "shell: window %s: the page script pattern %s is not one the web view can match\n",
                     window.label.c_str(), pattern.c_str());
        return false;
      }
    }
  }
  return platform_.create_window(spec_for(window));
}

// --- Platform events -------------------------------------------------------------------

void App::on_ready() {
  ready_ = true;
  // The windows shown at start come first and load at once; the hidden ones load once the
  // first page has drawn (on_page_load), so that nothing delays the first window.
  std::vector<const WindowConfig*> order;
  for (const auto& w : config_.windows)
    if (w.visible) order.push_back(&w);
  for (const auto& w : config_.windows)
    if (!w.visible) order.push_back(&w);
  for (const WindowConfig* w : order) {
    WindowSpec spec = spec_for(*w);
    // Each window starts hidden, whatever its settings say, and those meant to be seen are shown
    // at the end, after the setups have run. load_now keeps the setting, which the spec's own copy
    // no longer shows.
    spec.config.visible = false;
    spec.load_now = w->visible;
    if (!platform_.create_window(spec)) {
      std::fprintf(stderr, "shell: cannot create window %s\n", w->label.c_str());
      continue;
    }
    if (!spec.load_now) deferred_loads_.push_back({w->label, spec.url});
  }
  if (config_.tray && !platform_.create_tray(*config_.tray)) {
    std::fprintf(stderr, "shell: cannot create tray icon %s\n", config_.tray->id.c_str());
  }
  // The setups run with the windows and the tray already created, the plugins' before the
  // application's own.
  for (auto& plugin : plugins_) {
    if (plugin.setup) plugin.setup(*this);
  }
  if (setup_) setup_(*this);
  for (const auto& w : config_.windows) {
    if (w.visible && platform_.is_visible(w.label) == false) platform_.show(w.label);
  }
  // With no visible window there is no first page to wait for, so this call starts the hidden
  // pages. The empty label makes on_page_load() skip the wait and the page load handlers.
  if (std::none_of(config_.windows.begin(), config_.windows.end(), [](auto& w) { return w.visible; })) {
    on_page_load({}, {}, LoadPhase::Finished);
  }
}

void App::on_message(const Caller& caller, std::string message, Responder respond) {
  dispatch(caller, message, std::move(respond));
}

bool App::on_close_requested(const std::string& label) {
  // Lives on the stack: handlers set `prevented` through the event's pointer and must not keep it.
  // All of them run, even after one has prevented the closing. The result is true when the window
  // may close.
  CloseRequest request{label};
  const WindowEvent event{WindowEventKind::CloseRequested, label, &request, {}};
  for (auto& handler : window_handlers_) handler(event);
  return !request.prevented;
}

void App::on_destroyed(const std::string& label) {
  // The window's state goes before the handlers run, so one that creates a window with the same
  // label again does not lose the new listeners. Calls still waiting hold their own share of the
  // counter.
  std::erase_if(page_listeners_, [&](const PageListener& l) { return l.window == label; });
  std::erase_if(deferred_loads_, [&](const auto& d) { return d.first == label; });
  in_flight_.erase(label);
  const WindowEvent event{WindowEventKind::Destroyed, label, nullptr, {}};
  for (auto& handler : window_handlers_) handler(event);
}

void App::on_focus_changed(const std::string& label, bool focused) {
  const WindowEvent event{focused ? WindowEventKind::Focused : WindowEventKind::Blurred, label, nullptr, {}};
  for (auto& handler : window_handlers_) handler(event);
}

void App::on_moved(const std::string& label, Point outer) {
  emit_to(label, kWindowMovedEvent, Json{{"x", outer.x}, {"y", outer.y}});
}

void App::on_pointer_crossed(const std::string& label, bool over) {
  const WindowEvent event{over ? WindowEventKind::PointerOver : WindowEventKind::PointerLeft, label, nullptr, {}};
  for (auto& handler : window_handlers_) handler(event);
}

void App::on_pointer_moved(const std::string& label) {
  const WindowEvent event{WindowEventKind::PointerMoved, label, nullptr, {}};
  for (auto& handler : window_handlers_) handler(event);
}

void App::on_page_load(const std::string& label, const std::string& url, LoadPhase phase) {
  if (phase == LoadPhase::Committed) {
    // The old document and its listeners are gone.
    std::erase_if(page_listeners_, [&](const PageListener& l) { return l.window == label; });
  }
  // The wait is started once: while it runs the timer is set, and afterwards the list is empty.
  // Whichever of the paint and the timer comes second finds nothing left to load.
  if (phase == LoadPhase::Finished && !deferred_loads_.empty() && !first_paint_wait_) {
    if (label.empty()) {
      load_deferred();
    } else {
      // The hidden pages share the first page's web process, where making their views alone
      // would hold up its first frame: they wait for it, or for kFirstPaintWait at most.
      first_paint_wait_ = platform_.add_timer(kFirstPaintWait, [this] { load_deferred(); });
      // This callback is not withdrawn by the destructor as the timer is, so the weak pointer
      // tells whether the object still exists.
      platform_.when_painted(label, [this, alive = std::weak_ptr<void>(alive_)] {
        if (!alive.expired()) load_deferred();
      });
    }
  }
  if (label.empty()) return;
  const PageLoadEvent event{label, url, phase};
  for (auto& handler : page_load_handlers_) handler(event);
}

void App::load_deferred() {
  // Both members are emptied before their contents are used, so a page load reported from within
  // load_url() finds no list to start again.
  if (first_paint_wait_) platform_.remove_timer(*std::exchange(first_paint_wait_, std::nullopt));
  for (const auto& [window, address] : std::exchange(deferred_loads_, {})) {
    // One shown meanwhile has its page already.
    if (platform_.url(window).empty()) platform_.load_url(window, address);
  }
}

void App::on_theme_changed(const std::string& label, Theme theme) {
  const WindowEvent event{WindowEventKind::ThemeChanged, label, nullptr, theme};
  for (auto& handler : window_handlers_) handler(event);
}

bool App::on_exit_requested(int code) {
  return ask_exit_handlers(code, ExitOrigin::System);
}

bool App::ask_exit_handlers(int code, ExitOrigin origin) {
  ExitRequest request{code, false, origin};
  for (auto& handler : exit_handlers_) handler(request);
  return !request.prevented;
}

void App::on_menu_item(const std::string& id) {
  const MenuEvent event{id};
  // Copy first: a handler may add another.
  const auto handlers = menu_handlers_;
  for (const auto& handler : handlers) handler(event);
}

void App::on_tray_activated(const std::string& tray_id) {
  const TrayEvent event{tray_id};
  const auto handlers = tray_handlers_;
  for (const auto& handler : handlers) handler(event);
}

// With no handler set the answer is no, given at once; otherwise the handler takes over `answer`.
void App::on_permission_request(const PermissionRequest& request, PermissionAnswer answer) {
  if (!permission_handler_) {
    answer(false);
    return;
  }
  permission_handler_(request, std::move(answer));
}

void App::on_permission_query(const PermissionRequest& request, PermissionStateAnswer answer) {
  if (!permission_query_handler_) {
    answer(PermissionState::Denied);
    return;
  }
  permission_query_handler_(request, std::move(answer));
}

// --- Command channel -------------------------------------------------------------------

void App::dispatch(const Caller& from, std::string_view message, Responder respond) {
  Caller caller = identify(from);
  // Who may call is decided before the message is read: a page that may call nothing (a
  // foreign page, a frame) costs no more than its refusal, whatever it sends.
  // The grants are fixed for the program's life; only whether app commands are open can
  // change (as commands are added), so a refusal that depends on it is not for good.
  auto refusal = [&](std::string text, bool for_good) {
    Reply reply = Reply::error(std::move(text));
    reply.whole_document = for_good;
    respond(std::move(reply));
  };
  if (!caller.main_frame) {
    refusal("Commands are not allowed from a frame inside the page", true);
    return;
  }
  // Without application permissions the app commands do not depend on the table, so a table with
  // nothing for this page does not yet mean that it may call nothing.
  const bool open_app_commands = !access_.check_app_commands && !commands_.names.empty();
  if (!open_app_commands &&
      !may_call_anything(access_, {{}, caller.window, caller.webview, caller.local, caller.url})) {
    refusal("Commands are not allowed by ACL from this page", access_.check_app_commands);
    return;
  }
  if (message.size() > options_.max_message_bytes) {
    respond(Reply::error("message of " + std::to_string(message.size()) + " bytes is over the limit of " +
                         std::to_string(options_.max_message_bytes)));
    return;
  }
  // One counter per web view, made at its first call that gets this far. It is shared with the
  // responders below, so it outlives the map entry that on_destroyed() erases.
  auto& in_flight = in_flight_[caller.webview];
  if (!in_flight) in_flight = std::make_shared<std::atomic<std::size_t>>(0);
  if (*in_flight >= options_.max_calls_in_flight) {
    respond(Reply::error("too many calls are waiting for an answer"));
    return;
  }

  auto read = read_message(message);
  if (auto* error = std::get_if<std::string>(&read)) {
    respond(Reply::error(std::move(*error)));
    return;
  }
  Json& parsed = std::get<Json>(read);
  if (!parsed.is_object() || !parsed.contains("cmd") || !parsed["cmd"].is_string()) {
    respond(Reply::error("malformed message: expected a JSON object with a command name"));
    return;
  }
  std::string command = parsed["cmd"].get<std::string>();
  // A message without data gives an empty object, and "bytes" wins over "payload" if both are
  // there.
  Payload payload = Json::object();
  if (const auto it = parsed.find("bytes"); it != parsed.end()) {
    if (!it->is_string()) {
      respond(Reply::error("malformed message: bytes must be base64 text"));
      return;
    }
    gsize length = 0;
    guchar* data = g_base64_decode(it->get_ref<const std::string&>().c_str(), &length);
    payload = Bytes(data, data + length);
    g_free(data);
  } else if (const auto p = parsed.find("payload"); p != parsed.end()) {
    payload = std::move(*p);
  }

  // Counted from here until the answer. With a limit of 2 and two calls waiting, a third is turned
  // away until one of them is answered.
  ++*in_flight;
  Invocation call(std::move(command), std::move(payload), std::move(caller),
                  [in_flight, respond = std::move(respond)](Reply reply) {
                    // The slot is freed before the answer goes out, so a call made in response to
                    // it finds room.
                    --*in_flight;
                    respond(std::move(reply));
                  });
  run_command(call);
}

Caller App::identify(const Caller& from) const {
  Caller caller = from;
  if (caller.webview.empty()) caller.webview = caller.window;
  caller.local = is_local_document(caller.url, caller.origin);
  if (caller.local) return caller;
  // Remote grants go by the address, which stands for the document only where the document's
  // own origin agrees with it.
  const auto address = address_of(caller.url);
  // Without that agreement the address is dropped, and the access checks are given an empty one.
  if (!address || address->origin.to_string() != caller.origin) caller.url.clear();
  return caller;
}

// A key is a built-in event command, a plugin's or the application's, in that order of precedence,
// so a plugin named "event" cannot replace the four built-in commands. A command that does not
// exist is refused before access is asked, hence the two different messages.
void App::run_command(Invocation& call) {
  const std::string& key = call.command();
  const Caller& caller = call.caller();

  const PluginCommandFn* plugin_command = nullptr;
  bool event_command = false;
  std::string plugin_name, command_name;
  if (auto split = split_plugin_key(key)) {
    std::tie(plugin_name, command_name) = *split;
    if (plugin_name == kEventPlugin) {
      event_command =
          command_name == "listen" || command_name == "unlisten" || command_name == "emit" || command_name == "emit_to";
    }
    for (const auto& plugin : plugins_) {
      if (plugin.name != plugin_name) continue;
      for (const auto& c : plugin.commands) {
        // The search goes on after a hit, so of two commands with the same plugin and command name
        // the last one added is run.
        if (c.name == command_name) plugin_command = &c.run;
      }
    }
  }
  const bool app_command = !plugin_command && !event_command && commands_.names.contains(key);
  if (!plugin_command && !event_command && !app_command) {
    call.reject("Command " + key + " not found");
    return;
  }

  const AccessDecision decision = decide(access_, {key, caller.window, caller.webview, caller.local, caller.url});
  if (!decision.allowed) {
    call.reject("Command " + key + " not allowed by ACL");
    return;
  }

  // An exception derived from std::exception that leaves a command becomes its rejection instead
  // of travelling up into the platform's callback. The decision's scopes are handed to plugin
  // commands only.
  try {
    if (event_command) {
      serve_event_plugin(call, command_name);
    } else if (plugin_command) {
      (*plugin_command)(call, CommandContext{*this, decision.scopes});
    } else {
      commands_.invoke(call);
    }
  } catch (const std::exception& e) {
    call.reject("Command " + key + " failed: " + e.what());
  }
}

// --- Event bus -------------------------------------------------------------------------

void App::serve_event_plugin(Invocation& call, const std::string& command) {
  const Json* args = std::get_if<Json>(&call.payload());
  if (!args || !args->is_object()) {
    call.reject("invalid args for command plugin:event|" + command + ": expected a JSON object");
    return;
  }
  const auto text = [&](const char* key) -> std::optional<std::string> {
    const auto it = args->find(key);
    if (it == args->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  const auto event = text("event");
  if (!event || !is_valid_event_name(*event)) {
    call.reject("invalid args `event` for command `" + command +
                "`: event names are made of letters, digits, '-', '/', ':' and '_'");
    return;
  }
  const Caller& caller = call.caller();
  const EventRules* rules = page_event_rules(caller.window);

  if (command == "listen") {
    if (rules && !may_listen(*rules, *event)) {
      call.reject("event " + *event + " cannot be listened to in window " + caller.window);
      return;
    }
    const auto handler = args->find("handler");
    if (handler == args->end() || !handler->is_number_integer()) {
      call.reject("invalid args `handler` for command `listen`: expected a callback id");
      return;
    }
    // Page and native listeners draw from the same counter, so an id names one listener at most
    // and unlisten() can look through both lists.
    const ListenerId id = next_listener_++;
    page_listeners_.push_back({id, caller.window, *event, handler->get<std::int64_t>()});
    call.resolve(id);
    return;
  }
  if (command == "unlisten") {
    const auto id = args->find("eventId");
    if (id == args->end() || !id->is_number_unsigned()) {
      call.reject("invalid args `eventId` for command `unlisten`: expected a listener id");
      return;
    }
    const auto value = id->get<ListenerId>();
    // The window is compared too, so a page cannot remove another window's listener by naming its
    // id. An unknown id is not an error: the call resolves just the same.
    std::erase_if(page_listeners_, [&](const PageListener& l) { return l.id == value && l.window == caller.window; });
    call.resolve();
    return;
  }

  // From here the command is "emit" or "emit_to". Both the window's rules and the reserved
  // prefixes must let the name pass.
  if (rules && !may_emit(*rules, *event)) {
    call.reject("event " + *event + " cannot be emitted from window " + caller.window);
    return;
  }
  for (const auto& prefix : reserved_prefixes_) {
    if (event->starts_with(prefix)) {
      call.reject("event " + *event + " can only be emitted by the application");
      return;
    }
  }
  // A payload left out is sent as null. The source is filled from the identified caller, not from
  // the arguments the page sent.
  Event e{*event, args->value("payload", Json()), EventSource{false, caller.window, caller.url, caller.local}, {}, {}};
  if (command == "emit_to") {
    const auto target = text("target");
    if (!target) {
      call.reject("invalid args `target` for command `emit_to`: expected a window label");
      return;
    }
    e.target = *target;
  }
  call.resolve();
  deliver(e);
}

// The name is not checked here; one that is_valid_event_name() refuses is never heard, since each
// way of emitting refuses it as well.
ListenerId App::listen(std::string name, EventHandler handler, std::optional<std::string> target) {
  const ListenerId id = next_listener_++;
  native_listeners_.push_back({id, std::move(name), std::move(handler), std::move(target)});
  return id;
}

void App::unlisten(ListenerId id) {
  std::erase_if(native_listeners_, [&](const NativeListener& l) { return l.id == id; });
  std::erase_if(page_listeners_, [&](const PageListener& l) { return l.id == id; });
}

bool App::emit(const std::string& name, const Json& payload) {
  if (!is_valid_event_name(name)) return false;
  deliver({name, payload, EventSource{}, {}, {}});
  return true;
}

bool App::emit_to(const std::string& label, const std::string& name, const Json& payload) {
  if (!is_valid_event_name(name)) return false;
  deliver({name, payload, EventSource{}, label, {}});
  return true;
}

bool App::emit_to_ordered(const std::string& label, const std::string& name, const OrderedJson& payload) {
  if (!is_valid_event_name(name)) return false;
  // Pages get this text with its keys in the order given, while native listeners get the parsed
  // value, which does not keep it. Braced arguments are evaluated left to right, so the text is
  // parsed before it is moved away.
  std::string text = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
  deliver({name, Json::parse(text), EventSource{}, label, std::move(text)});
  return true;
}

void App::deliver(const Event& event) {
  const Json source = event.source.native
                          ? Json{{"kind", "native"}}
                          : Json{{"kind", "page"}, {"window", event.source.window}, {"url", event.source.url}};
  const std::string payload = event.payload_text.empty() ? dump(event.payload) : event.payload_text;
  // Copy first: a handler may listen or unlisten while we walk.
  const auto pages = page_listeners_;
  for (const auto& l : pages) {
    if (l.event != event.name || (event.target && *event.target != l.window)) continue;
    // A listener there hears only the senders its window's rules name.
    if (const EventRules* rules = page_event_rules(l.window); rules && !may_hear(*rules, event.name, event.source)) {
      continue;
    }
    std::string message = dump(
        Json{{"id", l.id}, {"handler", l.handler}, {"event", event.name}, {"source", source}, {"key", dispatch_key()}});
    // The payload goes in as text ahead of the closing brace, dumped once for all listeners and
    // with its order kept: {"id":3} would become {"id":3,"payload":null}.
    message.insert(message.size() - 1, ",\"payload\":" + payload);
    // The guard makes the script do nothing in a document without the page API.
    platform_.evaluate_script(l.window, "window.__SHELL__&&window.__SHELL__.__dispatch(" + message + ")");
  }
  // Walking a copy also means that a listener removed by an earlier handler is still called for
  // this event.
  const auto natives = native_listeners_;
  for (const auto& l : natives) {
    if (l.event != event.name) continue;
    // Native listeners are looser than pages: one without a target hears targeted events as well,
    // and one for "main" hears events for "main" and untargeted ones, but not those for "other".
    if (l.target && event.target && *l.target != *event.target) continue;
    l.handler(event);
  }
}

}  // namespace shell
