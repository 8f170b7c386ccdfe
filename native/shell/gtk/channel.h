#pragma once

// The command channel: calls from a window's pages, as the web-process extension sends them.

namespace shell {

struct NativeWindow;

// Hands every call of the window's view to the backend's events, with the frame that made it,
// and sends back the one answer.
void connect_command_channel(NativeWindow* window);

}  // namespace shell
