#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the Cockpit page's browser test needs on top of the build's packages: Cockpit
# (web service, bridge, system pages) and Debian's Chromium, then node, npm and the page's
# pinned npm modules (scripts/install-page-modules.sh). Only Debian packages and those npm
# modules are ever fetched.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh cockpit-ws cockpit-bridge cockpit-system chromium
./scripts/install-page-modules.sh
