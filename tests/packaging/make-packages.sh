#!/usr/bin/env bash
# Makes the Debian packages of the build under test twice, as Debian revisions 1 and 2, for the
# packaging tests: OUT_DIR/release1 and OUT_DIR/release2.
# Usage: make-packages.sh BUILD_DIR OUT_DIR
set -euo pipefail
source "$(dirname "$0")/packaging-lib.sh"

require_tools cpack dpkg-deb dpkg-shlibdeps
rm -rf "$2"
mkdir -p "$2"
# Each run strips and compresses on its own, so two runs share the cores.
make_packages "$1" "$2/release1" 1 &
first=$!
make_packages "$1" "$2/release2" 2 || fail "revision 2"
wait "$first" || fail "revision 1"
ls "$2"/release*/*.deb
