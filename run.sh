#!/usr/bin/env bash
# Installs what is missing, builds in Release and runs vntserver in the foreground on its
# defaults. Extra arguments go to vntserver (for example --data-dir DIR).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVANTOR_TESTS=OFF -DVANTOR_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)"
if [ ! -x build/release/server/vntserver ]; then
    echo "Built everything; vntserver is not part of this build yet." >&2
    exit 0
fi
exec build/release/server/vntserver "$@"
