#pragma once

// Native dialogs for pages, each modal to the calling window and answered once the user has
// closed it (the event loop runs on meanwhile):
//   plugin:dialog|message {message, title?, kind?, buttons?, okLabel?, cancelLabel?}
//       → true when the user chose OK; kind "info" (default), "warning" or "error"; buttons
//         "Ok" (default) or "OkCancel"; no title: the application's name
//   plugin:dialog|save {title?, fileName?, filters?} → the chosen path, or null
//   plugin:dialog|open {title?, multiple?, directory?, filters?}
//       → the chosen path (a list of them with multiple), or null
// filters: [{name, extensions: ["png", …]}]. The page script replaces window.alert and
// window.confirm with message dialogs; confirm answers a Promise<boolean>.

#include <string>
#include <string_view>

#include "shell/plugin.h"

namespace shell::dialog {

Plugin plugin();

// The last part of `name` as a file name to propose: no folders (either slash), no control
// characters, no blanks around it, at most 255 bytes of valid UTF-8 keeping a short
// extension. Empty when nothing usable is left ("", ".", "..", "a/").
std::string base_name(std::string_view name);

}  // namespace shell::dialog
