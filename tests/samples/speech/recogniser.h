// Has an independent speech recogniser, Debian's pocketsphinx, write down what it hears.
#pragma once

#include <string>

#include "tests/support/signals.h"

namespace kx::test {

using Words = std::vector<std::string>;

// In lower case, without punctuation.
Words WordsOf(std::string_view text);

// The fewest substitutions, deletions and insertions that turn one into the other.
size_t CountWordErrors(const Words& said, const Words& heard);

// What it hears in each recording. Throws when the recogniser cannot be run.
std::vector<Words> Transcribe(const std::vector<Pcm>& recordings, int hertz);

}  // namespace kx::test
