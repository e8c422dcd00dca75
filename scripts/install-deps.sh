#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the build and the tests need, and nothing that is already there;
# packages named as arguments are installed with them.
# Only Debian packages are ever fetched.
set -euo pipefail

# dpkg-dev and debhelper build the Debian packages; lintian, desktop-file-utils, appstream and
# systemd (systemd-analyze) check them. qt6-translations-l10n gives the manager's dialogs (message
# box buttons, the file dialog) the user's language; strace stops the server at a chosen system
# call in the tests that kill it mid-save.
packages=(g++ cmake make libasio-dev libssl-dev libgtest-dev libgmock-dev qt6-base-dev
          qt6-translations-l10n clang-format openssh-server openssh-client strace
          dpkg-dev debhelper lintian desktop-file-utils appstream systemd "$@")
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Run this as root, or install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
