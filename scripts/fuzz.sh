#!/usr/bin/env bash
# Fuzzes the engine under the sanitizers, as many targets at a time as there are cores.
#
#   scripts/fuzz.sh [SECONDS [TARGET...]]     600 seconds each, and all targets, by default
#
# With 0 seconds it only replays the seeds and the inputs that once failed, which are kept in
# fuzz/regressions/TARGET/. Corpora, logs and findings go to build/fuzz/runs/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
fuzzer=build/fuzz/bin/fuzzer

scripts/install-packages.sh
cmake --preset fuzz
cmake --build --preset fuzz --target fuzzer

run_target() {
  local target=$1 folder=build/fuzz/runs/$1 limit=-max_total_time=$seconds
  ((seconds > 0)) || limit=-runs=0
  local inputs=("$folder/corpus")
  [[ ! -d fuzz/regressions/$target ]] || inputs+=("fuzz/regressions/$target")
  if $fuzzer --target="$target" --seed-folder="$folder/corpus" &&
    $fuzzer --target="$target" "$limit" -timeout=60 -artifact_prefix="$folder/" "${inputs[@]}" \
      &>"$folder/log"; then
    echo "$target: $(tail -n 1 "$folder/log")"
  else
    echo "$target: FAILED, see $folder/log"
    return 1
  fi
}
export -f run_target
export seconds fuzzer

# An input kept for a target that no longer exists would be replayed by nobody.
targets=$($fuzzer --list)
for folder in fuzz/regressions/*/; do
  [[ -d $folder ]] || continue
  grep -qx "$(basename "$folder")" <<<"$targets" || {
    echo "$folder: no target of that name"
    exit 1
  }
done

{ (($# > 1)) && printf '%s\n' "${@:2}" || echo "$targets"; } |
  xargs -P "${JOBS:-$(nproc)}" -n 1 bash -c 'run_target "$0"'
