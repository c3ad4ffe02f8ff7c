// The patterns of a rule, its focus and its two contexts: from source to a tree to byte code.
#pragma once

#include <optional>
#include <vector>

#include "datakit/byte_writer.h"
#include "datakit/grammar/line.h"
#include "datakit/grammar/symbols.h"

namespace kx::datakit::grammar {

struct Pattern {
  enum Kind {
    kLiteral,       // `code` is one character
    kTest,          // `code` is an op that tests one character, with its operand
    kRaw,           // `code` as it stands
    kList,          // `parts` all hold for one character
    kSequence,      // `parts` one after the other
    kAlternatives,  // one of `parts`
    kLayer,         // `parts` on the layer `code[0]`
  };
  struct Repeat {
    int min;
    int max;
    bool possessive;
  };

  Kind kind = kSequence;
  Bytes code = {};
  std::vector<Pattern> parts = {};
  std::optional<Repeat> repeat = {};
};

// Reads elements up to the first token that cannot begin one.
Pattern ReadPattern(Line& line, const Symbols& symbols);

// Reads the bytes of %(1 2 3) behind its percent sign.
Bytes ReadRawBytes(Line& line);

enum class Section { kFocus, kLeftContext, kRightContext };

// The ops of one section, with the 0 that ends it.
Bytes CompilePattern(const Pattern& pattern, Section section);

}  // namespace kx::datakit::grammar
