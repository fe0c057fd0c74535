#!/usr/bin/env bash
# Installs the built system into an empty temporary root, at the prefix the Debian package uses.
set -euo pipefail
build=$1
root=$2
rm -rf "$root"
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
