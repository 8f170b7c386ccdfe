#pragma once

// The "shell" plugin: addresses opened with the desktop's default handler.
//   plugin:shell|open {path, with?} → null once the handler was started; `with` (a program of
//   the caller's choosing) is refused, and so is any address outside the rule below.
// Its page script opens a click on a link with target "_blank" to such an address the same way.

#include <optional>
#include <string>
#include <string_view>

#include "shell/plugin.h"

namespace shell::opener {

// Why `address` is not handed to the desktop, or none when it may be: only absolute http and
// https addresses with a host, mailto (without attachments) and tel, whatever the case of the
// scheme. Anything else could make the handler open a file or run something.
std::optional<std::string> refusal(std::string_view address);

Plugin plugin();

}  // namespace shell::opener
