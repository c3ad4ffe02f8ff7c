#!/usr/bin/env bash
# Installs the build in $1, then builds and runs a C program against the installed package: once
# through CMake and once through pkg-config, each linking only the libraries that are needed, as
# many systems do by default.
set -euo pipefail
application="$(dirname "$0")/application"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"
libdir="$prefix/${LIBDIR:-lib}"

cmake --install "$1" --prefix "$prefix"
for program in textspeak pcm2adpcm adpcm2pcm; do test -x "$prefix/bin/$program"; done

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

# shellcheck disable=SC2046,SC2086 # each variable holds several words
"${CC:-cc}" $CFLAGS $LDFLAGS -o "$scratch/speak" "$application/speak.c" \
  $(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs kalimorix-prism)
speak "$scratch/speak" "$scratch/pkg-config-logs"
