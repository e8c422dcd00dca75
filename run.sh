#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds in Release and runs vntserver in the foreground on its
# defaults. Extra arguments go to vntserver (for example --data-dir DIR).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVANTOR_TESTS=OFF -DVANTOR_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)"
# Started as root, vntserver serves as the system user vantor (what the package and
# "vntserver -install" create): make it when it is missing.
if [[ $(id -u) -eq 0 ]] && ! getent passwd vantor >/dev/null; then
    useradd --system --user-group --home-dir /var/lib/vantor --shell /usr/sbin/nologin vantor
fi
exec build/release/server/vntserver "$@"
