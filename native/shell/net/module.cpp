// The network module's entry, the one symbol it exports, and what its parts share.

#include <curl/curl.h>
#include <gmodule.h>

#include <mutex>

#include "module.h"

namespace shell::net {

bool curl_ready() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  return result == CURLE_OK;
}

namespace {

constexpr Api kApi = {perform, canonical_url, post, unpack};

}  // namespace
}  // namespace shell::net

extern "C" G_MODULE_EXPORT const shell::net::Api* shell_net_api(int version) {
  return version == shell::net::kVersion ? &shell::net::kApi : nullptr;
}
