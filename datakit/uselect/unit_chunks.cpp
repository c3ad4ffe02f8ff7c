/*
 * Lays out a voice's units as RIFF chunks in which a unit is known by its index. SortUnits comes
 * first: it groups the units by range and renumbers their links. WriteUnitChunks then throws if it
 * finds them out of order. Both take the range from SymbolSpan, so the alphabet and the grouping
 * setting must not change between the two calls. PlaceFeatures also serves the code that describes
 * the features, so that descriptions and unit records agree on where a value lies.
 */
#include "datakit/uselect/unit_chunks.h"

#include <numeric>
#include <stdexcept>

namespace kx::datakit {
namespace {

using uselect::Half;

// The 30 low bits, all set: no successor, in a word whose two top bits are join flags.
constexpr u32 kNoFlaggedUnit = 0x3FFFFFFF;
constexpr size_t kSyllableKeySize = 5;

// The places of the symbols, counted from the lowest byte of the alphabet.
class SymbolSpan {
 public:
  explicit SymbolSpan(const UselVoiceSpec& voice)
      : alphabet_(voice.alphabet), by_context_(SettingOf(voice, VbParam::kRangesByContext) != 0) {
    const ByteSpan symbols = AsBytes(alphabet_);
    if (symbols.empty()) throw std::invalid_argument("the voice has no alphabet");
    // The span includes the gaps between symbols: for "#ab" the bytes run from 35 to 98, so
    // lowest_ is 35 and size_ is 64.
    lowest_ = *std::min_element(symbols.begin(), symbols.end());
    size_ = *std::max_element(symbols.begin(), symbols.end()) - lowest_ + 1;
  }

  size_t IndexOf(char symbol) const {
    const size_t index = alphabet_.find(symbol);
    if (index == std::string::npos)
      throw std::invalid_argument(symbol + std::string(" is no symbol"));
    return index;
  }

  size_t range_count() const { return by_context_ ? 2 * RangesOfAHalf() : 2 * size_; }
  // Without context, the halves of a symbol lie side by side: in "#ab", 'a' has place 62, so its
  // left half is range 124 and its right half 125. With context, the left halves come first, and a
  // half is grouped by its symbol, then by its outer neighbour: the previous one for a left half,
  // the next one for a right half.
  size_t RangeOf(const UselUnit& unit) const {
    const bool is_right = unit.half == Half::kRight;
    if (!by_context_) return 2 * PlaceOf(unit.symbol) + is_right;
    return is_right * RangesOfAHalf() + PlaceOf(unit.symbol) * stride() +
           PlaceOf(is_right ? unit.next : unit.previous);
  }

  // A neighbour may be 0, for any.
  size_t TriphoneKey(char previous, char symbol, char next) const {
    // size_ is one past the last place, so "any" cannot collide with a symbol, and stride() is one
    // larger to make room for it. For "#ab", the key of '#', 'a' and any is (0 * 65 + 62) * 65 +
    // 64 = 4094.
    const auto place = [&](char of) { return of == '\0' ? size_ : PlaceOf(of); };
    return (place(previous) * stride() + place(symbol)) * stride() + place(next);
  }

 private:
  size_t stride() const { return size_ + 1; }
  size_t RangesOfAHalf() const { return size_ * (stride() + 1); }
  // IndexOf is called for its exception: a byte that the alphabet lacks could otherwise land on a
  // place inside the span.
  size_t PlaceOf(char symbol) const { return u8(alphabet_[IndexOf(symbol)]) - lowest_; }

  std::string alphabet_;
  bool by_context_;
  size_t lowest_;
  size_t size_;
};

// With 4 bits, 15 passes and 16 throws, as 16 >> 4 is 1.
int Fitted(int value, int bits) {
  if (value < 0 || value >> bits != 0) throw std::out_of_range("a unit's value is too wide");
  return value;
}

class UnitWriter {
 public:
  UnitWriter(const UselVoiceSpec& voice, RiffWriter& riff)
      : voice_(voice), units_(voice.units), riff_(riff), symbols_(voice) {}

  void Write() {
    riff_.Chunk("CTUN", [&] { riff_.U32(units_.size()); });
    // Also written for a voice without units, as tables of zeros. It checks the order of the units
    // before any unit record is written.
    WriteRanges();
    if (units_.empty()) return;
    const std::vector<FeaturePlace> places = PlaceFeatures(voice_.features);
    if (!places.empty())
      WriteRecords("SYMB", [&](const auto& unit) { WriteFeatures(unit, places); });
    if (IsOn(VbParam::kProsodicContextMode)) {
      WriteRecords("SYLC", [&](const UselUnit& unit) {
        riff_.Field(unit.syllable, kSyllableKeySize);
        riff_.U8(u8(unit.before_syllable)).U8(u8(unit.after_syllable));
      });
    }
    WriteRecords("UNIT", [&](const UselUnit& unit) { WriteRecording(unit); });
    if (IsOn(VbParam::kSecondPass)) WritePredecessors();
    WriteExtensions();
    if (!IsOn(VbParam::kTriphoneCache)) return;
    riff_.Chunk("TRI ", [&] {
      riff_.Chunk("TRIL", [&] { WriteTriphones(Half::kLeft); });
      riff_.Chunk("TRIR", [&] { WriteTriphones(Half::kRight); });
    });
  }

 private:
  bool IsOn(VbParam setting) const { return SettingOf(voice_, setting) != 0; }

  void WriteRecords(std::string_view id, const std::function<void(const UselUnit&)>& write) {
    riff_.Chunk(id, [&] { std::for_each(units_.begin(), units_.end(), write); });
  }

  // Counts the units of each range and sums the counts to get its first unit: sizes of 2, 0 and 3
  // give starts of 0, 2 and 2. This holds only if the units of a range are adjacent, hence the
  // exception.
  void WriteRanges() {
    std::vector<size_t> sizes(symbols_.range_count()), starts(sizes.size());
    size_t last_range = 0;
    for (const UselUnit& unit : units_) {
      const size_t range = symbols_.RangeOf(unit);
      if (range < last_range) throw std::invalid_argument("the units need SortUnits");
      ++sizes[last_range = range];
    }
    std::exclusive_scan(sizes.begin(), sizes.end(), starts.begin(), size_t{0});
    riff_.Chunk("CNT0", [&] { riff_.Array<u16>(sizes); });
    riff_.Chunk("TAB0", [&] { riff_.Array<u32>(starts); });
  }

  // A phoneme feature gives the neighbour's position in the alphabet, a symbol feature its byte:
  // for 'b' in "#ab", 2 and 98. Both pick from `neighbours` by the distance from their first kind,
  // so the array must keep the order of the enum.
  int ValueOf(const UselUnit& unit, PreselKind kind) const {
    using enum PreselKind;
    const char neighbours[] = {unit.previous, unit.next, unit.second_previous, unit.second_next};
    if (kind >= kPreviousPhoneme && kind <= kSecondNextPhoneme) {
      return int(symbols_.IndexOf(neighbours[int(kind) - int(kPreviousPhoneme)]));
    }
    if (kind >= kPreviousSymbol && kind <= kSecondNextSymbol) {
      return u8(neighbours[int(kind) - int(kPreviousSymbol)]);
    }
    return unit.values.contains(kind) ? unit.values.at(kind) : 0;
  }

  void WriteFeatures(const UselUnit& unit, const std::vector<FeaturePlace>& places) {
    Bytes record(places.back().offset + 1);
    for (size_t slot = 0; slot < places.size(); ++slot) {
      const UselFeature& feature = voice_.features[slot];
      // Values that share a byte are merged with OR, so this check keeps each out of its
      // neighbour's bits.
      const int value = Fitted(ValueOf(unit, feature.kind), feature.width);
      record[places[slot].offset] |= u8(value << places[slot].shift);
    }
    riff_.Append(record);
  }

  // With join flags, bit 31 marks a shift at the unit's start and bit 30 one at its end. Successor
  // 5 with a shift at the end alone gives 0x40000005.
  u32 SuccessorWord(const UselUnit& unit) const {
    if (!IsOn(VbParam::kJoinFlags)) return u32(unit.successor.value_or(kNoUnit));
    return u32(unit.successor.value_or(kNoFlaggedUnit)) | u32{unit.start.join_shift != 0} << 31 |
           u32{unit.end.join_shift != 0} << 30;
  }

  void WriteRecording(const UselUnit& unit) {
    const auto layout = uselect::UnitLayout(SettingOf(voice_, VbParam::kUnitLayout));
    const uselect::UnitEdge &start = unit.start, &end = unit.end;
    riff_.U32(SuccessorWord(unit));
    if (layout == uselect::UnitLayout::kThreeCodebooks) {
      riff_.Append(start.earlier).Append(start.later).Append(end.earlier).Append(end.later);
      riff_.U8(start.pitch).U8(end.pitch);
      if (SettingOf(voice_, VbParam::kJoinShifts) == 1) {
        // The end's shift takes the high four bits: 2 at the end and 3 at the start give 0x23.
        riff_.U8(end.join_shift << 4 | Fitted(start.join_shift, 4));
      }
      return;
    }
    riff_.U8(start.pitch).U8(end.pitch).U8(start.codeword).U8(end.codeword);
    if (layout != uselect::UnitLayout::kOneCodebook) return;
    // An energy of 5 becomes 0x50 for a left half and 0x05 for a right half.
    const int shift = unit.half == Half::kLeft ? 4 : 0;
    if (IsOn(VbParam::kHasEnergies)) riff_.U8(Fitted(unit.energy, 4) << shift);
    if (IsOn(VbParam::kHasGradients)) riff_.U8(Fitted(unit.gradient, 4) << shift);
  }

  // Inverts the successor links. A unit that no other leads to keeps kNoUnit; if two name the same
  // successor, the higher index stays.
  void WritePredecessors() {
    std::vector<size_t> predecessors(units_.size(), kNoUnit);
    for (size_t id = 0; id < units_.size(); ++id) {
      if (units_[id].successor) predecessors.at(*units_[id].successor) = id;
    }
    riff_.Chunk("PREU", [&] { riff_.Array<u32>(predecessors); });
  }

  void WriteExtensions() {
    ByteWriter records;
    for (size_t id = 0; id < units_.size(); ++id) {
      std::vector<size_t> successors = units_[id].may_precede;
      std::sort(successors.begin(), successors.end());
      if (!successors.empty()) records.U32(id).U32(successors.size()).Array<u32>(successors);
    }
    if (records.size() > 0) riff_.Chunk("XTNU", records.bytes());
  }

  // Under both neighbours, and under the outer one alone. The list for no neighbour is left out:
  // without it the search takes the half's range, which holds the same units.
  void WriteTriphones(Half half) {
    // The map puts the keys in ascending order, and visiting the units by index does the same for
    // the ids in each list.
    std::map<size_t, std::vector<size_t>> lists;
    for (size_t id = 0; id < units_.size(); ++id) {
      const UselUnit& unit = units_[id];
      if (unit.half != half) continue;
      const bool is_left = half == Half::kLeft;
      // The search never looks across a silence.
      const char recorded = unit.symbol == kSilenceSymbol ? unit.symbol
                            : is_left                     ? unit.next
                                                          : unit.previous;
      for (char far : {recorded, '\0'}) {
        const size_t key = is_left ? symbols_.TriphoneKey(unit.previous, unit.symbol, far)
                                   : symbols_.TriphoneKey(far, unit.symbol, unit.next);
        lists[key].push_back(id);
      }
    }
    ByteWriter keys, offsets, ids;
    for (const auto& [key, list] : lists) {
      keys.U32(key);
      // Offsets count ids, not bytes: after a first list of two ids, the next starts at 2.
      offsets.U32(ids.size() / sizeof(u32));
      ids.Array<u32>(list);
    }
    riff_.Chunk("HAIN", keys.bytes()).Chunk("OFCT", offsets.bytes()).Chunk("TABL", ids.bytes());
  }

  const UselVoiceSpec& voice_;
  const std::vector<UselUnit>& units_;
  RiffWriter& riff_;
  SymbolSpan symbols_;
};

}  // namespace

u32 SettingOf(const UselVoiceSpec& voice, VbParam setting) {
  return voice.settings.contains(setting) ? voice.settings.at(setting) : 0;
}

std::vector<FeaturePlace> PlaceFeatures(const std::vector<UselFeature>& features) {
  std::vector<FeaturePlace> places;
  FeaturePlace free{0, 0};
  for (const UselFeature& feature : features) {
    // A feature that no longer fits starts the next byte: widths of 3, 4 and 2 give offset and
    // shift (0, 0), (0, 3) and (1, 0). A width must not exceed 8, as a unit's value goes into a
    // single byte.
    if (free.shift + feature.width > CHAR_BIT) free = {free.offset + 1, 0};
    places.push_back(free);
    free.shift += feature.width;
  }
  return places;
}

void WriteUnitChunks(const UselVoiceSpec& voice, RiffWriter& riff) {
  UnitWriter(voice, riff).Write();
}

std::vector<size_t> SortUnits(UselVoiceSpec& voice) {
  const SymbolSpan symbols(voice);
  std::vector<size_t> order(voice.units.size()), new_index(order.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return symbols.RangeOf(voice.units[a]) < symbols.RangeOf(voice.units[b]);
  });
  // `order` leads from new index to old, `new_index` from old to new: an order of 2, 0, 1 gives 1,
  // 2, 0. The links hold old indexes, so they need the second.
  for (size_t index = 0; index < order.size(); ++index) new_index[order[index]] = index;

  std::vector<UselUnit> sorted;
  for (size_t old_index : order) {
    UselUnit& unit = sorted.emplace_back(std::move(voice.units[old_index]));
    if (unit.successor) unit.successor = new_index.at(*unit.successor);
    for (size_t& successor : unit.may_precede) successor = new_index.at(successor);
  }
  voice.units = std::move(sorted);
  return order;
}

}  // namespace kx::datakit
