/*
 * Puts a magic number, the options and the byte length before each pattern's text, so records need
 * no terminator between them.
 */
#include "datakit/pattern_writer.h"

namespace kx::datakit {

Bytes StoredPattern(std::string_view source, u32 options) {
  return ByteWriter().U32(kStoredPatternMagic).U32(options).U32(source.size()).Text(source).Take();
}

u32 PatternArea::Add(std::string_view source, u32 options) {
  const u32 offset = u32(area_.size());
  area_.Append(StoredPattern(source, options));
  return offset;
}

}  // namespace kx::datakit
