#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two builds of one source give the same packages, byte for byte. The second build runs in the
# first one's tree: every program is linked anew, the tools' objects and the manager's Qt
# resources are compiled anew, and dh installs, strips and packs everything again; the other
# objects are the first build's, so that the test costs a fraction of a build.
# Usage: packages-reproducible.sh PACKAGES_DIR (with work/ and release1/ from make-packages.sh)
set -euo pipefail
source "$(dirname "$0")/packaging-lib.sh"

work=$1/work
first=$1/release1
require_packages "$first"
require_tools dpkg-buildpackage
tree=$(compgen -G "$work/vantor-*/debian" | head -n 1) || skip "no build tree in $work"
tree=${tree%/debian}
objects=$(compgen -G "$tree/obj-*/CMakeCache.txt" | head -n 1) || skip "no objects in $tree"
objects=${objects%/CMakeCache.txt}

# What dh records of the first build, and what it installed and packed.
(cd "$tree" && rm -rf debian/.debhelper debian/tmp debian/debhelper-build-stamp \
    debian/*.debhelper.log debian/*.substvars debian/*.debhelper \
    debian/vantor-server debian/vantor-tools debian/vantor-manager debian/files)
find "$objects" -type f \( -path "$objects/tools/*.o" -o -name 'qrc_*' -o -path '*/.rcc/*' \) \
    -delete
find "$objects" -type f -executable -name 'vnt*' -delete
again=$1/again
rm -rf "$again"
mkdir -p "$again"
if ! (cd "$tree" && dpkg-buildpackage -us -uc -b -nc -j"$(nproc)") >"$work/again.log" 2>&1; then
    tail -n 60 "$work/again.log"
    fail "the second build failed"
fi
mv "$work"/*.deb "$again"/

echo "== the packages of both builds"
(cd "$first" && sha256sum ./*.deb) | tee "$work/first.sha256"
(cd "$again" && sha256sum ./*.deb) >"$work/again.sha256"
if ! diff "$work/first.sha256" "$work/again.sha256"; then
    for deb in "$first"/*.deb; do
        cmp -s "$deb" "$again/${deb##*/}" && continue
        echo "== $(basename "$deb") differs:"
        diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$again/${deb##*/}") || true
    done
    fail "two builds made different packages"
fi
grep -q 'Building CXX object tools/' "$work/again.log" ||
    fail "the second build compiled nothing"
echo "PASSED"
