#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages vantor-server, vantor-manager and vantor-tools (with their -dbgsym
# packages) with dpkg-buildpackage from a clean copy of this checkout's files in build/debian/,
# and puts the .deb files into build/packages/. Installs what is missing first.
# A new Debian revision is a new entry at the top of debian/changelog (dch -i).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# The web console page is built from its pinned npm modules (cockpit/package-lock.json).
./scripts/install-page-modules.sh
source scripts/debian-build.sh

rm -rf build/packages
build_debian_packages . build/debian build/packages
ls build/packages/*.deb
