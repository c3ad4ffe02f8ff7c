#!/usr/bin/env bash
# Runs the commands that README.md shows, in its order and as they are written, in one shell, so that
# each finds what the ones before it built or set.
#
#   scripts/readme.sh [DIRECTORY]      in a fresh clone of the committed tree, made there
#                                      (default: a new temporary folder)
#   scripts/readme.sh --in-place       in this tree, which should be a fresh clone (as in CI)
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ ${1:-} != --in-place ]]; then
  clone=${1:-$(mktemp -d)}
  head=$(git rev-parse HEAD)
  git clone --quiet --no-checkout --no-hardlinks . "$clone"
  cd "$clone"
  git checkout --quiet --detach "$head"
fi

# The commands are the README's indented lines; those of a fenced block are code of another kind.
mapfile -t commands < <(awk '
  /^```/ { fenced = !fenced; next }
  !fenced && /^    [^ ]/ { sub(/^    /, ""); print }' README.md)
((${#commands[@]} > 0)) || { echo "README.md shows no commands." >&2; exit 1; }

# One shell runs them all, as a user's terminal would: a variable that one exports, the next sees.
{
  echo "set -euo pipefail"
  for command in "${commands[@]}"; do
    printf 'echo %q\n%s\n' "+ $command" "$command"
  done
} | bash
echo "All ${#commands[@]} commands of README.md ran in $PWD"
