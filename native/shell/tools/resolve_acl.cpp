// Build-time tool: resolves permission manifests and capabilities into an access table and
// writes a C++ source that defines it as `const shell::AccessTable& <function>()`.
//
//   resolve_acl --function ns::name --output table.cpp --settings settings.json
//               [--app-permissions commands.json] [--manifest m.json]... [--capability c.json]...
//               [--json table.json]
//
// settings.json: {"platform": "linux", "flags": ["dev_build"], "variables": {"name": "value" |
// ["v1", "v2"]}} (see shell/acl_resolve.h). acl.cmake runs it; see shell_add_access_table.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "shell/acl_resolve.h"

namespace {

struct Options {
  std::string function;
  std::filesystem::path output;
  std::filesystem::path settings;
  std::filesystem::path json;
  shell::AclSources sources;
};

[[noreturn]] void usage(const std::string& why) {
  throw shell::AclError(why +
                        "\nusage: resolve_acl --function ns::name --output FILE.cpp --settings FILE.json "
                        "[--app-permissions FILE] [--manifest FILE]... [--capability FILE]... [--json FILE]");
}

Options parse_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) usage("missing value after " + flag);
    const std::string value = argv[++i];
    if (flag == "--function")
      o.function = value;
    else if (flag == "--output")
      o.output = value;
    else if (flag == "--settings")
      o.settings = value;
    else if (flag == "--json")
      o.json = value;
    else if (flag == "--app-permissions")
      o.sources.app_permissions = value;
    else if (flag == "--manifest")
      o.sources.manifests.emplace_back(value);
    else if (flag == "--capability")
      o.sources.capabilities.emplace_back(value);
    else
      usage("unknown option " + flag);
  }
  if (o.function.empty() || o.output.empty() || o.settings.empty())
    usage("--function, --output and --settings are required");
  return o;
}

std::string literal(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u >= 0x20 && u < 0x7f) {
      out += c;
    } else {
      char octal[5];
      std::snprintf(octal, sizeof octal, "\\%03o", u);
      out += octal;
    }
  }
  return out + "\"";
}

bool is_identifier(std::string_view s) {
  if (s.empty() || (s.front() >= '0' && s.front() <= '9')) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// Texts and label lists are pooled: the 1,000-odd grants of a table share a few dozen.
class Pool {
public:
  std::size_t text(const std::string& t) {
    auto [it, added] = text_index_.emplace(t, texts_.size());
    if (added) texts_.push_back(t);
    return it->second;
  }
  std::size_t list(const std::vector<std::string>& items) {
    auto found = list_index_.find(items);
    if (found != list_index_.end()) return found->second;
    const std::size_t at = lists_.size();
    lists_.push_back(items.size());
    for (const std::string& item : items) lists_.push_back(text(item));
    list_index_.emplace(items, at);
    return at;
  }
  const std::vector<std::string>& texts() const { return texts_; }
  const std::vector<std::size_t>& lists() const { return lists_; }

private:
  std::vector<std::string> texts_;
  std::map<std::string, std::size_t> text_index_;
  std::vector<std::size_t> lists_;
  std::map<std::vector<std::string>, std::size_t> list_index_;
};

std::string generate(const shell::AccessTable& table, const std::string& function, const Options& o) {
  std::string ns;
  std::string name = function;
  if (auto sep = function.rfind("::"); sep != std::string::npos) {
    ns = function.substr(0, sep);
    name = function.substr(sep + 2);
  }
  for (std::size_t at = 0; !ns.empty();) {
    const auto sep = ns.find("::", at);
    if (!is_identifier(ns.substr(at, sep == std::string::npos ? std::string::npos : sep - at)))
      usage("--function is not a C++ name: " + function);
    if (sep == std::string::npos) break;
    at = sep + 2;
  }
  if (!is_identifier(name)) usage("--function is not a C++ name: " + function);

  Pool pool;
  std::ostringstream entries;
  std::ostringstream grants;
  std::size_t grant_count = 0;
  for (int denied = 0; denied < 2; ++denied) {
    for (const auto& [key, list] : denied ? table.denied : table.allowed) {
      entries << "    {" << denied << ", " << pool.text(key) << ", " << grant_count << ", " << list.size() << "},\n";
      for (const shell::ResolvedGrant& g : list) {
        grants << "    {" << (g.origin.local ? -1 : static_cast<long>(pool.text(g.origin.pattern))) << ", "
               << pool.list(g.windows) << ", " << pool.list(g.webviews) << ", " << (g.scope ? *g.scope : 0) << "},\n";
        ++grant_count;
      }
    }
  }
  std::ostringstream scopes;
  for (const auto& [id, scope] : table.scopes)
    scopes << "    {" << id << ", " << literal(shell::Json(scope.allow).dump()) << ", "
           << literal(shell::Json(scope.deny).dump()) << "},\n";
  std::ostringstream globals;
  for (const auto& [key, scope] : table.global_scopes)
    globals << "    {" << literal(key) << ", " << literal(shell::Json(scope.allow).dump()) << ", "
            << literal(shell::Json(scope.deny).dump()) << "},\n";

  std::ostringstream out;
  out << "// Generated by resolve_acl from the permission files below; do not edit.\n";
  if (o.sources.app_permissions) out << "//   " << o.sources.app_permissions->string() << "\n";
  for (const auto& p : o.sources.manifests) out << "//   " << p.string() << "\n";
  for (const auto& p : o.sources.capabilities) out << "//   " << p.string() << "\n";
  out << "//   settings: " << o.settings.string() << "\n\n"
      << "#include <cstdint>\n#include <iterator>\n#include <string>\n#include <vector>\n\n"
      << "#include \"shell/acl.h\"\n\nnamespace {\n\n"
      << "constexpr const char* texts[] = {\n";
  for (const std::string& t : pool.texts()) out << "    " << literal(t) << ",\n";
  out << "    nullptr};\n\n// Label-glob lists: a count, then that many indices into texts.\n"
      << "constexpr std::uint32_t lists[] = {";
  for (std::size_t i = 0; i < pool.lists().size(); ++i) out << (i % 16 == 0 ? "\n    " : " ") << pool.lists()[i] << ",";
  out << "\n    0};\n\n"
      << "struct Entry { int denied; std::uint32_t key, first, count; };\n"
      << "constexpr Entry entries[] = {\n"
      << entries.str() << "    {0, 0, 0, 0}};\n\n"
      << "// origin: -1 for the embedded pages, else the pattern's index; scope 0: none.\n"
      << "struct Grant { long origin; std::uint32_t windows, webviews, scope; };\n"
      << "constexpr Grant grants[] = {\n"
      << grants.str() << "    {0, 0, 0, 0}};\n\n"
      << "struct Scope { std::uint32_t id; const char* allow; const char* deny; };\n"
      << "constexpr Scope scopes[] = {\n"
      << scopes.str() << "    {0, nullptr, nullptr}};\n\n"
      << "struct GlobalScope { const char* key; const char* allow; const char* deny; };\n"
      << "constexpr GlobalScope global_scopes[] = {\n"
      << globals.str() << "    {nullptr, nullptr, nullptr}};\n\n"
      << "std::vector<std::string> list_at(std::uint32_t at) {\n"
      << "  std::vector<std::string> out;\n"
      << "  for (std::uint32_t i = 0; i < lists[at]; ++i) out.emplace_back(texts[lists[at + 1 + i]]);\n"
      << "  return out;\n}\n\n"
      << "shell::CommandScope scope_of(const char* allow, const char* deny) {\n"
      << "  return {shell::Json::parse(allow).get<std::vector<shell::Json>>(),\n"
      << "          shell::Json::parse(deny).get<std::vector<shell::Json>>()};\n}\n\n"
      << "shell::AccessTable build() {\n"
      << "  shell::AccessTable t;\n"
      << "  for (std::size_t e = 0; e + 1 < std::size(entries); ++e) {\n"
      << "    const Entry& entry = entries[e];\n"
      << "    auto& list = (entry.denied ? t.denied : t.allowed)[texts[entry.key]];\n"
      << "    for (std::uint32_t i = entry.first; i < entry.first + entry.count; ++i) {\n"
      << "      const Grant& g = grants[i];\n"
      << "      shell::ResolvedGrant r;\n"
      << "      r.origin = g.origin < 0 ? shell::CallerOrigin{true, \"\"}\n"
      << "                              : shell::CallerOrigin{false, texts[g.origin]};\n"
      << "      r.windows = list_at(g.windows);\n"
      << "      r.webviews = list_at(g.webviews);\n"
      << "      if (g.scope != 0) r.scope = g.scope;\n"
      << "      list.push_back(std::move(r));\n"
      << "    }\n  }\n"
      << "  for (std::size_t s = 0; s + 1 < std::size(scopes); ++s)\n"
      << "    t.scopes.emplace(scopes[s].id, scope_of(scopes[s].allow, scopes[s].deny));\n"
      << "  for (std::size_t s = 0; s + 1 < std::size(global_scopes); ++s)\n"
      << "    t.global_scopes.emplace(global_scopes[s].key,\n"
      << "                            scope_of(global_scopes[s].allow, global_scopes[s].deny));\n"
      << "  t.check_app_commands = " << (table.check_app_commands ? "true" : "false") << ";\n"
      << "  return t;\n}\n\n}  // namespace\n\n";
  if (!ns.empty()) out << "namespace " << ns << " {\n\n";
  out << "// Built once, on first use, from the constants above; read-only afterwards.\n"
      << "const shell::AccessTable& " << name << "() {\n"
      << "  static const shell::AccessTable table = build();\n"
      << "  return table;\n}\n";
  if (!ns.empty()) out << "\n}  // namespace " << ns << "\n";
  return out.str();
}

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) throw shell::AclError(path.string() + ": cannot be written");
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options o = parse_options(argc, argv);
    const shell::BuildSettings settings =
        shell::parse_build_settings(shell::read_json_file(o.settings), o.settings.string());
    const shell::AccessTable table = shell::resolve_access_table(o.sources, settings);
    write_file(o.output, generate(table, o.function, o));
    if (!o.json.empty()) write_file(o.json, shell::to_json(table).dump(2) + "\n");
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "resolve_acl: " << e.what() << "\n";
    return 1;
  }
}
