#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// Where a window's page script may run, as the web view itself decides it from the address of
// each document: patterns "scheme://host/path".
//  - scheme: exact (case-insensitive);
//  - host: exact (case-insensitive), or "*.rest" for rest and its sub-hosts; no port, since the
//    web view compares none (a pattern naming one would never match);
//  - path: "*" matches any run of characters, every other character itself.
// No pattern at all: every document of the top frame.
bool valid_page_script_pattern(std::string_view pattern);
bool page_script_runs_on(const std::vector<std::string>& only_on, std::string_view url);

// The pattern for the documents at this address (its port aside) with the path `path`
// ("" keeps the address's own); none for an address without a host. "*" in the address's
// own path would be a wildcard: such a path gives none either.
std::optional<std::string> page_script_pattern(std::string_view url, std::string_view path = "");

}  // namespace shell
