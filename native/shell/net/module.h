#pragma once

// The module's own functions, one file each; the table of module.cpp is their only way out.

#include "api.h"

namespace shell::net {

// libcurl's one set-up of the process, made by the first exchange of any thread.
bool curl_ready();

http::ClientResult perform(http::ClientRequest request, const http::ClientLimits& limits,
                           const http::RedirectCheck& may_follow, const std::atomic<bool>& cancelled,
                           http::BodySink* sink);
std::optional<std::string> canonical_url(std::string_view url);
std::optional<long> post(const std::string& url, std::string_view content_type, std::string_view body,
                         std::chrono::milliseconds timeout);
std::optional<std::string> unpack(const std::string& archive, const std::string& into,
                                  const updater::UnpackLimits& limits);

}  // namespace shell::net
