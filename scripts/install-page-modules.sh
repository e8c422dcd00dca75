#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Cockpit page buildable: node and npm (Debian's packages when missing) and the npm
# modules that cockpit/package-lock.json pins, fetched with "npm ci" again only when the lock
# file changed. Nothing else is fetched from npm.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing: ${missing[*]}; install them with: sudo apt-get install ${missing[*]}" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi

stamp=cockpit/node_modules/.installed-from-package-lock.json
if ! cmp -s cockpit/package-lock.json "$stamp" 2>/dev/null; then
    npm ci --prefix cockpit --no-audit --no-fund
    cp cockpit/package-lock.json "$stamp"
fi
