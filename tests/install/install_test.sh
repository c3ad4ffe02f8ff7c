#!/usr/bin/env bash
# Installs the build in $1, then builds and runs C programs against the installed package: once
# through CMake and once through pkg-config, each linking only the libraries that are needed, as
# many systems do by default. The installed programs speak with the installed voices alone, and an
# independent recogniser must hear what they say.
set -euo pipefail
application="$(dirname "$0")/application"
hello_speech="$(dirname "$0")/../../samples/embedding/hello_speech.c"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"
libdir="$prefix/${LIBDIR:-lib}"

cmake --install "$1" --prefix "$scratch/installed"
# Nothing installed may depend on where it was installed, or on the build folder.
mv "$scratch/installed" "$prefix"
for program in textspeak pcm2adpcm adpcm2pcm; do test -x "$prefix/bin/$program"; done
voices="$prefix/share/kalimorix-prism/sample-data"

# What the recogniser hears in samples at 16000 Hz must be the words given.
model=/usr/share/pocketsphinx/model/en-us
hears() {
  local folder
  folder=$(mktemp -d "$scratch/heard.XXXX")
  cp "$1" "$folder/speech.raw"
  echo speech >"$folder/names"
  (cd "$folder" && pocketsphinx_batch -adcin yes -cepdir . -cepext .raw -ctl names -hyp heard \
    -hmm "$model/en-us" -lm "$model/en-us.lm.bin" -dict "$model/cmudict-en-us.dict" >log 2>&1)
  heard=$(sed 's/ (speech .*//' "$folder/heard")
  [[ $heard == "$2" ]] || { echo "heard \"$heard\" in $1, not \"$2\"" >&2; return 1; }
}

echo "The installed textspeak speaks with the installed voices."
echo "Hello, world." >"$scratch/hello.txt"
"$prefix/bin/textspeak" -I "$voices" -v Lark -i "$scratch/hello.txt" -o "$scratch/textspeak.pcm" \
  >/dev/null
hears "$scratch/textspeak.pcm" "hello world"

echo "The library exports the functions of the header, and nothing else."
diff <(nm --extern-only --defined-only --format=just-symbols "$libdir/libkalimorix_prism.a" | sort) \
  <(grep -oP '^KX_ERROR \Kkx_tts\w+' "$prefix/include/kx_tts.h" | sort)

# The program speaks at every log level; the log must hold the engine's lines.
speak() {
  mkdir "$2"
  "$1" "$2"
  grep -q ': Begin (' "$2"/*
}

export CFLAGS="-std=c99 -pedantic -Wall -Wextra -Werror"
export LDFLAGS="-Wl,--as-needed ${LDFLAGS:-}"
cmake -G Ninja -S "$application" -B "$scratch/build" -DCMAKE_PREFIX_PATH="$prefix"
cmake --build "$scratch/build"
speak "$scratch/build/speak" "$scratch/cmake-logs"
"$scratch/build/hello_speech" "$voices" >"$scratch/cmake-hello.pcm"
hears "$scratch/cmake-hello.pcm" "hello world"

# shellcheck disable=SC2046,SC2086 # each variable holds several words
"${CC:-cc}" $CFLAGS $LDFLAGS -o "$scratch/speak" "$application/speak.c" \
  $(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs kalimorix-prism)
speak "$scratch/speak" "$scratch/pkg-config-logs"
# shellcheck disable=SC2046,SC2086
"${CC:-cc}" $CFLAGS $LDFLAGS -o "$scratch/hello_speech" "$hello_speech" \
  $(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs kalimorix-prism-platform)
"$scratch/hello_speech" "$voices" >"$scratch/pkg-config-hello.pcm"
hears "$scratch/pkg-config-hello.pcm" "hello world"
