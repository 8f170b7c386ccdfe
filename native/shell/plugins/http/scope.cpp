// Which addresses a fetch may reach: one canonical form of the address, globbed against the
// scopes of the grants that let the call through.

#include <algorithm>
#include <vector>

#include "../../net/api.h"
#include "shell/plugins/http.h"

namespace shell::http {
namespace {

std::optional<std::string> pattern_of(const Json& entry) {
  if (entry.is_string()) return entry.get<std::string>();
  if (entry.is_object()) {
    const auto it = entry.find("url");
    if (it != entry.end() && it->is_string()) return it->get<std::string>();
  }
  return std::nullopt;
}

bool any_entry_matches(const std::vector<Json>& entries, std::string_view url) {
  return std::any_of(entries.begin(), entries.end(), [&](const Json& entry) {
    const auto pattern = pattern_of(entry);
    return pattern && url_glob_match(*pattern, url);
  });
}

}  // namespace

std::optional<std::string> canonical_url(std::string_view url) {
  std::string why;
  const net::Api* net = net::api(why);
  return net ? net->canonical_url(url) : std::nullopt;
}

bool url_glob_match(std::string_view pattern, std::string_view url) {
  enum class Kind { Char, Star, Globstar };
  struct Token {
    Kind kind;
    char c;
  };
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '*') {
      tokens.push_back({Kind::Char, pattern[i]});
      continue;
    }
    std::size_t run = 1;
    while (i + 1 < pattern.size() && pattern[i + 1] == '*') ++i, ++run;
    tokens.push_back({run > 1 ? Kind::Globstar : Kind::Star, 0});
  }
  // The set of pattern positions reachable after each character: linear in both lengths,
  // whatever the stars, so no pattern can make matching slow.
  const std::size_t n = tokens.size();
  std::vector<char> now(n + 1, 0), next(n + 1, 0);
  const auto close = [&](std::vector<char>& set) {
    for (std::size_t i = 0; i < n; ++i) {
      if (set[i] && tokens[i].kind != Kind::Char) set[i + 1] = 1;
    }
  };
  now[0] = 1;
  close(now);
  for (const char c : url) {
    std::fill(next.begin(), next.end(), 0);
    bool any = false;
    for (std::size_t i = 0; i < n; ++i) {
      if (!now[i]) continue;
      const Token& t = tokens[i];
      if (t.kind == Kind::Char && t.c == c) next[i + 1] = any = 1;
      if ((t.kind == Kind::Star && c != '/') || t.kind == Kind::Globstar) next[i] = any = 1;
    }
    if (!any) return false;
    close(next);
    now.swap(next);
  }
  return now[n] != 0;
}

bool scope_allows(const std::vector<const CommandScope*>& scopes, std::string_view url) {
  bool allowed = false;
  for (const CommandScope* scope : scopes) {
    if (!scope) continue;
    if (any_entry_matches(scope->deny, url)) return false;
    allowed = allowed || any_entry_matches(scope->allow, url);
  }
  return allowed;
}

}  // namespace shell::http
