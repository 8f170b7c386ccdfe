/*
 * Decides whether a page's device request is allowed, refused or put to the user, and keeps the
 * user's answer for the site's microphone. The two handlers installed by the constructor read the
 * stored choice and pass it to decide or query_state, which touch no state of their own. An Ask
 * result goes to State::ask, which queues the answer callback, shows one dialog and saves the
 * result through PermissionStore. Origins are put through normal_origin before they are compared
 * or used as keys. The handlers and the dialog callback hold the shared State weakly, so each must
 * lock it before acting.
 */
#include "permissions/media_permissions.h"

#include <glib.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "app/app_config.h"
#include "report/report.h"
#include "shell/origin.h"
#include "windows/language.h"

namespace zarevo {

namespace {

constexpr std::string_view kAllowed = "allowed";
constexpr std::string_view kDenied = "denied";

// A missing text and an empty one both give the fallback, so the dialog never shows a blank label.
std::string text_of(const shell::Json& texts, const char* key, const char* fallback) {
  const std::string* text = find_text(texts, "desktop", key);
  return text && !text->empty() ? *text : fallback;
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  // The search resumes behind the inserted text, so a replacement that itself contains `from` is
  // not expanded again. `from` must not be empty.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The check for an empty site matters: normal_origin gives empty for anything it cannot parse, and
// without it an unparsable site and an unparsable request would compare equal.
bool in_site_main(const shell::PermissionRequest& request, std::string_view site_origin) {
  const std::string site = normal_origin(site_origin);
  return request.label == "main" && !site.empty() && normal_origin(request.origin) == site;
}

// A request for the microphone together with another kind has two entries and fails here, so a
// microphone choice never carries the other device with it.
bool only(const shell::PermissionRequest& request, shell::PermissionKind kind) {
  return request.kinds.size() == 1 && request.kinds.front() == kind;
}

}  // namespace

// Only composes the path; nothing is created here.
std::filesystem::path permission_folder() {
  return std::filesystem::path(g_get_user_data_dir()) / kIdentifier / "permissions";
}

std::string normal_origin(std::string_view origin) {
  const auto parsed = shell::origin_of(origin);
  if (!parsed || parsed->host.empty()) return {};
  return parsed->to_string();
}

// --- The store -------------------------------------------------------------------------

PermissionStore::PermissionStore(std::shared_ptr<shell::store::Stores> stores) : stores_(std::move(stores)) {}

std::shared_ptr<shell::store::Store> PermissionStore::store() const {
  return stores_->open(kPermissionStoreName).store;
}

// Empty means no usable choice: an origin that does not parse, a store that is not there, an entry
// that is not an object, or a value other than the two known words. decide turns that into a
// question for the microphone.
std::optional<bool> PermissionStore::get(std::string_view origin, std::string_view kind) const {
  const std::string key = normal_origin(origin);
  const auto s = store();
  if (key.empty() || !s) return std::nullopt;
  const auto entry = s->get(key);
  if (!entry || !entry->is_object()) return std::nullopt;
  const auto value = entry->find(kind);
  if (value == entry->end() || !value->is_string()) return std::nullopt;
  if (*value == kAllowed) return true;
  if (*value == kDenied) return false;
  return std::nullopt;
}

std::optional<std::string> PermissionStore::set(std::string_view origin, std::string_view kind, bool allowed) {
  const std::string key = normal_origin(origin);
  if (key.empty()) return "no origin to remember a choice for: " + std::string(origin);
  const auto opened = stores_->open(kPermissionStoreName);
  if (!opened) return opened.error;
  // Starts from the saved entry so that choices for other kinds of the same origin survive; an
  // entry of another form is replaced by a fresh object.
  shell::Json entry = opened.store->get(key).value_or(shell::Json::object());
  if (!entry.is_object()) entry = shell::Json::object();
  entry[std::string(kind)] = allowed ? kAllowed : kDenied;
  opened.store->set(key, std::move(entry));
  return opened.store->save();
}

// Having nothing to erase counts as success and returns before the store is written.
std::optional<std::string> PermissionStore::erase(std::string_view origin, std::string_view kind) {
  const std::string key = normal_origin(origin);
  if (key.empty()) return std::nullopt;
  const auto opened = stores_->open(kPermissionStoreName);
  if (!opened) return opened.error;
  const auto entry = opened.store->get(key);
  if (!entry || !entry->is_object() || !entry->contains(kind)) return std::nullopt;
  shell::Json kept = *entry;
  kept.erase(std::string(kind));
  // The store keeps its keys: an origin without choices stays as an empty object.
  opened.store->set(key, std::move(kept));
  return opened.store->save();
}

// --- The decision table ----------------------------------------------------------------

Decision decide(const shell::PermissionRequest& request, std::string_view site_origin,
                std::optional<bool> stored_microphone) {
  // Comes first, so a stored choice cannot help a request from another window or origin.
  if (!in_site_main(request, site_origin)) return Decision::Deny;
  if (only(request, shell::PermissionKind::Microphone)) {
    if (!stored_microphone) return Decision::Ask;
    return *stored_microphone ? Decision::Allow : Decision::Deny;
  }
  if (only(request, shell::PermissionKind::DeviceInfo)) {
    // No choice counts as a refusal here: with nothing stored the microphone gives Ask, while the
    // device list gives Deny.
    return stored_microphone.value_or(false) ? Decision::Allow : Decision::Deny;
  }
  return Decision::Deny;
}

// Mirrors decide for the microphone alone, with Prompt in place of Ask. A query for the device
// list reads Denied even when the stored choice lets decide allow the request itself.
shell::PermissionState query_state(const shell::PermissionRequest& request, std::string_view site_origin,
                                   std::optional<bool> stored_microphone) {
  if (!in_site_main(request, site_origin) || !only(request, shell::PermissionKind::Microphone)) {
    return shell::PermissionState::Denied;
  }
  if (!stored_microphone) return shell::PermissionState::Prompt;
  return *stored_microphone ? shell::PermissionState::Granted : shell::PermissionState::Denied;
}

// --- The question ----------------------------------------------------------------------

// Outlives MediaPermissions while a question is open: a dialog may answer during the
// platform's teardown, after the application objects are gone.
struct MediaPermissions::State {
  // Both are borrowed: the application and the store must outlive MediaPermissions, whose
  // destructor still uses the application.
  shell::App* app = nullptr;
  PermissionStore* store = nullptr;
  PermissionServices services;
  bool alive = true;
  // Requests waiting for the open question, by origin; one question answers them all.
  std::map<std::string, std::vector<shell::PermissionAnswer>> waiting;

  std::optional<bool> stored() const { return store->get(services.site_origin, kMicrophone); }

  void remember(bool allowed) {
    if (auto failed = store->set(services.site_origin, kMicrophone, allowed)) {
      if (services.log) services.log("the microphone choice could not be saved: " + *failed);
    }
  }

  shell::MessageDialog question() const {
    const shell::Json texts = services.i18n ? services.i18n() : shell::Json::object();
    const auto origin = shell::origin_of(services.site_origin);
    shell::MessageDialog dialog;
    dialog.parent = "main";
    dialog.title = kProductName;
    dialog.text = replace_all(text_of(texts, "DESKTOP_MIC_ASK", "Allow {{host}} to use your microphone?"), "{{host}}",
                              origin ? origin->host : services.site_origin);
    dialog.buttons = shell::MessageButtons::OkCancel;
    dialog.ok_label = text_of(texts, "DESKTOP_MIC_ALLOW", "Allow");
    dialog.cancel_label = text_of(texts, "DESKTOP_MIC_DONT_ALLOW", "Don't allow");
    return dialog;
  }

  // A key in `waiting` means a question is open for that origin. If three requests arrive before
  // the user answers, the first opens the dialog, the other two only join the queue, and one click
  // answers all three.
  static void ask(const std::shared_ptr<State>& self, const std::string& origin, shell::PermissionAnswer answer) {
    auto& queue = self->waiting[origin];
    queue.push_back(std::move(answer));
    if (queue.size() > 1) return;  // the open question answers it too
    std::weak_ptr<State> weak = self;
    self->app->platform().show_choice(self->question(), [weak, origin](shell::Choice choice) {
      const auto state = weak.lock();
      if (!state) return;  // the answers deny as they go
      // The queue is taken out and its key erased before any answer runs, so a request made from
      // within an answer does not join a finished question.
      auto answers = std::exchange(state->waiting[origin], {});
      state->waiting.erase(origin);
      // Closed without a button: this request is refused and nothing is remembered.
      if (choice != shell::Choice::Dismissed && state->alive) state->remember(choice == shell::Choice::Ok);
      for (auto& a : answers) a(choice == shell::Choice::Ok);
    });
  }
};

MediaPermissions::MediaPermissions(shell::App& app, PermissionStore& store, PermissionServices services)
    : state_(std::make_shared<State>()) {
  state_->app = &app;
  state_->store = &store;
  state_->services = std::move(services);
  std::weak_ptr<State> weak = state_;
  app.set_permission_handler([weak](const shell::PermissionRequest& request, shell::PermissionAnswer answer) {
    const auto state = weak.lock();
    if (!state) return answer(false);
    // The store holds the site's choice, so it is read just for requests from the site in main;
    // others are decided with none.
    const auto stored = in_site_main(request, state->services.site_origin) ? state->stored() : std::nullopt;
    switch (decide(request, state->services.site_origin, stored)) {
      case Decision::Allow:
        return answer(true);
      case Decision::Deny:
        return answer(false);
      case Decision::Ask:
        return State::ask(state, normal_origin(request.origin), std::move(answer));
    }
  });
  app.set_permission_query_handler(
      [weak](const shell::PermissionRequest& request, const shell::PermissionStateAnswer& answer) {
        const auto state = weak.lock();
        if (!state) return answer(shell::PermissionState::Denied);
        const auto stored = in_site_main(request, state->services.site_origin) ? state->stored() : std::nullopt;
        answer(query_state(request, state->services.site_origin, stored));
      });
}

MediaPermissions::~MediaPermissions() {
  // Cleared first, so a dialog callback that still holds the state no longer writes to the store.
  state_->alive = false;
  state_->app->set_permission_handler({});
  state_->app->set_permission_query_handler({});
  // Requests still waiting are refused; an open question, answered later, finds nobody.
  auto waiting = std::exchange(state_->waiting, {});
  // Walks a local copy, so an answer that reaches back into the state cannot change the map under
  // the loop.
  for (auto& [origin, answers] : waiting) {
    for (auto& a : answers) a(false);
  }
}

// Leaves an open question alone: its answer is still remembered afterwards.
void MediaPermissions::reset_site_microphone() {
  if (auto failed = state_->store->erase(state_->services.site_origin, kMicrophone)) {
    if (state_->services.log) state_->services.log("the microphone choice could not be forgotten: " + *failed);
  }
}

// The handler keeps plain pointers, so `app` and `permissions` must outlive its last call. The
// call resolves even when the erase fails, which is only logged.
void fill_permissions(CommandTable& table, shell::App& app, MediaPermissions& permissions) {
  shell::App* const a = &app;
  MediaPermissions* const p = &permissions;
  table.fill<"reset_microphone_permission">([a, p](shell::Invocation& call, const NoArgs&) {
    // The site calls it from a page of main, so main is there.
    if (!a->platform().has_window("main")) fatal("reset_microphone_permission: there is no main window");
    p->reset_site_microphone();
    call.resolve();
  });
}

}  // namespace zarevo
