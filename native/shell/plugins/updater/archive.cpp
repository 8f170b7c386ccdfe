/*
 * Passes unpacking on to the net API, or answers the reason api() gave when there is none.
 */
#include "archive.h"

#include "../../net/api.h"

namespace shell::updater {

std::optional<std::string> unpack(const std::string& archive, const std::string& into, const UnpackLimits& limits) {
  std::string why;
  const net::Api* net = net::api(why);
  return net ? net->unpack(archive, into, limits) : std::optional<std::string>(std::move(why));
}

}  // namespace shell::updater
