# shellcheck shell=bash
# Shell functions shared by scripts/run and scripts/test. The caller sets ZAREVO_SCRIPT (its
# name, for messages) and runs with `set -euo pipefail`.

ZAREVO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=scripts/lib/settings.sh
. "$ZAREVO_ROOT/scripts/lib/settings.sh"
# shellcheck source=scripts/lib/packages.sh
. "$ZAREVO_ROOT/scripts/lib/packages.sh"

zd_say() { printf '[%s] %s\n' "${ZAREVO_SCRIPT:-zarevo}" "$*"; }
zd_die() { printf '[%s] error: %s\n' "${ZAREVO_SCRIPT:-zarevo}" "$*" >&2; exit 1; }

# Root runs it as it is (CI); a normal user goes through sudo.
zd_as_root() {
  if [ "$(id -u)" = 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    zd_die "installing needs root: run as root or install sudo (wanted: $*)"
  fi
}

# Prints the names among the arguments that are not installed, one a line.
zd_missing_packages() {
  local installed
  installed=$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "$@" 2>/dev/null | awk '$2 == "installed" { print $1 }' || true)
  local p
  for p in "$@"; do
    grep -qxF "$p" <<<"$installed" || echo "$p"
  done
}

zd_apt() {
  zd_as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -o Dpkg::Use-Pty=0 "$@"
}

zd_ensure_packages() {
  local missing
  mapfile -t missing < <(zd_missing_packages "$@")
  if [ "${#missing[@]}" -eq 0 ]; then
    zd_say "packages: nothing missing ($# checked)"
    return 0
  fi
  zd_say "packages: installing ${#missing[@]} missing: ${missing[*]}"
  zd_apt update -qq
  zd_apt install -y -qq "${missing[@]}"
  mapfile -t missing < <(zd_missing_packages "$@")
  [ "${#missing[@]}" -eq 0 ] || zd_die "still missing after apt-get install: ${missing[*]}"
}

# The Debian packages a kind of run needs: "run" builds and starts, "test" also tests.
zd_packages_for() {
  local kind=$1
  printf '%s\n' "${ZAREVO_BUILD_PACKAGES[@]}"
  if [ "$kind" = test ]; then printf '%s\n' "${ZAREVO_TEST_PACKAGES[@]}"; fi
  if ! command -v node >/dev/null 2>&1; then
    printf '%s\n' "${ZAREVO_NODE_PACKAGES[@]}"
  elif ! command -v npm >/dev/null 2>&1; then
    echo npm
  fi
}

# npm ci when node_modules is absent or package-lock.json changed since the last npm ci here.
zd_ensure_node_modules() {
  [ -f "$ZAREVO_ROOT/package.json" ] || zd_die "package.json is missing: the pages cannot be installed or built"
  [ -f "$ZAREVO_ROOT/package-lock.json" ] || zd_die "package-lock.json is missing: npm ci needs it"
  local stamp="$ZAREVO_ROOT/node_modules/.zarevo-lock.sha256" want reason
  want=$(sha256sum "$ZAREVO_ROOT/package-lock.json" | cut -d' ' -f1)
  if [ ! -d "$ZAREVO_ROOT/node_modules" ]; then
    reason="node_modules is absent"
  elif [ "$(cat "$stamp" 2>/dev/null)" != "$want" ]; then
    reason="package-lock.json changed"
  else
    zd_say "node_modules: matches package-lock.json"
    return 0
  fi
  zd_say "npm ci ($reason)"
  (cd "$ZAREVO_ROOT" && npm ci --no-audit --no-fund)
  echo "$want" >"$stamp"
}

zd_install() {
  local kind=$1 packages
  mapfile -t packages < <(zd_packages_for "$kind")
  zd_ensure_packages "${packages[@]}"
  zd_ensure_node_modules
}

# Builds dist/ when it is absent or an input of the pages changed since the last build here.
zd_build_pages() {
  local stamp="$ZAREVO_ROOT/build/pages.stamp" inputs=() f changed=""
  for f in src public index.html package.json package-lock.json vite.config.js vite.config.ts \
    vite.config.mjs tsconfig.json tsconfig.app.json tsconfig.node.json; do
    [ -e "$ZAREVO_ROOT/$f" ] && inputs+=("$ZAREVO_ROOT/$f")
  done
  if [ ! -f "$ZAREVO_ROOT/dist/index.html" ]; then
    changed="dist/ is absent"
  elif [ ! -f "$stamp" ]; then
    changed="not built by these scripts yet"
  elif [ -n "$(find "${inputs[@]}" -newer "$stamp" -print -quit)" ]; then
    changed="sources changed"
  fi
  if [ -z "$changed" ]; then
    zd_say "pages: dist/ is up to date"
    return 0
  fi
  zd_say "pages: npm run build ($changed)"
  mkdir -p "$ZAREVO_ROOT/build"
  # Stamped with the time the build started, so that an edit made during it is built next time.
  touch "$stamp.new"
  (cd "$ZAREVO_ROOT" && npm run build)
  [ -f "$ZAREVO_ROOT/dist/index.html" ] || zd_die "npm run build wrote no dist/index.html"
  mv "$stamp.new" "$stamp"
}

# zd_build_native KIND [TARGET...]: configures (always: cheap, and it picks up changed
# settings) and builds one build kind, all of it or only the targets named.
zd_build_native() {
  local kind=$1 dir build_type settings generator=() targets=()
  shift
  dir=$(zarevo_build_dir "$kind")
  build_type=$(zarevo_build_type "$kind")
  mapfile -t settings < <(zarevo_cmake_settings "$kind")
  [ -f "$ZAREVO_ROOT/$dir/CMakeCache.txt" ] || generator=(-G Ninja)
  [ "$#" -eq 0 ] || targets=(--target "$@")
  zd_say "native: configure and build $dir${*:+ ($*)}"
  cmake -S "$ZAREVO_ROOT" -B "$ZAREVO_ROOT/$dir" -DCMAKE_BUILD_TYPE="$build_type" \
    "${generator[@]}" "${settings[@]}"
  cmake --build "$ZAREVO_ROOT/$dir" --parallel "$(nproc)" "${targets[@]}"
}

# Runs a command in a network namespace of its own with only loopback up, so that nothing it
# starts can reach another address. Needs root; elsewhere the command runs as it is.
zd_loopback_only() {
  if [ "$(id -u)" = 0 ] && unshare --net true 2>/dev/null; then
    zd_say "in a network namespace of its own (loopback only): $*"
    unshare --net -- sh -c 'ip link set lo up && exec "$@"' sh "$@"
  else
    zd_say "not root: running without a network namespace of its own: $*"
    "$@"
  fi
}
