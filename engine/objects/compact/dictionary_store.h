// The compact dictionary store: a read-only map from UTF-16 keys to byte strings. The keys and the
// distinct values are two compact hash tables, joined by a packed array of value ordinals.
#pragma once

#include "objects/compact/hash_table.h"

namespace kx::ooc {

// The stored record, little-endian and without padding.
struct EDConstants {
  u16 value_index_width;  // bits
  u16 field_separator;
  u16 value_buffer_size;  // symbols of the longest value, with its END
  u16 unused;
  u16 end_symbol;
  u16 key_count_high, key_count_low;
  u16 value_count_high, value_count_low;
  std::array<char, 4> language;  // three letters and an unused byte
  u16 transcription_type;
};
static_assert(sizeof(EDConstants) == 24);

// The key side. loading.h has the other ways to construct it.
class CDSHash : public Extends<CDSHash, RimtelObject> {
 public:
  static constexpr u32 kStreamType = 0x17271bc2;
  static constexpr u32 kSectionCount = 6;
  static constexpr u32 kKeyTableSection = FourCC("EDKE");
  static constexpr u32 kCharacterMapSection = FourCC("EDEC");  // all characters, then their symbols
  static constexpr u32 kConstantsSection = FourCC("EDCO");

  // With kLongestPrefix a key that is absent stands for its longest prefix that is present.
  enum class Lookup { kWholeKey, kLongestPrefix };
  struct KeyMatch {
    u32 ordinal = 0;
    u32 length = 0;  // in units of the key; 0: not found
  };

  using Extends::Extends;
  Status Con(BinBlockStreamReader& reader);
  // Writes the header too, unless the writer has one. The value side has no writer.
  Status Archive(BinBlockStreamWriter& writer) const;

  u32 GetNbrKeyEntries() const {
    return u32{constants_.key_count_high} << 16 | constants_.key_count_low;
  }

  Status GetInputHash(std::u16string_view key, Lookup lookup, KeyMatch& match) const;
  // The two steps from an ordinal to its key. A symbol without a character becomes U+FFFD.
  Status UnhashKey(u32 ordinal, Vector<u16>& symbols) const {
    return keys_.Unhash(ordinal, symbols);
  }
  Status DecodeKey(std::span<const u16> symbols, Vector<char16_t>& key) const;

 protected:
  const EDConstants& constants() const { return constants_; }

 private:
  EHashTableFSM keys_{allocator()};
  Vector<u8> character_map_{allocator()};
  PackedArray<u16> characters_;  // ascending
  PackedArray<u16> symbols_;
  EDConstants constants_{};
};

// Keys and values.
class CDSBase : public Extends<CDSBase, CDSHash> {
 public:
  static constexpr u32 kValueTableSection = FourCC("EDVA");
  static constexpr u32 kValueIndexSection = FourCC("EDAD");
  static constexpr u32 kValueBytesSection = FourCC("EDDC");  // the output byte of each symbol

  struct Output {
    u32 field_count = 0;
    u32 matched_length = 0;  // 0: not found
  };

  using Extends::Extends;
  Status Con(BinBlockStreamReader& reader);

  u32 GetNbrValueEntries() const {
    return u32{constants().value_count_high} << 16 | constants().value_count_low;
  }
  u16 GetFieldSeparator() const { return constants().field_separator; }
  u16 GetTranscriptionType() const { return constants().transcription_type; }
  std::string_view language() const { return {constants().language.data(), 3}; }

  // `value` is empty when nothing is found.
  Status GetOutputString(std::u16string_view key, Lookup lookup, mrblstring& value,
                         Output& output) const;

 private:
  EHashTableFSM values_{allocator()};
  Vector<u8> value_index_{allocator()};
  Vector<u8> value_bytes_{allocator()};
};

}  // namespace kx::ooc
