// Writes the flat data files that begin with a directory of named parts: system dictionaries and
// rule grammars.
#pragma once

#include <string>
#include <vector>

#include "datakit/byte_writer.h"

namespace kx::datakit {

enum class PartFileKind { kSystemDictionary, kGrammar };

struct NamedPart {
  std::string name;
  Bytes content;  // without the length word that a system dictionary puts in front of it
};

// Every part starts at a multiple of 4.
Bytes WritePartFile(PartFileKind kind, const std::vector<NamedPart>& parts);

}  // namespace kx::datakit
