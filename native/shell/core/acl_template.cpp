// Build settings applied to capability documents: "$if" elements and "${name}" texts, with
// list variables repeating the array element that uses them (see acl_resolve.h).

#include <set>

#include "shell/acl_resolve.h"

namespace shell {
namespace {

using Bindings = std::map<std::string, std::string>;

struct Reference {
  std::string name;
  std::string part;  // "", "scheme", "authority" or "host"
};

class Expander {
public:
  Expander(const BuildSettings& settings, std::string_view source) : settings_(settings), source_(source) {}

  // Object keys are kept as written. Array elements go through elements(), which may put none, one
  // or several in the place of one; an object member has no such room, hence the refusal of "$if"
  // there.
  Json value(const Json& json, const Bindings& bound) {
    if (json.is_string()) return substitute(json.get<std::string>(), bound);
    if (json.is_object()) {
      if (json.contains("$if")) fail("\"$if\" may stand only as an array element");
      Json out = Json::object();
      for (const auto& [key, item] : json.items()) out[key] = value(item, bound);
      return out;
    }
    if (json.is_array()) {
      Json out = Json::array();
      for (const Json& element : json) elements(element, bound, out);
      return out;
    }
    return json;
  }

private:
  [[noreturn]] void fail(const std::string& what) const { throw AclError(std::string(source_) + ": " + what); }

  // One array element: a "$if" chooses elements; one using list variables repeats.
  void elements(const Json& element, const Bindings& bound, Json& out) {
    if (element.is_object() && element.contains("$if")) {
      for (const auto& [key, item] : element.items())
        if (key != "$if" && key != "$then" && key != "$else") fail("unknown key '" + key + "' in a \"$if\" element");
      const Json& flag = element["$if"];
      if (!flag.is_string()) fail("\"$if\" must name a flag");
      // With the flag not set and no "$else", the element vanishes: ["a", {"$if": "f", "$then":
      // ["b", "c"]}] gives "a", "b", "c" with f set and "a" alone without it. The chosen items
      // pass through elements() again, so they may hold conditions and lists of their own.
      const char* branch = settings_.flags.count(flag.get<std::string>()) != 0 ? "$then" : "$else";
      auto chosen = element.find(branch);
      if (chosen == element.end()) return;
      if (!chosen->is_array()) fail(std::string("\"") + branch + "\" must be an array");
      for (const Json& item : *chosen) elements(item, bound, out);
      return;
    }
    // The set drops names used twice and sorts the rest, so the order of the copies follows the
    // names and not their place in the text.
    std::set<std::string> lists;
    collect_lists(element, bound, lists);
    repeat(element, bound, std::vector<std::string>(lists.begin(), lists.end()), 0, out);
  }

  // One level of recursion per list, the last list changing fastest. With a = 1, 2 and b = x, y,
  // "${a}-${b}" becomes "1-x", "1-y", "2-x", "2-y". A list with no values leaves the element out;
  // with no lists it is written once.
  void repeat(const Json& element, const Bindings& bound, const std::vector<std::string>& lists, std::size_t next,
              Json& out) {
    if (next == lists.size()) {
      out.push_back(value(element, bound));
      return;
    }
    for (const std::string& v : settings_.variables.at(lists[next])) {
      Bindings more = bound;
      more[lists[next]] = v;
      repeat(element, more, lists, next + 1, out);
    }
  }

  void collect_lists(const Json& json, const Bindings& bound, std::set<std::string>& lists) {
    if (json.is_string()) {
      for (const Reference& r : references(json.get<std::string>())) {
        // A name bound by an outer element keeps that value here. Variables with one value need no
        // repeat, and unknown names are left for lookup() to report.
        if (bound.count(r.name) != 0) continue;
        auto var = settings_.variables.find(r.name);
        if (var != settings_.variables.end() && var->second.size() != 1) lists.insert(r.name);
      }
    } else if (json.is_object()) {
      // Arrays inside repeat their own elements: the innermost element is the one repeated.
      for (const Json& item : json) collect_lists(item, bound, lists);
    }
  }

  // The "${...}" references of a text, in order; "$$" and a lone '$' are no reference.
  std::vector<Reference> references(std::string_view text) const {
    std::vector<Reference> out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '$' || i + 1 >= text.size()) continue;
      // Both characters are passed over, so "$${a}" is the text "${a}" and not a reference.
      if (text[i + 1] == '$') {
        ++i;
        continue;
      }
      if (text[i + 1] != '{') continue;
      const auto close = text.find('}', i + 2);
      if (close == std::string_view::npos) fail("unclosed \"${\" in '" + std::string(text) + "'");
      std::string_view inner = text.substr(i + 2, close - i - 2);
      Reference r;
      const auto dot = inner.find('.');
      // With no dot the whole inner text is the name. The first dot alone splits, so "${a.b.host}"
      // asks for the part "b.host" and is refused.
      r.name = std::string(inner.substr(0, dot));
      if (dot != std::string_view::npos) r.part = std::string(inner.substr(dot + 1));
      if (r.name.empty()) fail("empty variable name in '" + std::string(text) + "'");
      if (!r.part.empty() && r.part != "scheme" && r.part != "authority" && r.part != "host")
        fail("unknown part '" + r.part + "' of variable '" + r.name + "'");
      out.push_back(std::move(r));
      i = close;
    }
    return out;
  }

  std::string lookup(const Reference& r, const Bindings& bound) const {
    std::string v;
    // The bound value goes first: inside a repeated element a list variable stands for the one
    // value of this copy. Elsewhere a variable must hold exactly one value to be written into a
    // text.
    if (auto b = bound.find(r.name); b != bound.end()) {
      v = b->second;
    } else {
      auto var = settings_.variables.find(r.name);
      if (var == settings_.variables.end()) fail("unknown build variable '" + r.name + "'");
      if (var->second.size() != 1)
        fail("build variable '" + r.name + "' holds " + std::to_string(var->second.size()) +
             " values: use it inside an array element, which is repeated per value");
      v = var->second.front();
    }
    return r.part.empty() ? v : part_of(r, v);
  }

  // Parts of a value written "scheme://host[:port]" (an origin; a path is not allowed).
  std::string part_of(const Reference& r, const std::string& v) const {
    const auto sep = v.find("://");
    std::string authority = sep == std::string::npos ? "" : v.substr(sep + 3);
    // Refused are a missing or empty scheme, an empty authority, and an authority followed by a
    // path, query or fragment or holding a user name.
    if (sep == 0 || authority.empty() || authority.find_first_of("/?#@") != std::string::npos)
      fail("variable '" + r.name + "' is '" + v + "', not an origin scheme://host[:port]");
    if (r.part == "scheme") return v.substr(0, sep);
    if (r.part == "authority") return authority;
    // A bracketed IPv6 host holds colons itself, so it ends at the bracket: "[::1]:80" gives
    // "[::1]", where cutting at the first colon would leave "[".
    if (authority.front() == '[') return authority.substr(0, authority.find(']') + 1);
    return authority.substr(0, authority.find(':'));
  }

  // Reads '$' by the same rules as references(), on which collect_lists() relies to bind what is
  // looked up here; a change to one must be made to both. Values put in are not scanned again, so
  // a "${" within one stays text.
  std::string substitute(std::string_view text, const Bindings& bound) const {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '$') {
        out += '$';
        ++i;
      } else if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '{') {
        const auto close = text.find('}', i + 2);
        out += lookup(references(text.substr(i, close - i + 1)).front(), bound);
        i = close;
      } else {
        out += text[i];
      }
    }
    return out;
  }

  const BuildSettings& settings_;
  std::string_view source_;
};

}  // namespace

Json expand_build_variables(const Json& json, const BuildSettings& settings, std::string_view source) {
  return Expander(settings, source).value(json, {});
}

}  // namespace shell
