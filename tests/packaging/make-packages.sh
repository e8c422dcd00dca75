#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian packages of the source tree under test with dpkg-buildpackage, once, for
# every packaging test: OUT_DIR/release1 holds them as built, OUT_DIR/release2 the same files as
# the next Debian revision (for the upgrade), OUT_DIR/work the build tree (for the
# reproducibility test).
# Usage: make-packages.sh SOURCE_DIR OUT_DIR
set -euo pipefail
source "$(dirname "$0")/packaging-lib.sh"
source "$1/scripts/debian-build.sh"

require_tools dpkg-buildpackage dh git
rm -rf "$2"
build_debian_packages "$1" "$2/work" "$2/release1" || fail "dpkg-buildpackage failed"

# The next revision: the packages as built, under a higher version, as an upgrade finds them.
mkdir -p "$2/release2"
for deb in "$2"/release1/vantor-*.deb; do
    [[ $deb == *-dbgsym_* ]] && continue
    unpacked=$2/release2/unpacked
    dpkg-deb -R "$deb" "$unpacked"
    sed -i 's/^Version: .*/&+1/' "$unpacked/DEBIAN/control"
    dpkg-deb --root-owner-group -Zxz -b "$unpacked" "$2/release2" >/dev/null
    rm -rf "$unpacked"
done
ls "$2"/release*/*.deb
