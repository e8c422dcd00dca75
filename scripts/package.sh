#!/usr/bin/env bash
# Builds the Debian packages vantor-server, vantor-manager and vantor-tools: installs what is
# missing, configures a Release build in build/package with Debian's hardening flags, and writes
# the .deb files to build/packages/. VANTOR_DEB_RELEASE sets the Debian revision (default 1).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# The web console page is built from its pinned npm modules (cockpit/package-lock.json).
./scripts/install-page-modules.sh

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS

cmake -S . -B build/package -DCMAKE_BUILD_TYPE=Release -DVANTOR_TESTS=OFF -DVANTOR_BENCH=OFF \
    -DVANTOR_DEB_RELEASE="${VANTOR_DEB_RELEASE:-1}" >/dev/null
cmake --build build/package -j"$(nproc)"
rm -rf build/packages
cpack --config build/package/CPackConfig.cmake -B build/packages
rm -rf build/packages/_CPack_Packages
ls build/packages/*.deb
