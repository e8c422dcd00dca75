#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs
# every test with CTest. First checks that the sources keep the project's .clang-format.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-test-deps.sh
if command -v clang-format >/dev/null; then
    find common adminsocket server tools manager tests bench -name '*.h' -o -name '*.cpp' |
        xargs clang-format --dry-run --Werror
else
    echo "clang-format is not installed: the format check is skipped." >&2
fi
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOR_SANITIZE=ON >/dev/null
cmake --build build/test -j"$(nproc)"
cd build/test
ctest --output-on-failure -j"$(nproc)" --timeout 600
