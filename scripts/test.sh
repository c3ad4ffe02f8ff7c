#!/usr/bin/env bash
# Builds and runs all tests under the sanitizers. Arguments go to CTest, e.g. "-R lingdb".
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-packages.sh
cmake --preset asan
cmake --build --preset asan
ctest --preset asan --parallel "$(nproc)" "$@"
