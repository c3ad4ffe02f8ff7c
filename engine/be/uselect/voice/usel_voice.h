// A unit-selection voice, or an add-on, as loaded from a "USEL" file
// (docs/formats/unit-selection.md). Stages and instances share it, so nothing in it changes after
// the load.
#pragma once

#include <climits>

#include "be/uselect/voice/cart.h"
#include "be/uselect/voice/unit_database.h"
#include "common/datafiles/riff_reader.h"

namespace kx::uselect {

// How a feature's target is compared with a unit's value.
enum class Distance : u8 { kContext, kPitch, kDuration, kFuzzy, kFixedPenalty, kUnitBias };

struct PreselFeatureEntry {
  // Of a unit's feature record.
  u8 ByteIn(ByteSpan record) const { return ByteOf(record, offset); }
  u8 FieldIn(ByteSpan record) const { return FieldOf(ByteIn(record)); }
  u8 FieldOf(u8 byte) const { return shift < CHAR_BIT ? u8(byte >> shift & mask) : 0; }

  PreselKind kind{};
  u8 offset = 0;
  u8 shift = 0;
  u8 width = 0;
  u8 mask = 0;
  Distance distance{};
};

// Completes the entry from its kind and width, or refuses them.
ErrorCode tts_kx_uselect_InitForPreselDistFunc(PreselFeatureEntry& entry);

// What it costs to take one value of a feature for another, in hundredths of a plain mismatch.
struct FuzzyTable {
  explicit FuzzyTable(Heap heap) : costs(heap), indexes(heap) {}

  // Nothing for values that the table does not cover.
  std::optional<u16> Lookup(u8 target, u8 value) const {
    if (!indexes.empty()) {
      if (std::max(target, value) >= indexes.size()) return std::nullopt;
      target = indexes[target];
      value = indexes[value];
    }
    if (target >= rows || value >= columns) return std::nullopt;
    return costs[size_t{target} * columns + value];
  }

  u16 rows = 0;
  u16 columns = 0;
  Vector<u16> costs;
  Vector<u8> indexes;  // from value to row and column; empty when they are the same
};

// How unlike two phonemes are as the neighbour of a third. One triangle of the matrix is stored.
struct ContextDistanceTable {
  // Of two symbol indexes.
  u16 Between(u8 a, u8 b) const {
    if (a == b) return 0;
    const u8 row_a = ByteOf(rows, a), row_b = ByteOf(rows, b);
    const size_t start = row_starts.GetOr(std::min(row_a, row_b), 0);
    return distances.GetOr(start + std::max(row_a, row_b), UINT16_MAX);
  }

  PackedArray<u16> distances;
  ByteSpan rows;  // by symbol index
  PackedArray<u16> row_starts;
};

// The neighbours of a phoneme, in the order of their feature kinds.
enum class Neighbour : u8 { kPrevious, kNext, kSecondPrevious, kSecondNext };
inline constexpr size_t kNeighbours = 4;
constexpr Neighbour NeighbourOf(PreselKind context_feature) {
  return Neighbour(u8(context_feature) - u8(PreselKind::kPreviousPhoneme));
}
using PhonemeContextTables =
    EnumArray<Half, EnumArray<Neighbour, ContextDistanceTable, kNeighbours>, 2>;

// Square tables of the spectral distance from one unit's last codeword to another's first.
struct Codebooks {
  static constexpr size_t kSmall = 128;
  static constexpr size_t kLarge = 256;

  u8 Between(size_t table, u8 earlier, u8 later) const {
    return ByteOf(distances, (table * size + earlier) * size + later);
  }

  size_t size = 0;  // 0 for a voice without them
  ByteSpan distances;
};

// For each sentence type, the penalty for a pitch beyond a bound, and the bound.
using PitchBounds = PackedArray<u32>;

struct UselVoice : UsextractVoiceConfig {
  static constexpr u32 kTag = FourCC("USEL");
  static constexpr u32 kForm = FourCC("USEL");
  static constexpr u32 kVersion = RiffVersion(5, 2, 4);
  static constexpr size_t kPitchJoinCosts = 100;
  // The two join features whose slots are fixed.
  static constexpr u8 kAdjacentSlot = 0;
  static constexpr u8 kCepstrumSlot = 2;

  explicit UselVoice(const ResourceBundle& rsrc);

  bool IsSafe(u8 symbol) const { return ClassOf(safe_classes, symbol) == 'S'; }
  bool IsSonorant(u8 symbol) const { return ClassOf(sonorant_classes, symbol) == 'S'; }
  // Some settings are on only at exactly 1.
  bool IsOne(VbParam param) const { return params[param] == 1; }
  UnitLayout layout() const { return UnitLayout(params[VbParam::kUnitLayout]); }

  std::span<const PreselFeatureEntry> features() const { return {presel.data(), presel_count}; }
  // Null when the voice does not have it.
  const PreselFeatureEntry* Feature(PreselKind kind) const {
    return Has(kind) ? &presel[presel_slots[kind]] : nullptr;
  }
  const ContextDistanceTable& ContextTable(u8 phoneme_index, Half half, Neighbour neighbour) const;
  size_t CodebookTablesUsed(size_t size) const;

  // The range of a half's units; with VbParam::kRangesByContext there is one for each neighbour on
  // the half's outer side.
  u32 RangeIndex(u8 symbol, Half half) const;
  u32 RangeIndex(u8 symbol, Half half, u8 neighbour) const;
  // A neighbour may be 0, for any.
  u32 TriphoneKey(u8 previous, u8 symbol, u8 next) const;

  // Whether it has the tables that its features and settings call for. An add-on needs none.
  bool IsComplete() const;

  mrblstring broker_id;  // of the file
  mrblstring raw_data_version;
  mrblstring reduction_version;
  Vector<DetachedData> detached;  // what the views below point into

  mrblstring sonorant_classes;
  PitchBounds upper_pitch_bounds;
  PitchBounds lower_pitch_bounds;
  // Each string is a neighbour and those that can stand in for it.
  EnumArray<Half, NameList, 2> first_substitutes;
  EnumArray<Half, NameList, 2> second_substitutes;

  std::array<PreselFeatureEntry, kPreselKinds> presel{};
  Vector<FuzzyTable> fuzzy_tables;              // the first is empty
  Vector<PhonemeContextTables> context_tables;  // by symbol index
  CartModel pitch_model;
  CartModel duration_model;

  size_t trans_count = 0;
  std::array<u16, kTransSlots> threshold_weights{};
  Vector<u8> pitch_join_costs;  // by pitch step, from -50
  Codebooks codebooks;

  UnitDatabase units;
};

// Reads the file `broker_id` with the services of `owner`, which must outlive the voice; the log
// and parameters are those of `requester`.
ErrorCode LoadVoice(const ResourceBundle& owner, const ResourceBundle& requester,
                    std::string_view broker_id, UselVoice& voice);

inline constexpr std::string_view kMaxCandidatesParameter = "uselectmaxcandspruning";

}  // namespace kx::uselect
