#!/usr/bin/env bash
# Builds the engine, its programs and the sample install, and speaks a text into a WAV file.
#
#   scripts/demo.sh [TEXT [VOICE]]      the voices are Lark, Finch and Wren
set -euo pipefail
cd "$(dirname "$0")/.."

text=${1-Hello, world.}
voice=${2:-Lark}
build=build/release
hertz=16000
[[ ${voice,,} != wren ]] || hertz=22050

show_and_run() {
  echo "+ $*"
  "$@"
}

scripts/install-packages.sh
cmake --preset release
cmake --build --preset release --target textspeak pcm2adpcm adpcm2pcm hello_speech sample_data

printf '%s\n' "$text" >$build/demo.txt
show_and_run $build/bin/textspeak -I $build/sample-data -v "$voice" -i $build/demo.txt \
  -o $build/demo.pcm
show_and_run sox -t raw -r $hertz -e signed -b 16 -c 1 $build/demo.pcm $build/demo.wav
[[ -s $build/demo.pcm ]] || { echo "Nothing was spoken." >&2; exit 1; }
echo "The speech is in $build/demo.wav"
