#!/usr/bin/env bash
# Makes an update package from a build: the install tree (bin/zarevo-didu, its network
# module and its web extension, from the build's lib/ folder), packed as
# <out>/zarevo-didu-<version>.tar.gz, and with --sign its minisign signature beside it, whose
# trusted comment names the version as the updater requires.
#
#   scripts/lib/make-package.sh [--sign SECRET_KEY] PROGRAM BUILD_LIB_DIR VERSION OUT_DIR
#
# A self-updating install unpacks it as <root>/versions/<version>/ and starts the program as
# <root>/current/bin/zarevo-didu. Prints the package's path.
set -euo pipefail

key=
if [ "${1:-}" = --sign ]; then
  key=$2
  shift 2
fi
if [ $# -ne 4 ]; then
  echo "usage: $0 [--sign SECRET_KEY] PROGRAM BUILD_LIB_DIR VERSION OUT_DIR" >&2
  exit 2
fi
program=$1 lib=$2 version=$3 out=$4
case "$version" in
  */* | .* | "") echo "make-package: $version is no version" >&2; exit 2 ;;
esac

tree=$out/tree-$version
rm -rf "$tree"
install -D -m 0755 "$program" "$tree/bin/zarevo-didu"
install -D -m 0644 "$lib/shell-net.so" "$tree/lib/zarevo-didu/shell-net.so"
install -D -m 0644 "$lib/webext/shell-webext.so" "$tree/lib/zarevo-didu/webext/shell-webext.so"
name=zarevo-didu-$version.tar.gz
# Owners are not kept on unpacking; fixed ones keep packages of one tree alike.
tar -C "$tree" --owner=0 --group=0 --numeric-owner -cf - . | gzip -1 >"$out/$name"
rm -rf "$tree"
if [ -n "$key" ]; then
  minisign -S -s "$key" -m "$out/$name" -x "$out/$name.minisig" -t "version:$version file:$name" >/dev/null
fi
echo "$out/$name"
