#!/usr/bin/env bash
# Runs the commands that README.md shows, in its order and as they are written, in a fresh clone of
# the committed tree, so that each finds what the ones before it built.
#
#   scripts/readme.sh [DIRECTORY]      the clone goes there (default: a new temporary folder)
set -euo pipefail
cd "$(dirname "$0")/.."

clone=${1:-$(mktemp -d)}
head=$(git rev-parse HEAD)
git clone --quiet --no-checkout --no-hardlinks . "$clone"
cd "$clone"
git checkout --quiet --detach "$head"

# The commands are the README's indented lines; those of a fenced block are code of another kind.
mapfile -t commands < <(awk '
  /^```/ { fenced = !fenced; next }
  !fenced && /^    [^ ]/ { sub(/^    /, ""); print }' README.md)
((${#commands[@]} > 0)) || { echo "README.md shows no commands." >&2; exit 1; }

for command in "${commands[@]}"; do
  echo "+ $command"
  bash -euo pipefail -c "$command"
done
echo "All ${#commands[@]} commands of README.md ran in $clone"
