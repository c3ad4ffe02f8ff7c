#include "datakit/objects/compact_store.h"

#include "datakit/objects/huffman_builder.h"
#include "objects/compact/dictionary_store.h"

namespace kx::datakit {
namespace {

using ooc::CDSBase;
using Writer = ooc::BinBlockStreamWriter;

// The units that occur in some texts, ascending; a unit's symbol is its place plus 1.
class Alphabet {
 public:
  template <class Text>
  void Add(const Text& text) {
    for (auto unit : text) {
      const auto place = Find(unit);
      if (place == units.end() || *place != Unsigned(unit)) units.insert(place, Unsigned(unit));
    }
  }

  template <class Text>
  SymbolKey Encode(const Text& text) const {
    SymbolKey key;
    for (auto unit : text) key.push_back(Find(unit) - units.begin() + 1);
    return key;
  }

  std::vector<u16> units;

 private:
  static u16 Unsigned(char unit) { return u8(unit); }
  static u16 Unsigned(char16_t unit) { return unit; }

  template <class Unit>
  std::vector<u16>::const_iterator Find(Unit unit) const {
    return std::lower_bound(units.begin(), units.end(), Unsigned(unit));
  }
};

ooc::Status AddTable(Writer& writer, u32 section, const std::set<SymbolKey>& keys,
                     AutomatonLayout layout) {
  return writer.AddNestedStream(section, ooc::EHashTableFSM::kSectionCount,
                                [&](Writer& nested) { return AddHashTable(nested, keys, layout); });
}

}  // namespace

Bytes WriteCompactStore(const CompactStore& store, AutomatonLayout layout) {
  Alphabet key_alphabet, value_alphabet;
  size_t longest_value = 0;
  for (const auto& [key, value] : store.entries) {
    key_alphabet.Add(key);
    value_alphabet.Add(value);
    longest_value = std::max(longest_value, value.size());
  }
  std::set<SymbolKey> keys, values;
  for (const auto& [key, value] : store.entries) {
    keys.insert(key_alphabet.Encode(key));
    values.insert(value_alphabet.Encode(value));
  }

  const u32 index_width = std::bit_width(values.size());
  const std::vector<SymbolKey> sorted_values(values.begin(), values.end());
  BitWriter index;
  for (const auto& [key, value] : store.entries) {
    const auto place =
        std::lower_bound(sorted_values.begin(), sorted_values.end(), value_alphabet.Encode(value));
    index.PackU32(place - sorted_values.begin(), index_width);
  }

  ByteWriter character_map, constants, value_bytes;
  character_map.Array<u16>(key_alphabet.units);
  for (size_t i = 0; i < key_alphabet.units.size(); ++i) character_map.U16(i + 1);
  constants.U16(index_width).U16(u8(store.field_separator)).U16(longest_value + 1).U16(0).U16(0);
  for (size_t count : {keys.size(), values.size()}) constants.U16(count >> 16).U16(count & 0xffff);
  constants.Field(store.language, 4).U16(store.transcription_type);
  value_bytes.U8(0).Array<u8>(value_alphabet.units);

  return WriteBlockStream(CDSBase::kStreamType, CDSBase::kSectionCount, [&](Writer& writer) {
    KX_TRY(AddTable(writer, CDSBase::kKeyTableSection, keys, layout));
    KX_TRY(writer.AddSection(CDSBase::kCharacterMapSection, ooc::kVersion1, character_map.bytes()));
    KX_TRY(writer.AddSection(CDSBase::kConstantsSection, ooc::kVersion1, constants.bytes()));
    KX_TRY(AddTable(writer, CDSBase::kValueTableSection, values, layout));
    KX_TRY(writer.AddSection(CDSBase::kValueIndexSection, ooc::kVersion1, index.bytes()));
    return writer.AddSection(CDSBase::kValueBytesSection, ooc::kVersion1, value_bytes.bytes());
  });
}

}  // namespace kx::datakit
