/*
 * Looks up a UTF-16 key in two hops: its characters become symbols, which the key table turns into
 * an ordinal; the packed index at that ordinal names a value, whose symbols come from the value
 * table and become bytes through the byte map. Con must succeed first, since lookups rely on the
 * sizes and widths it checks. Lookups are const and keep their working symbols in local vectors.
 */
#include "objects/compact/dictionary_store.h"

#include "objects/compact/loading.h"
#include "objects/model/qzsort.h"

namespace kx::ooc {
namespace {

constexpr Status kBadValue = DataError("invalid dictionary value");
constexpr char16_t kReplacementCharacter = 0xfffd;

}  // namespace

Status CDSHash::Con(BinBlockStreamReader& reader) {
  KX_TRY(RimtelObject::Con());
  if (reader.GetType() != kStreamType) return DataError("Wrong Buffer Type");
  KX_TRY(reader.CheckVersion(kVersion1));
  KX_TRY(ConFromNested(keys_, reader, kKeyTableSection));

  KX_TRY(reader.GetSectionDataIfAvailable(kCharacterMapSection, 0, kVersion1, character_map_));
  // The section is two halves of equal length, so one index serves both: with 6 entries, the
  // characters are 0 to 2, the symbols 3 to 5, and character 1 has the symbol in entry 4.
  const PackedArray<u16> map(character_map_);
  characters_ = map.Slice(0, map.size() / 2);
  symbols_ = map.Slice(map.size() / 2, map.size() / 2);

  Vector<u8> constants(allocator());
  KX_TRY(reader.GetSectionDataIfAvailable(kConstantsSection, 0, kVersion1, constants));
  // The copy below fills the whole record, so nothing but exactly 24 bytes will do.
  if (constants.size() != sizeof(EDConstants)) return Code::kArgument;
  std::memcpy(&constants_, constants.data(), sizeof(EDConstants));
  return kOk;
}

Status CDSHash::Archive(BinBlockStreamWriter& writer) const {
  if (!writer.IsHeaderWritten()) KX_TRY(writer.WriteHeader(kStreamType, kVersion1, kSectionCount));
  KX_TRY(
      writer.AddNestedStream(kKeyTableSection, EHashTableFSM::kSectionCount,
                             [&](BinBlockStreamWriter& nested) { return keys_.Archive(nested); }));
  KX_TRY(writer.AddSection(kCharacterMapSection, kVersion1, character_map_));
  return writer.AddSection(kConstantsSection, kVersion1, ToBytes(constants_));
}

Status CDSHash::GetInputHash(std::u16string_view key, Lookup lookup, KeyMatch& match) const {
  match = {};
  Vector<u16> symbols(allocator());
  KX_TRY(symbols.Reserve(key.size() + 1));
  for (char16_t unit : key) {
    const auto [found, index] =
        tts_kx_qzstdlib_bsearch(characters_, [&](u16 character) { return unit - character; });
    // Without a symbol the key table cannot be asked about this character. A whole-key lookup then
    // finds nothing, while a prefix lookup goes on with the symbols before it.
    if (!found) break;
    KX_TRY(symbols.Add(symbols_[index]));
  }
  if (symbols.empty() || (symbols.size() < key.size() && lookup == Lookup::kWholeKey)) return kOk;

  KX_TRY(symbols.Add(constants_.end_symbol));
  const EHashTableFSM::Match found = keys_.HashLongestMatch(symbols);
  // If "cat" is present and "cats" is not, a prefix lookup of "cats" gives length 3; a whole-key
  // lookup leaves the length at 0.
  if (found.whole || lookup == Lookup::kLongestPrefix) match = {found.ordinal, found.length};
  return kOk;
}

Status CDSHash::DecodeKey(std::span<const u16> symbols, Vector<char16_t>& key) const {
  key.Clear();
  for (u16 symbol : symbols) {
    // Only the characters are ascending, so the search by symbol is linear. A miss ends at
    // symbols_.size(), which is past the end of characters_ too, and so gives the replacement.
    size_t index = 0;
    while (index < symbols_.size() && symbols_[index] != symbol) ++index;
    KX_TRY(key.Add(characters_.GetOr(index, kReplacementCharacter)));
  }
  return kOk;
}

Status CDSBase::Con(BinBlockStreamReader& reader) {
  KX_TRY(CDSHash::Con(reader));
  // GetNBits returns 32 bits, so a wider value index could not be read.
  if (constants().value_index_width > EBitMap::kMaxFieldWidth) return kBadValue;
  KX_TRY(ConFromNested(values_, reader, kValueTableSection));
  KX_TRY(reader.GetSectionDataIfAvailable(kValueIndexSection, 0, kVersion1, value_index_));
  return reader.GetSectionDataIfAvailable(kValueBytesSection, 0, kVersion1, value_bytes_);
}

Status CDSBase::GetOutputString(std::u16string_view key, Lookup lookup, mrblstring& value,
                                Output& output) const {
  value.Clear();
  output = {};
  KeyMatch match;
  KX_TRY(GetInputHash(key, lookup, match));
  if (match.length == 0) return kOk;

  const u32 width = constants().value_index_width;
  // Ordinal 5 with a width of 12 starts at bit 60, which is bit 4 of byte 7. Widening to 64 bits
  // first keeps the product from overflowing.
  EBitMap index(value_index_, u64{match.ordinal} * width);
  Vector<u16> symbols(allocator());
  KX_TRY(symbols.Reserve(constants().value_buffer_size));
  KX_TRY(values_.Unhash(index.GetNBits(width), symbols));
  const auto has_byte = [&](u16 symbol) { return symbol < value_bytes_.size(); };
  // An index past the end reads as zeros and may still unhash to a real value, so ok() has to be
  // checked before `value` is filled.
  if (!index.ok() || !std::all_of(symbols.begin(), symbols.end(), has_byte)) return kBadValue;

  KX_TRY(value.Resize(symbols.size()));
  std::transform(symbols.begin(), symbols.end(), value.begin(),
                 [&](u16 symbol) { return char(value_bytes_[symbol]); });
  // There is one field more than separators: two separators make 3 fields, and an empty value
  // counts as 1.
  output = {1 + u32(std::count(value.begin(), value.end(), char(GetFieldSeparator()))),
            match.length};
  return kOk;
}

}  // namespace kx::ooc
