#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs
# every test with CTest. First checks that the sources keep the project's .clang-format and each
# names its licence.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-test-deps.sh
sources=(common wire adminsocket server client tools manager tests bench)
unlicensed=$(find "${sources[@]}" cockpit/src cockpit/test scripts \( -name '*.h' -o -name '*.cpp' \
    -o -name '*.js' -o -name '*.mjs' -o -name '*.sh' \) -exec grep -L 'SPDX-License-Identifier' {} + || true)
if [ -n "$unlicensed" ]; then
    echo "Source files without an SPDX-License-Identifier line:" $unlicensed >&2
    exit 1
fi
if command -v clang-format >/dev/null; then
    find "${sources[@]}" -name '*.h' -o -name '*.cpp' | xargs clang-format --dry-run --Werror
else
    echo "clang-format is not installed: the format check is skipped." >&2
fi
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOR_SANITIZE=ON >/dev/null
cmake --build build/test -j"$(nproc)"
cd build/test
ctest --output-on-failure -j"$(nproc)" --timeout 600
