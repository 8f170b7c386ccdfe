#pragma once

// WebDriver control of the views, for the end-to-end tests.

namespace shell {

struct GtkBackend;

// Lets a WebDriver session control the backend's views and names the browser it asks for.
void enable_automation(GtkBackend& backend);

}  // namespace shell
