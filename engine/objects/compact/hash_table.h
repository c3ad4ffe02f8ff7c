// A read-only minimal perfect hash: a key's hash is its ordinal in the sorted key set. A key is a
// row of 16-bit symbols that ends with the table's END symbol.
//
// The keys are stored as an automaton. Its first step is a plain table; its states are records in a
// bit stream whose fields are Huffman codes:
//   type t < chain base   t transitions, ascending: symbol (then offsets), link, count of keys;
//                         the transition on END has neither link nor count
//   type t > chain base   t - base symbols in a row, then a link unless the last one is END
// A link is 0 and a plain address, or a number of records ahead, or an address itself.
#pragma once

#include "common/base/byte_reader.h"
#include "objects/compact/huffman.h"

namespace kx::ooc {

class EHashTable : public Extends<EHashTable> {
 public:
  virtual std::optional<u32> Hash(std::span<const u16> key) const = 0;
  // The key, without its END. An ordinal that no key has is a data error.
  virtual Status Unhash(u32 ordinal, Vector<u16>& key) const = 0;
};

class EHashTableFirstNode : public Extends<EHashTableFirstNode> {
 public:
  static constexpr u32 kSymbolsSection = FourCC("FNEN");
  static constexpr u32 kStatesSection = FourCC("FNST");
  static constexpr u32 kCountsSection = FourCC("FNHA");
  static constexpr u32 kSectionCount = 3;

  struct Entry {
    u16 symbol;
    u32 state;
    u32 keys_before;
  };

  explicit EHashTableFirstNode(OOCAllocator allocator)
      : symbols_(allocator), states_(allocator), counts_(allocator) {}
  Status Con(BinBlockStreamReader& reader);
  Status Archive(BinBlockStreamWriter& writer) const;

  // The entry of a first symbol, and the entry under which an ordinal lies.
  std::optional<Entry> Hash(u16 symbol) const;
  std::optional<Entry> Unhash(u32 ordinal) const;

 private:
  template <class Predicate>
  std::optional<Entry> FindEntry(Predicate is_wanted) const;

  Vector<u8> symbols_;
  Vector<u8> states_;
  Vector<u8> counts_;  // u32 or u16 each
};

// Stored big-endian, in this order.
struct FSMConstants {
  using Buffer = std::array<u8, 11>;

  u16 chain_base = 0;
  u8 address_shift = 0;  // records start at multiples of 2^shift bits, and links count in those
  u8 unused = 0;
  u16 end_symbol = 0;
  u8 largest_relative_link = 0;
  u32 start_address = 0;

  Status Con(ByteSpan bytes);
  Buffer GetBuffer() const;
};

class EHashTableFSM : public Extends<EHashTableFSM, EHashTable> {
 public:
  static constexpr u32 kFirstNodeSection = FourCC("FSFN");
  static constexpr u32 kStatesSection = FourCC("FSBM");
  static constexpr u32 kConstantsSection = FourCC("FSCO");
  enum Field { kType, kSymbol, kSymbolOffset, kCount, kLink, kFieldCount };
  static constexpr std::array<u32, kFieldCount> kDecoderSections = {
      FourCC("FSID"), FourCC("FSEN"), FourCC("FSOF"), FourCC("FSHA"), FourCC("FSLI")};
  static constexpr u32 kSectionCount = 8;

  // The key itself, or else its longest prefix that is a key; all zero when there is none.
  struct Match {
    bool whole = false;
    u32 ordinal = 0;
    u32 length = 0;  // without END
  };

  explicit EHashTableFSM(OOCAllocator allocator);
  Status Con(BinBlockStreamReader& reader);
  Status Archive(BinBlockStreamWriter& writer) const;

  Match HashLongestMatch(std::span<const u16> key) const;
  std::optional<u32> Hash(std::span<const u16> key) const override;
  Status Unhash(u32 ordinal, Vector<u16>& key) const override;

 private:
  class Walker;

  EHashTableFirstNode first_node_;
  Vector<u8> states_;
  std::array<EHuffmanBitmap, kFieldCount> decoders_;
  FSMConstants constants_;
};

}  // namespace kx::ooc
