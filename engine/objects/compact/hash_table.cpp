/*
 * Turns a row of symbols into its ordinal and back by counting the keys that sort before it. The
 * first-node table gives the starting state and the keys under earlier first symbols; from there a
 * Walker reads Huffman-coded records out of the bit stream. Hashing adds the key counts of the
 * arcs it passes, and unhashing subtracts them. The position lives in the Walker, so lookups leave
 * the table unchanged, but Con must have loaded the decoders and constants before one starts.
 */
#include "objects/compact/hash_table.h"

#include "objects/compact/loading.h"

namespace kx::ooc {
namespace {

constexpr Status kNoSuchKey = DataError("no key has this ordinal");
// Ends the walk through an automaton that has a cycle.
constexpr size_t kMaxKeyLength = 0xffff;

}  // namespace

Status EHashTableFirstNode::Con(BinBlockStreamReader& reader) {
  KX_TRY(reader.GetSectionDataIfAvailable(kSymbolsSection, 0, kVersion1, symbols_));
  KX_TRY(reader.GetSectionDataIfAvailable(kStatesSection, 0, kVersion1, states_));
  KX_TRY(reader.GetSectionDataIfAvailable(kCountsSection, 0, kVersion1, counts_));
  const size_t entries = symbols_.size() / sizeof(u16);
  // The width of the counts is not stored but follows from the size: for 10 entries, 40 bytes mean
  // u32 and 20 bytes mean u16. FindEntry makes the same distinction.
  if (counts_.size() != entries * sizeof(u32) && counts_.size() != entries * sizeof(u16))
    return DataError("invalid hash value width");
  return states_.size() >= entries * sizeof(u32) ? kOk : DataError("too few states");
}

Status EHashTableFirstNode::Archive(BinBlockStreamWriter& writer) const {
  KX_TRY(writer.AddSection(kSymbolsSection, kVersion1, symbols_));
  KX_TRY(writer.AddSection(kStatesSection, kVersion1, states_));
  return writer.AddSection(kCountsSection, kVersion1, counts_);
}

// Scans in stored order, summing counts on the way: counts of 3, 5 and 2 give keys_before of 0, 3
// and 8.
template <class Predicate>
std::optional<EHashTableFirstNode::Entry> EHashTableFirstNode::FindEntry(
    Predicate is_wanted) const {
  const PackedArray<u16> symbols(symbols_);
  const bool wide = counts_.size() == symbols.size() * sizeof(u32);
  u32 keys_before = 0;
  for (size_t i = 0; i < symbols.size(); ++i) {
    const Entry entry{symbols[i], PackedArray<u32>(states_)[i], keys_before};
    const u32 count = wide ? PackedArray<u32>(counts_)[i] : PackedArray<u16>(counts_)[i];
    if (is_wanted(entry, count)) return entry;
    keys_before += count;
  }
  return std::nullopt;
}

std::optional<EHashTableFirstNode::Entry> EHashTableFirstNode::Hash(u16 symbol) const {
  return FindEntry([&](const Entry& entry, u32) { return entry.symbol == symbol; });
}

// An entry is reached only if the ordinal lies behind all earlier ones, so the unsigned
// subtraction does not wrap. With counts 3, 5 and 2, ordinal 4 fails 4 < 3, then passes 1 < 5 in
// the second entry. An ordinal of 10 or more finds none.
std::optional<EHashTableFirstNode::Entry> EHashTableFirstNode::Unhash(u32 ordinal) const {
  return FindEntry(
      [&](const Entry& entry, u32 count) { return ordinal - entry.keys_before < count; });
}

Status FSMConstants::Con(ByteSpan bytes) {
  if (bytes.size() < Buffer().size()) return DataError("too few constants");
  const auto word = [&](size_t at) { return u16(bytes[at] << 8 | bytes[at + 1]); };
  *this = {word(0), bytes[2], bytes[3], word(4), bytes[6], u32{word(7)} << 16 | word(9)};
  // With a shift of at most 31, a 32-bit link code becomes an address of at most 63 bits.
  return address_shift < EBitMap::kMaxFieldWidth ? kOk : DataError("invalid address shift");
}

// The exact inverse of Con; a change to the layout has to be made in both.
FSMConstants::Buffer FSMConstants::GetBuffer() const {
  return {u8(chain_base >> 8),     u8(chain_base),
          address_shift,           unused,
          u8(end_symbol >> 8),     u8(end_symbol),
          largest_relative_link,   u8(start_address >> 24),
          u8(start_address >> 16), u8(start_address >> 8),
          u8(start_address)};
}

// Stands in one state record and reads it arc by arc. A chain's symbols are arcs that follow one
// another; a branching state's are alternatives. Damaged data make the arcs run out.
class EHashTableFSM::Walker {
 public:
  struct Arc {
    u16 symbol = 0;
    u32 keys = 1;  // that go this way; only a branching state says
  };

  Walker(const EHashTableFSM& table, u32 first_state)
      : table_(table), constants_(table.constants_), bits_(table.states_) {
    // A large value is a bit address as it stands, without the shift that links get. A small one
    // is a record number counted from 1 at the start address, so 3 skips two records; 0 is treated
    // like 1.
    if (first_state > constants_.largest_relative_link) {
      bits_.SetAddress(first_state);
    } else {
      bits_.SetAddress(constants_.start_address);
      SkipStates(std::max<u32>(first_state, 1) - 1);
    }
    ReadType();
  }

  bool in_chain() const { return in_chain_; }

  // Reads the record's next arc.
  bool Next(Arc& arc) {
    if (arcs_left_ == 0) return false;
    --arcs_left_;
    // A chain spells out each symbol. A branching state does so for its first arc only, and later
    // arcs add an offset: 0x61 and then offset 2 give 0x63.
    const bool whole_symbol = in_chain_ || std::exchange(at_first_arc_, false);
    symbol_ = u16(whole_symbol ? Decode(kSymbol) : symbol_ + Decode(kSymbolOffset));
    // This also resets `keys` to 1, which is right for END: exactly one key ends there.
    arc = {symbol_};
    if (symbol_ != constants_.end_symbol && (!in_chain_ || arcs_left_ == 0)) {
      ReadLink();
      if (!in_chain_) arc.keys = Decode(kCount);
    }
    return bits_.ok();
  }

  // Goes on behind the arc that Next gave last, which is not END.
  void Follow() {
    // Inside a chain the next symbol comes directly behind this one, so there is nothing to jump
    // over.
    if (in_chain_ && arcs_left_ > 0) return;
    // The link is copied because skipping the remaining arcs overwrites link_. Records carry no
    // length, so the rest of this one must be decoded to find where the next begins; 1 record
    // ahead is that next one.
    if (const Link link = link_; link.records_ahead > 0) {
      SkipRestOfState();
      SkipStates(link.records_ahead - 1);
    } else {
      bits_.SetAddress(link.address);
    }
    ReadType();
  }

 private:
  struct Link {
    u32 records_ahead = 0;
    u64 address = 0;
  };

  u32 Decode(Field field) { return table_.decoders_[field].Decode(bits_); }

  void ReadType() {
    const u32 type = Decode(kType);
    // With a chain base of 100, type 103 is a row of 3 symbols and type 5 a state with 5 arcs.
    // Type 100 has no arcs, so Next fails at once.
    in_chain_ = type >= constants_.chain_base;
    arcs_left_ = in_chain_ ? type - constants_.chain_base : type;
    at_first_arc_ = true;
  }

  void ReadLink() {
    // Say the largest relative link is 10 and the shift 3: code 4 means 4 records ahead, code 57
    // the address 57 << 3 = 456, and code 0 announces that the address follows as plain bits, to
    // be shifted likewise.
    u32 code = Decode(kLink);
    if (code != 0 && code <= constants_.largest_relative_link) {
      link_ = {.records_ahead = code};
      return;
    }
    if (code == 0) code = bits_.GetNBits(table_.decoders_[kLink].GetLeafWidth());
    link_ = {.address = u64{code} << constants_.address_shift};
  }

  void SkipRestOfState() {
    for (Arc arc; Next(arc);) {
    }
    // Records start aligned, so the padding has to be passed too: with a shift of 3, address 45
    // becomes 48.
    bits_.AlignAddr(constants_.address_shift);
  }

  // Must start at the beginning of a record and ends at another, where ReadType is due. As
  // relative links fit in a byte, `count` is at most 254.
  void SkipStates(u32 count) {
    for (; count > 0; --count) {
      ReadType();
      SkipRestOfState();
    }
  }

  const EHashTableFSM& table_;
  const FSMConstants& constants_;
  EBitMap bits_;
  bool in_chain_ = false;
  bool at_first_arc_ = true;
  u32 arcs_left_ = 0;
  u16 symbol_ = 0;
  Link link_;
};

EHashTableFSM::EHashTableFSM(OOCAllocator allocator)
    : first_node_(allocator),
      states_(allocator),
      decoders_{EHuffmanBitmap(allocator), EHuffmanBitmap(allocator), EHuffmanBitmap(allocator),
                EHuffmanBitmap(allocator), EHuffmanBitmap(allocator)} {}

Status EHashTableFSM::Con(BinBlockStreamReader& reader) {
  KX_TRY(ConFromNested(first_node_, reader, kFirstNodeSection));
  KX_TRY(reader.GetSectionDataIfAvailable(kStatesSection, 0, kVersion1, states_));
  // Field values index both arrays, so the order of kDecoderSections has to follow the enum.
  for (size_t i = 0; i < kFieldCount; ++i)
    KX_TRY(ConFromNested(decoders_[i], reader, kDecoderSections[i]));
  Vector<u8> constants(reader.allocator());
  KX_TRY(reader.GetSectionDataIfAvailable(kConstantsSection, 0, kVersion1, constants));
  return constants_.Con(constants);
}

Status EHashTableFSM::Archive(BinBlockStreamWriter& writer) const {
  KX_TRY(writer.AddNestedStream(
      kFirstNodeSection, EHashTableFirstNode::kSectionCount,
      [&](BinBlockStreamWriter& nested) { return first_node_.Archive(nested); }));
  KX_TRY(writer.AddSection(kStatesSection, kVersion1, states_));
  for (size_t i = 0; i < kFieldCount; ++i) {
    KX_TRY(writer.AddNestedStream(
        kDecoderSections[i], EHuffman::kSectionCount,
        [&](BinBlockStreamWriter& nested) { return decoders_[i].Archive(nested); }));
  }
  return writer.AddSection(kConstantsSection, kVersion1, constants_.GetBuffer());
}

EHashTableFSM::Match EHashTableFSM::HashLongestMatch(std::span<const u16> key) const {
  const auto first = key.empty() ? std::nullopt : first_node_.Hash(key[0]);
  if (!first) return {};
  u32 ordinal = first->keys_before;
  // In a row that ends with END, a single symbol is END itself: the empty key, with length 0.
  if (key.size() == 1) return {true, ordinal, 0};

  Match longest;
  Walker walker(*this, first->state);
  for (u32 position = 1; position < key.size(); ++position, walker.Follow()) {
    const u16 wanted = key[position];
    Walker::Arc arc;
    // Take the keys a, ab and ac, with END sorting first. For "ac", END and b are passed, raising
    // the ordinal from 0 to 2, and c matches. For "ad" the arcs run out, and the result is the
    // match noted at END: "a", ordinal 0, length 1.
    for (;; ordinal += arc.keys) {
      if (!walker.Next(arc)) return longest;
      // Arcs of a branching state ascend, so a larger symbol proves that the wanted one is absent.
      const bool is_passed = !walker.in_chain() && arc.symbol > wanted;
      if (arc.symbol == constants_.end_symbol && !is_passed) longest = {false, ordinal, position};
      if (arc.symbol == wanted) break;
      if (walker.in_chain() || is_passed) return longest;
    }
    // END has no link to follow, so the walk must stop here. If it is not the row's last symbol,
    // the match is only a prefix.
    if (wanted == constants_.end_symbol) return {position + 1 == key.size(), ordinal, position};
  }
  return longest;
}

std::optional<u32> EHashTableFSM::Hash(std::span<const u16> key) const {
  const Match match = HashLongestMatch(key);
  return match.whole ? std::optional(match.ordinal) : std::nullopt;
}

Status EHashTableFSM::Unhash(u32 ordinal, Vector<u16>& key) const {
  key.Clear();
  const auto first = first_node_.Unhash(ordinal);
  if (!first) return kNoSuchKey;
  if (first->symbol == constants_.end_symbol) return kOk;
  KX_TRY(key.Add(first->symbol));

  // From here on the ordinal is relative to the keys that share the first symbol.
  u32 keys_to_pass = ordinal - first->keys_before;
  for (Walker walker(*this, first->state); key.size() < kMaxKeyLength; walker.Follow()) {
    Walker::Arc arc;
    for (;; keys_to_pass -= arc.keys) {
      if (!walker.Next(arc)) return kNoSuchKey;
      // The arc whose count exceeds what is left holds the key: among a, ab and ac, ordinal 2
      // passes END and b, and then 0 < 1 picks c. A chain offers no choice, so nothing is
      // subtracted.
      if (walker.in_chain() || keys_to_pass < arc.keys) break;
    }
    // A remainder can only be left at the END of a chain, when a count promised more keys than lie
    // behind it.
    if (arc.symbol == constants_.end_symbol) return keys_to_pass == 0 ? kOk : kNoSuchKey;
    KX_TRY(key.Add(arc.symbol));
  }
  return kNoSuchKey;
}

}  // namespace kx::ooc
