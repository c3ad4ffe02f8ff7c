// One rule, from its line of source to its byte code and attributes.
#pragma once

#include <functional>
#include <optional>

#include "datakit/byte_writer.h"
#include "datakit/grammar/line.h"
#include "datakit/grammar/symbols.h"
#include "fe/core/depes/bytecode.h"

namespace kx::datakit::grammar {

struct Rule {
  depes::ScanType scan = {};
  std::optional<std::uint8_t> raw_type = {};  // stored in place of `scan`
  Bytes code = {};                            // what follows the type byte
  int left_bytes = 0;
  int right_bytes = 0;
  int pad_base = 0;
  int skip_on_apply = 0;
  int group_size = 0;
  Bytes needed_bytes = {};  // at most two
};

// Reads the options in braces, if there are any, into `rule`.
void ReadOptions(Line& line, Rule& rule);

// Reads the gram that follows `call` or `lookup` and gives its number.
using GramReader = std::function<std::uint8_t(Line& line, bool dictionary)>;

// Reads `focus -> action / left _ right` into `rule`. `matches_first_layer` allows the literals of
// the focus to serve as the bytes without which the rule is not tried.
void ReadRule(Line& line, const Symbols& symbols, const GramReader& read_gram,
              bool matches_first_layer, Rule& rule);

}  // namespace kx::datakit::grammar
