#pragma once

// The custom scheme the embedded pages are served on.

namespace shell {

struct GtkBackend;

// Registers the backend's local scheme on its web context as secure and CORS-enabled, and
// answers its requests from the embedded pages.
void register_local_scheme(GtkBackend& backend);

}  // namespace shell
