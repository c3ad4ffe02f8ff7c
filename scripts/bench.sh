#!/usr/bin/env bash
# Speaks about ten minutes of text with each sample voice and prints speed, latency and memory, with
# the unrelated synthesiser flite beside them for scale. Run it on an idle machine.
set -euo pipefail
cd "$(dirname "$0")/.."

voices=(Finch Lark Wren)
build=build/release
data=$build/sample-data
work=$(mktemp -d)
trap 'rm -r "$work"' EXIT

scripts/install-packages.sh
cmake --preset release >/dev/null
cmake --build --preset release --target textspeak speak_bench sample_data >/dev/null

repeat() { for ((i = 0; i < $1; ++i)); do cat "$2"; done; }
head -n 1 tests/samples/speech/sentences.txt >"$work/sentence.txt"
repeat 5 tests/samples/speech/sentences.txt >"$work/text.txt"
repeat 10 "$work/text.txt" >"$work/long.txt"

# Each speaks the text file $2 with the voice $1 into $work/out.
run_textspeak() { "${measure[@]}" $build/bin/textspeak -I $data -v "$1" -i "$2" -o "$work/out"; }
run_flite() { "${measure[@]}" flite -voice "$1" -f "$2" -o "$work/out"; }

# row PROGRAM VOICE HERTZ TEXT: the whole process on that text, and on one sentence.
row() {
  local measure=() start milliseconds user system kilobytes
  start=$(date +%s%N)
  for _ in {1..20}; do "run_$1" "$2" "$work/sentence.txt" >/dev/null; done
  milliseconds=$((($(date +%s%N) - start) / 20000000))
  measure=(/usr/bin/time -o "$work/time" -f '%U %S %M')
  "run_$1" "$2" "$work/$4.txt" >/dev/null
  read -r user system kilobytes <"$work/time"
  awk -v name="$1 $2" -v seconds="$(($(stat -c %s "$work/out") / 2 / $3))" -v ms="$milliseconds" \
    -v user="$user" -v kernel="$system" -v kilobytes="$kilobytes" 'BEGIN {
      printf "%-16s %8d %16.0f %13.1f %17d\n", name, seconds, seconds / (user + kernel), kilobytes / 1024, ms
    }'
}

hertz() { [[ $1 == Wren ]] && echo 22050 || echo 16000; }

printf '%-16s %8s %16s %13s %17s\n' "whole process" "speech/s" "times real time" "peak RSS/MB" "one sentence/ms"
for voice in "${voices[@]}"; do row textspeak "$voice" "$(hertz "$voice")" text; done
for voice in kal16 slt; do row flite $voice 16000 text; done
echo "ten times the text:"
for voice in "${voices[@]}"; do row textspeak "$voice" "$(hertz "$voice")" long; done

for voice in "${voices[@]}"; do
  printf '\n%s, on an open instance (speech_seconds is per CPU second)\n' "$voice"
  $build/bin/speak_bench $data "$voice" "$work/text.txt" 2>/dev/null | tail -n 1
  echo "the same, with the engine mapping its data files instead of reading them into its heap:"
  $build/bin/speak_bench --map $data "$voice" "$work/text.txt" 2>/dev/null | tail -n 1
  mkdir "$work/$voice"
  $build/bin/speak_bench $data "$voice" "$work/text.txt" "$work/$voice" &>/dev/null
  cat "$work/$voice"/* | sed -n '/Synthesis Report Start/,/TOTAL/p' |
    sed -nE 's|^.*[^[:alnum:]/_]([[:alnum:]/_]+) +[0-9.]+ / +[0-9.]+, +([0-9.]+)% .*|\2 \1|p' |
    sort -rn | awk '$1 >= 0.5 { printf "  %5.1f %%  %s\n", $1, $2 }'
done
