// The network module's entry, the one symbol it exports.

#include <gmodule.h>

#include "module.h"

namespace {

constexpr shell::net::Api kApi = {
    shell::net::perform,
    shell::net::canonical_url,
    shell::net::post,
    shell::net::unpack,
};

}  // namespace

extern "C" G_MODULE_EXPORT const shell::net::Api* shell_net_api(int version) {
  return version == shell::net::kVersion ? &kApi : nullptr;
}
