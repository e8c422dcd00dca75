#!/usr/bin/env bash
# Installs what the Cockpit page's browser test needs on top of the build's packages: Cockpit
# (web service, bridge, system pages), Debian's Chromium, node and npm, and the page's pinned npm
# modules (npm ci from cockpit/package-lock.json). Only Debian packages and those npm modules
# are ever fetched.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cockpit-ws cockpit-bridge cockpit-system chromium nodejs npm)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# node and npm may come from elsewhere than Debian's packages.
command -v node >/dev/null && missing=("${missing[@]/nodejs}")
command -v npm >/dev/null && missing=("${missing[@]/npm}")
read -r -a missing <<<"${missing[*]}"
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages: ${missing[*]}" >&2
        echo "Run this as root, or install them with: sudo apt-get install ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi

# The modules as the lock file pins them, fetched again only when the lock file changed.
stamp=cockpit/node_modules/.installed-from-package-lock.json
if ! cmp -s cockpit/package-lock.json "$stamp" 2>/dev/null; then
    npm ci --prefix cockpit --no-audit --no-fund
    cp cockpit/package-lock.json "$stamp"
fi
