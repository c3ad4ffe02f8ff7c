#!/usr/bin/env bash
# Formats all C and C++ files; with --check, only reports those that need it.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=(-i)
[[ ${1:-} != --check ]] || mode=(--dry-run --Werror)
git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 -n 32 -P "$(nproc)" clang-format-14 "${mode[@]}"
