// One sub-dictionary of a dictionary file. A look-up reads the part's header, block index and the
// blocks that it visits, no more, so that a part read in pages costs only those. The format is in
// docs/formats/dictionary.md.
#pragma once

#include "common/datafiles/paged_data.h"

namespace kx {

class DctTable {
 public:
  static constexpr size_t kMaxKeyLength = 255;

  enum class Outcome { kFound, kAbsent, kDamaged };

  // Checks the header and the block index, and sets `valid`; the records are checked as they are
  // read. The table keeps a view of the index, so `part` must outlive it. Failures to read the
  // part are passed on, here and in Find.
  ErrorCode Load(PagedData& part, bool& valid);

  char separator() const { return separator_; }
  // The most bytes that the entries of one key take, their terminators counted, and their number.
  u16 max_value_length() const { return max_value_length_; }
  u16 max_entry_count() const { return max_entry_count_; }

  // Decodes the key's entries, each with its NUL, into the first `length` bytes of `value`, which
  // must hold max_value_length() bytes. It is overwritten whatever the outcome. `part` is the one
  // that the table was loaded from.
  ErrorCode Find(PagedData& part, std::string_view key, std::span<char> value, size_t& length,
                 Outcome& outcome) const;

 private:
  size_t block_count() const { return block_starts_.empty() ? 0 : block_starts_.size() - 1; }
  ErrorCode Block(PagedData& part, size_t index, ByteReader& block) const;
  ErrorCode FirstKey(PagedData& part, size_t index, std::string_view& key) const;

  char separator_ = 0;
  u16 max_value_length_ = 0;
  u16 max_entry_count_ = 0;
  PackedArray<u32> block_starts_;  // and the end of the last, counted from records_offset_
  size_t records_offset_ = 0;
};

}  // namespace kx
