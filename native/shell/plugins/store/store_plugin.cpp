// The page commands of the "store" plugin and its page script.

#include <tuple>

#include "../../core/page_scripts.h"
#include "shell/args.h"
#include "shell/plugins/store.h"

namespace shell::store {

namespace {

struct PathArgs {
  std::string path;
};

struct KeyArgs {
  std::string path;
  std::string key;
};

struct SetArgs {
  std::string path;
  std::string key;
  Json value;
};

// A stored value may be any JSON value, null included.
Fault read_value(const Json& value, Json& out) {
  out = value;
  return {};
}

const auto path_args = std::tuple{arg("path", &PathArgs::path, read_string)};
const auto key_args = std::tuple{arg("path", &KeyArgs::path, read_string), arg("key", &KeyArgs::key, read_string)};
const auto set_args = std::tuple{arg("path", &SetArgs::path, read_string), arg("key", &SetArgs::key, read_string),
                                 arg("value", &SetArgs::value, read_value)};

// Reads the call's arguments and opens the store they name; rejects the call and answers
// nothing when either fails.
template <class A, class Args>
std::shared_ptr<Store> open_for(Invocation& call, Stores& stores, std::string_view command, const Args& readers,
                                A& args) {
  if (auto fault = read_args(call.payload(), command, readers, args)) {
    call.reject(std::move(*fault));
    return nullptr;
  }
  auto opened = stores.open(args.path);
  if (!opened) call.reject(invalid_args("path", command, opened.error));
  return opened.store;
}

}  // namespace

Plugin plugin(const std::shared_ptr<Stores>& stores) {
  Plugin p;
  p.name = "store";
  p.script = page_script_sources().at("store");
  p.commands = {
      {"load",
       [stores](Invocation& call, const CommandContext&) {
         PathArgs args;
         if (open_for(call, *stores, "load", path_args, args)) call.resolve();
       }},
      {"get",
       [stores](Invocation& call, const CommandContext&) {
         KeyArgs args;
         const auto store = open_for(call, *stores, "get", key_args, args);
         if (!store) return;
         // A pair, so that a page can tell an absent key from one that holds null.
         const auto value = store->get(args.key);
         call.resolve(Json::array({value.has_value(), value.value_or(nullptr)}));
       }},
      {"set",
       [stores](Invocation& call, const CommandContext&) {
         SetArgs args;
         const auto store = open_for(call, *stores, "set", set_args, args);
         if (!store) return;
         store->set(args.key, std::move(args.value));
         call.resolve();
       }},
      {"save",
       [stores](Invocation& call, const CommandContext&) {
         PathArgs args;
         const auto store = open_for(call, *stores, "save", path_args, args);
         if (!store) return;
         if (auto error = store->save()) {
           call.reject("store " + args.path + " was not saved: " + *error);
           return;
         }
         call.resolve();
       }},
  };
  return p;
}

}  // namespace shell::store
