/*
 * Walks up from a folder to the nearest ".env", reads it whole and puts its assignments into the
 * process environment. load_dotenv starts at the working directory; load_env_file does the rest
 * through find_env_file and parse_env_file. The parser cuts the text into lines and gives each to
 * parse_line, which picks a value reader by the value's first character; an empty optional drops
 * just that line. setenv changes state the whole process shares, so loading belongs before other
 * threads read the environment.
 */
#include "app/dotenv.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace zarevo {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(kBlanks);
  // An all-blank text must leave here: substr throws when it is given npos as its start.
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

bool is_name(std::string_view name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (const char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// After a closing quote only blanks or a comment may follow.
bool only_comment_left(std::string_view rest) {
  rest = trim(rest);
  return rest.empty() || rest.front() == '#';
}

std::optional<std::string> double_quoted(std::string_view s) {
  std::string out;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      // Text after the closing quote spoils the line: "a" # x gives a, but "a"b gives nothing.
      if (!only_comment_left(s.substr(i + 1))) return std::nullopt;
      return out;
    }
    // A backslash as the last character has nothing to escape; it is added, then the loop ends
    // without a closing quote and the line is dropped.
    if (c != '\\' || i + 1 == s.size()) {
      out += c;
      continue;
    }
    const char e = s[++i];
    switch (e) {
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '"':
      case '\\':
      case '$':
        out += e;
        break;
      default:
        out += '\\';
        out += e;  // unknown escapes stay as written
    }
  }
  return std::nullopt;  // no closing quote
}

std::optional<std::string> single_quoted(std::string_view s) {
  const auto close = s.find('\'', 1);
  if (close == std::string_view::npos || !only_comment_left(s.substr(close + 1))) return std::nullopt;
  // close counts from the opening quote at 0: 'ab' closes at 3, so 2 characters are taken from
  // index 1.
  return std::string(s.substr(1, close - 1));
}

std::string bare(std::string_view s) {
  // "#" starts a comment only after a blank, so that "a#b" stays whole.
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '#' && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '\t')) {
      s = s.substr(0, i);
      break;
    }
  }
  return std::string(trim(s));
}

std::optional<EnvAssignment> parse_line(std::string_view line) {
  line = trim(line);
  if (line.empty() || line.front() == '#') return std::nullopt;
  // Both spellings are 7 characters long. A line such as export=1 matches neither and sets a
  // variable named export.
  if (line.starts_with("export ") || line.starts_with("export\t")) line = trim(line.substr(7));
  // The first "=" splits, so A=b=c gives A the value b=c.
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view name = trim(line.substr(0, equals));
  if (!is_name(name)) return std::nullopt;
  const std::string_view value = trim(line.substr(equals + 1));
  std::optional<std::string> parsed;
  if (value.starts_with('"')) {
    parsed = double_quoted(value);
  } else if (value.starts_with('\'')) {
    parsed = single_quoted(value);
  } else {
    parsed = bare(value);
  }
  if (!parsed) return std::nullopt;
  return EnvAssignment{std::string(name), std::move(*parsed)};
}

}  // namespace

std::vector<EnvAssignment> parse_env_file(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte-order mark from some editors
  std::vector<EnvAssignment> out;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // npos + 1 wraps to 0, so without this test a last line with no newline would be read again
    // forever.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (auto assignment = parse_line(line)) out.push_back(std::move(*assignment));
  }
  return out;
}

std::optional<fs::path> find_env_file(const fs::path& start) {
  std::error_code ec;
  fs::path folder = fs::absolute(start, ec).lexically_normal();
  if (ec) return std::nullopt;
  if (folder.has_relative_path() && !folder.has_filename()) folder = folder.parent_path();  // "a/b/" → "a/b"
  while (true) {
    const fs::path candidate = folder / ".env";
    // A folder named ".env" does not count, and the search goes on upwards.
    if (fs::is_regular_file(candidate, ec)) return candidate;
    // The root's parent is the root itself, so without this test the walk would never end.
    if (!folder.has_relative_path()) return std::nullopt;  // the root
    folder = folder.parent_path();
  }
}

void load_env_file(const fs::path& start) {
  const auto file = find_env_file(start);
  if (!file) return;
  std::ifstream in(*file, std::ios::binary);
  if (!in) return;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return;
  for (const auto& [name, value] : parse_env_file(text)) {
    // Never overwrite: neither what the environment had nor an earlier line of the file.
    setenv(name.c_str(), value.c_str(), 0);
  }
}

void load_dotenv() {
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  if (!ec) load_env_file(here);
}

}  // namespace zarevo
