// Assembles the grammar files of the rewrite-rule engine from text. docs/grammars.md describes the
// language; this is a taste of it:
//
//   layers text tags
//   class Vowel "aeiou"
//   module spelling = soften mark
//
//   gram soften
//     "c" -> "s" / _ ("e" | "i")
//     "s" -> "z" / Vowel _ Vowel
//   gram mark
//     Vowel -> <tags: "V">
#pragma once

#include <string_view>

#include "datakit/byte_writer.h"

namespace kx::datakit {

// The whole file. A mistake in the source throws std::runtime_error, which names the line.
Bytes AssembleGrammar(std::string_view source);

// Only the content of its part "fe_depes".
Bytes AssembleGrammarPart(std::string_view source);

}  // namespace kx::datakit
