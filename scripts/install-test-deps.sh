#!/usr/bin/env bash
# Installs what the Cockpit page's browser test needs on top of the build's packages: Cockpit
# (web service, bridge, system pages) and Debian's Chromium, then node, npm and the page's
# pinned npm modules (scripts/install-page-modules.sh). Only Debian packages and those npm
# modules are ever fetched.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cockpit-ws cockpit-bridge cockpit-system chromium)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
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
./scripts/install-page-modules.sh
