// Writes a string map: the chunks "STMC", "STMF" and "STMR" of a RIFF file.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "datakit/riff_writer.h"

namespace kx::datakit {

// Both tables hold {key, value} pairs, in any order. Without reverse pairs there is no "STMR".
template <typename Char>
struct BasicStringMap {
  using Pairs = std::vector<std::pair<std::basic_string<Char>, std::basic_string<Char>>>;
  Pairs forward = {};
  Pairs reverse = {};
};
using StringMap = BasicStringMap<char>;
using WideStringMap = BasicStringMap<char16_t>;

void WriteStringMap(RiffWriter& riff, const StringMap& map);
void WriteStringMap(RiffWriter& riff, const WideStringMap& map);

}  // namespace kx::datakit
