// One sub-dictionary of a dictionary file, searched where it lies in memory. The format is in
// docs/formats/dictionary.md.
#pragma once

#include "common/base/byte_reader.h"

namespace kx {

class DctTable {
 public:
  static constexpr size_t kMaxKeyLength = 255;

  enum class Outcome { kFound, kAbsent, kDamaged };

  // Checks the header and the block index; the records are checked as they are read.
  [[nodiscard]] bool Load(ByteSpan part);

  char separator() const { return separator_; }
  // The most bytes that the entries of one key take, their terminators counted, and their number.
  u16 max_value_length() const { return max_value_length_; }
  u16 max_entry_count() const { return max_entry_count_; }

  // Decodes the key's entries, each with its NUL, into the first `length` bytes of `value`, which
  // must hold max_value_length() bytes. It is overwritten whatever the outcome.
  Outcome Find(std::string_view key, std::span<char> value, size_t& length) const;

 private:
  size_t block_count() const { return block_starts_.empty() ? 0 : block_starts_.size() - 1; }
  ByteReader Block(size_t index) const;
  std::string_view FirstKey(size_t index) const;

  char separator_ = 0;
  u16 max_value_length_ = 0;
  u16 max_entry_count_ = 0;
  PackedArray<u32> block_starts_;  // and the end of the last
  ByteSpan records_;
};

}  // namespace kx
