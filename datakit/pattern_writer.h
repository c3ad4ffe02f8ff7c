// Writes regular expressions in the form in which data files store them.
#pragma once

#include "common/regex/stored_pattern.h"
#include "datakit/byte_writer.h"

namespace kx::datakit {

// One self-delimiting record. `options` are RegexOption bits.
Bytes StoredPattern(std::string_view source, u32 options = kRegexUtf8);

// Records laid end to end, for the formats that name a pattern by its offset in such an area.
class PatternArea {
 public:
  // Returns the pattern's offset.
  u32 Add(std::string_view source, u32 options = kRegexUtf8);

  std::size_t size() const { return area_.size(); }
  const Bytes& bytes() const { return area_.bytes(); }

 private:
  ByteWriter area_;
};

}  // namespace kx::datakit
