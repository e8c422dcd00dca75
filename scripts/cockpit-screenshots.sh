#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the pictures of the Cockpit page's tabs for the README, in English and German
# (docs/screenshots/cockpit-<tab>-<language>.png), by running the page's browser test with
# VANTOR_SCREENSHOT_DIR set. Needs root, like the test. BUILD_DIR names the build to use
# (default build/test, as ./test.sh makes it).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build/test}
./scripts/install-test-deps.sh
cmake --build "$build" -j"$(nproc)" --target vntserver vntadmin vntclient vantor_cockpit
VANTOR_SCREENSHOT_DIR="$PWD/docs/screenshots" ctest --test-dir "$build" -R cockpit_page_browser_test --output-on-failure
ls docs/screenshots/cockpit-*.png
