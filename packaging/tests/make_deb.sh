#!/usr/bin/env bash
# Makes the Debian package from the build tree, as scripts/package does, into an empty folder: the
# package tests read it from there.
set -euo pipefail
build=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    exit 1
fi
ls "$work"/keno_*.deb
