#pragma once

#include <nlohmann/json.hpp>

namespace shell {
// Objects keep their keys sorted: arguments are read in key order, as callers rely on.
using Json = nlohmann::json;
// For payloads whose member order a peer relies on.
using OrderedJson = nlohmann::ordered_json;
}  // namespace shell
