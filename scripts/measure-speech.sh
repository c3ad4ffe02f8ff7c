#!/usr/bin/env bash
# How often the recogniser mishears each sample voice on short (under 10 words), medium (10 to 20)
# and long (over 20) sentences, with the source model of Lark and Wren spoken by festival beside
# them. The sentences are all those of the intelligibility test; a word that the recogniser's
# dictionary lacks is left out of the count. Prints one row a voice, in percent of the words said.
#   scripts/measure-speech.sh [VOICE...]     (default: Lark Wren Finch festival)
# MEASURE_BUILD names the build (default build/release), MEASURE_JOBS how many sets are spoken and
# heard at once (default 6); MEASURE_KEEP=1 keeps the recordings and what was heard, and prints
# where.
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath "${MEASURE_BUILD:-build/release}")
voices=("$@")
((${#voices[@]})) || voices=(Lark Wren Finch festival)
model=/usr/share/pocketsphinx/model/en-us
work=$(mktemp -d)
[[ ${MEASURE_KEEP:-} == 1 ]] && echo "Kept in $work" >&2 || trap 'rm -r "$work"' EXIT

if [[ -f $build/CMakeCache.txt && " ${voices[*]} " != " festival " ]]; then
  cmake --build "$build" -j6 --target textspeak sample_data >/dev/null
fi

# The words of a line, as the test counts them.
words() { tr 'A-Z' 'a-z' | tr -c "a-z'\n" ' '; }
cat tests/samples/speech/{sentences,long_sentences,prose}.txt | words |
  awk -v dir="$work" '{ set = NF < 10 ? "short" : NF <= 20 ? "medium" : "long"; print > (dir "/" set) }'
sets=(short medium long)

hertz() { case $1 in Wren) echo 22050 ;; festival) echo 48000 ;; *) echo 16000 ;; esac; }

# speak VOICE SET: each sentence into VOICE/SET/N.raw at the recogniser's 16000 Hz.
speak() {
  local voice=$1 set=$2 out=$work/$1/$2 n=0 line
  mkdir -p "$out"
  while read -r line; do
    echo "$line" >"$out/text"
    if [[ $voice == festival ]]; then
      text2wave -eval '(voice_cmu_us_slt_arctic_hts)' -o "$out/speech.wav" "$out/text"
      sox -R "$out/speech.wav" -t raw -e signed -b 16 -c 1 -r 16000 "$out/$n.raw"
    else
      "$build/bin/textspeak" -I "$build/sample-data" -v "$voice" -i "$out/text" \
        -o "$out/speech.pcm" >/dev/null
      sox -R -t raw -e signed -b 16 -c 1 -r "$(hertz "$voice")" "$out/speech.pcm" \
        -r 16000 "$out/$n.raw"
    fi
    echo $n >>"$out/names"
    n=$((n + 1))
  done <"$work/$set"
  (cd "$out" && pocketsphinx_batch -adcin yes -cepdir . -cepext .raw -ctl names -hyp heard \
    -hmm $model/en-us -lm $model/en-us.lm.bin -dict $model/cmudict-en-us.dict >log 2>&1)
}
export -f speak hertz
export work build model

for voice in "${voices[@]}"; do
  for set in "${sets[@]}"; do echo "$voice $set"; done
done | xargs -P "${MEASURE_JOBS:-6}" -n 2 bash -c 'speak "$0" "$1"'

# The word errors of VOICE/SET, against the dictionary's words of the sentences said.
awk '{ print $1 }' $model/cmudict-en-us.dict >"$work/dictionary"
score() {
  awk -v dictionary="$work/dictionary" -v said="$work/$2" '
    BEGIN { while ((getline word < dictionary) > 0) known[word] = 1 }
    {
      sub(/\([^)]*\)[[:space:]]*$/, "")
      n = split(tolower($0), heard, /[^a-z'\'']+/)
      getline line < said
      m = 0
      split(line, all, " ")
      for (i = 1; i in all; ++i) if (all[i] in known) reference[++m] = all[i]
      h = 0
      for (i = 1; i <= n; ++i) if (heard[i] != "") hyp[++h] = heard[i]
      for (j = 0; j <= h; ++j) previous[j] = j
      for (i = 1; i <= m; ++i) {
        current[0] = i
        for (j = 1; j <= h; ++j) {
          best = previous[j - 1] + (reference[i] != hyp[j])
          if (previous[j] + 1 < best) best = previous[j] + 1
          if (current[j - 1] + 1 < best) best = current[j - 1] + 1
          current[j] = best
        }
        for (j = 0; j <= h; ++j) previous[j] = current[j]
      }
      errors += previous[h]
      words += m
    }
    END { printf "%5.1f", 100 * errors / words }' "$work/$1/$2/heard"
}

printf '%-10s' voice
for set in "${sets[@]}"; do printf '%8s' "$set"; done
echo
printf '%-10s' words
for set in "${sets[@]}"; do printf '%8s' "$(wc -w <"$work/$set")"; done
echo
for voice in "${voices[@]}"; do
  printf '%-10s' "$voice"
  for set in "${sets[@]}"; do printf '   %s' "$(score "$voice" "$set")"; done
  echo
done
