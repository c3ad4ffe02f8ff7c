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

# instance VOICE TEXT [--map]: speed, time to the first buffer and peak engine heap of an open
# instance that speaks that text; with --map the engine maps its data files instead of reading
# them into its heap. Of several rows that speak_bench may print, its median counts.
instance() {
  local voice=$1 text=$2 amount=1x
  shift 2
  [[ $text == text ]] || amount=10x
  $build/bin/speak_bench "$@" $data "$voice" "$work/$text.txt" --benchmark_format=csv 2>/dev/null |
    awk -F, -v name="$voice" -v amount="$amount" -v data="${1:+mapped}" '
      NR == 1 { for (i = 1; i <= NF; ++i) { gsub(/"/, "", $i); column[$i] = i } next }
      !median { row = $0; median = $1 ~ /_median"?$/ }
      END {
        split(row, field, ",")
        printf "%-8s %-5s %-7s %16.0f %16.1f %14.0f\n", name, amount, data ? data : "read",
          field[column["speech_seconds"]], field[column["first_buffer_ms"]],
          field[column["peak_heap_bytes"]] / 1024
      }'
}

kilobytes() { awk -v bytes="$(stat -c %s "$1")" 'BEGIN { printf "%.1f", bytes / 1024 }'; }

printf '\non an open instance, which reads its data files into its heap or maps them;\n'
printf 'the text is %s KB, ten times the text %s KB\n' \
  "$(kilobytes "$work/text.txt")" "$(kilobytes "$work/long.txt")"
printf '%-8s %-5s %-7s %16s %16s %14s\n' voice text data "times real time" "first buffer/ms" \
  "peak heap/KB"
for voice in "${voices[@]}"; do
  for map in "" --map; do
    for text in text long; do instance "$voice" $text $map; done
  done
done

for voice in "${voices[@]}"; do
  printf '\n%s, share of the time in each stage\n' "$voice"
  mkdir "$work/$voice"
  $build/bin/speak_bench $data "$voice" "$work/text.txt" "$work/$voice" &>/dev/null
  cat "$work/$voice"/* | sed -n '/Synthesis Report Start/,/TOTAL/p' |
    sed -nE 's|^.*[^[:alnum:]/_]([[:alnum:]/_]+) +[0-9.]+ / +[0-9.]+, +([0-9.]+)% .*|\2 \1|p' |
    sort -rn | awk '$1 >= 0.5 { printf "  %5.1f %%  %s\n", $1, $2 }'
done
