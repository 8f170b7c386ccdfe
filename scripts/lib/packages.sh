# shellcheck shell=bash
# shellcheck disable=SC2034  # read by the files that source this one
# Debian packages the scripts install when missing, in one place.

# The native build (GTK3, WebKitGTK 4.1, tray, X input, screen capture over XCB and its wait for
# the screen's redraw over Xlib's Damage, JSON, HTTP, PNG, Brotli, signatures, update packages)
# and its unit tests.
ZAREVO_BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libfontconfig-dev libayatana-appindicator3-dev libdbusmenu-gtk3-dev
  libxtst-dev libxi-dev libxrandr-dev libx11-dev libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev libxdamage-dev
  nlohmann-json3-dev libcurl4-openssl-dev libpng-dev libbrotli-dev libsodium-dev libarchive-dev
  libgtest-dev
)

# The end-to-end tests: X server and window manager, session bus, the WebDriver for WebKitGTK,
# Debian's Python with selenium and pytest (xdist runs them in parallel), GLib's D-Bus for
# Python (the tray watcher), input and clipboard tools, update signing, screenshots and their
# pixels read back (PIL), a CJK font for the native menus' texts; iproute2 brings up loopback in
# the tests' own network namespaces. Clang builds the unit tests under the sanitizers;
# clang-format checks the native code's format.
ZAREVO_TEST_PACKAGES=(
  xvfb xauth x11-utils openbox dbus iproute2
  webkit2gtk-driver
  python3 python3-selenium python3-pytest python3-pytest-timeout python3-pytest-xdist python3-gi
  gir1.2-glib-2.0
  xdotool xclip minisign imagemagick python3-pil fonts-wqy-microhei
  clang clang-format
)

# The payload readers' fuzz targets (bench/fuzz/run only; nothing that scripts/test runs):
# clang with the libFuzzer and sanitizer runtimes, and what the readers build against.
ZAREVO_FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev libglib2.0-dev nlohmann-json3-dev pkg-config)

# Node.js for the pages, only where no node is on PATH (an existing one is kept).
ZAREVO_NODE_PACKAGES=(nodejs npm)
