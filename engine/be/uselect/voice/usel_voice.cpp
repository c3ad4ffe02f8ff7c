/*
 * Answers questions about a loaded voice: how a feature is compared, which table or index serves a
 * symbol, and whether the needed tables are there. The constructor hooks the tree lookup into the
 * base config's predict, which gives pitch and duration. The distance chosen for a feature while
 * its entry is read later decides which tables HasTablesFor asks for. IsComplete belongs after the
 * load, since it weighs settings, features and tables that come from different chunks.
 */
#include "be/uselect/voice/usel_voice.h"

namespace kx::uselect {
namespace {

constexpr ContextDistanceTable kNoContextTable;

constexpr bool IsBetween(PreselKind kind, PreselKind first, PreselKind last) {
  return kind >= first && kind <= last;
}

// Empty for a kind or width that cannot be compared. The first five tests ignore the width; after
// them a tone of width 3 or 8 is fuzzy, one of width 5 is refused, and a fixed kind passes only
// with 2 or 3.
std::optional<Distance> DistanceFor(PreselKind kind, u8 width) {
  using enum PreselKind;
  const auto when = [](bool allowed, Distance distance) {
    return allowed ? std::optional(distance) : std::nullopt;
  };
  if (IsBetween(kind, kPreviousPhoneme, kSecondNextPhoneme)) return Distance::kContext;
  if (kind == kPitch) return Distance::kPitch;
  if (kind == kDuration) return Distance::kDuration;
  if (kind == kUnitBias) return Distance::kUnitBias;
  if (IsBetween(kind, kPreviousSymbol, kSecondNextSymbol)) return Distance::kFuzzy;
  if (IsBetween(kind, kFixedSyllableInGroup, kFixedZero)) {
    return when(width == 2 || width == 3, Distance::kFixedPenalty);
  }
  const bool is_fuzzy =
      IsBetween(kind, kSyllableRole, kTone) || IsBetween(kind, kProminence, kSyllablesToWordEnd);
  return when(is_fuzzy && ((width >= 2 && width <= 4) || width == CHAR_BIT), Distance::kFuzzy);
}

Prediction tts_kx_uselect_CartLookup(const UsextractVoiceConfig& config, PredictionKind kind,
                                     const UsextractLayers& layers, size_t slot) {
  // The cast holds because the UselVoice constructor is what puts this function into predict, so
  // config must be the base of a UselVoice.
  const auto& voice = static_cast<const UselVoice&>(config);
  if (kind == PredictionKind::kPitch) return voice.pitch_model.Lookup(0, layers, slot);
  const u8 tree = voice.symbol_index[layers[Layer::kPhoneme][slot]];
  Prediction duration = voice.duration_model.Lookup(tree, layers, slot);
  // The share of the spread is cut to a byte before it is added: a spread of 40 at 50 percent
  // lengthens the value by 20.
  duration.value += u8(duration.spread * voice.params[VbParam::kDurationSpreadPercent] / 100);
  return duration;
}

// One more than the span of the symbols: the last place stands for no neighbour.
u32 ContextStride(const UselVoice& voice) { return u8(voice.max_symbol - voice.min_symbol + 2); }

bool HasTablesFor(const UselVoice& voice, const PreselFeatureEntry& feature) {
  if (feature.offset >= voice.units.features.record_size) return false;
  if (feature.distance == Distance::kPitch) return !voice.pitch_model.trees.empty();
  if (feature.distance == Distance::kDuration) {
    return voice.duration_model.trees.size() >= voice.alphabet.size();
  }
  if (feature.distance != Distance::kContext) return true;
  for (size_t phoneme = 0; phoneme < voice.alphabet.size(); ++phoneme) {
    for (Half half : kHalves) {
      // A missing table comes back as the empty one, whose rows cannot cover the alphabet, so it
      // fails the next test without a null check.
      const auto& table = voice.ContextTable(u8(phoneme), half, NeighbourOf(feature.kind));
      if (table.rows.size() < voice.alphabet.size() || table.distances.empty()) return false;
    }
  }
  return true;
}

bool HasJoinTables(const UselVoice& voice) {
  if (voice.Has(TransKind::kPitchHisto) &&
      voice.pitch_join_costs.size() < UselVoice::kPitchJoinCosts) {
    return false;
  }
  // A voice may lack codebooks as long as no join feature uses the cepstrum. With them, the
  // one-codebook layout also ties the size to kCodebookByHalf; other layouts take either size.
  if (voice.codebooks.size == 0) return !voice.Has(TransKind::kCepstrum);
  const size_t wanted =
      voice.IsOn(VbParam::kCodebookByHalf) ? Codebooks::kLarge : Codebooks::kSmall;
  return voice.layout() != UnitLayout::kOneCodebook || voice.codebooks.size == wanted;
}

}  // namespace

ErrorCode tts_kx_uselect_InitForPreselDistFunc(PreselFeatureEntry& entry) {
  const std::optional<Distance> distance = DistanceFor(entry.kind, entry.width);
  if (!distance) return kUselectModule.Error(Reason::kNotSupported);
  entry.distance = *distance;
  // A symbol is a whole byte, whatever width the file gives it.
  if (IsBetween(entry.kind, PreselKind::kPreviousSymbol, PreselKind::kSecondNextSymbol)) {
    entry.width = CHAR_BIT;
  }
  // Width 3 gives 1 << 3 less 1, so mask 7. From 8 up the mask is the whole byte.
  entry.mask = entry.width < CHAR_BIT ? u8((1 << entry.width) - 1) : UINT8_MAX;
  return kOk;
}

UselVoice::UselVoice(const ResourceBundle& rsrc)
    : UsextractVoiceConfig(rsrc.heap),
      broker_id(rsrc.heap),
      raw_data_version(rsrc.heap),
      reduction_version(rsrc.heap),
      detached(rsrc.heap),
      sonorant_classes(rsrc.heap),
      first_substitutes{{NameList(rsrc.heap), NameList(rsrc.heap)}},
      second_substitutes{{NameList(rsrc.heap), NameList(rsrc.heap)}},
      fuzzy_tables(rsrc.heap),
      context_tables(rsrc.heap),
      pitch_model(rsrc.heap),
      duration_model(rsrc.heap),
      pitch_join_costs(rsrc.heap),
      units(rsrc.heap) {
  predict = tts_kx_uselect_CartLookup;
}

const ContextDistanceTable& UselVoice::ContextTable(u8 phoneme_index, Half half,
                                                    Neighbour neighbour) const {
  // Only index 0 is read when the tables are shared, so the phoneme then makes no difference.
  const PhonemeContextTables* tables =
      context_tables.GetElemAt(IsOne(VbParam::kSharedContextTables) ? 0 : phoneme_index);
  return tables != nullptr ? (*tables)[half][neighbour] : kNoContextTable;
}

size_t UselVoice::CodebookTablesUsed(size_t size) const {
  if (layout() != UnitLayout::kOneCodebook) return kCodebooks;
  return size == Codebooks::kLarge ? std::size(kHalves) : 1;
}

u32 UselVoice::RangeIndex(u8 symbol, Half half) const {
  // The halves of a symbol lie side by side: with min_symbol 10, symbol 12 starts at 4 and the
  // half is added. UINT32_MAX means no range.
  return symbol < min_symbol ? UINT32_MAX : 2 * (symbol - min_symbol) + u32(half);
}

u32 UselVoice::RangeIndex(u8 symbol, Half half, u8 neighbour) const {
  if (std::min(symbol, neighbour) < min_symbol || std::max(symbol, neighbour) > max_symbol) {
    return UINT32_MAX;
  }
  const u32 stride = ContextStride(*this);
  // With symbols 10 to 12 the stride is 4 and the right half starts at 3 * 5 = 15. Symbol 11
  // beside 12 is then 1 * 4 + 2 = 6 on the left and 21 on the right.
  const u32 first_of_half = half == Half::kRight ? (stride - 1) * (stride + 1) : 0;
  return first_of_half + (symbol - min_symbol) * stride + (neighbour - min_symbol);
}

u32 UselVoice::TriphoneKey(u8 previous, u8 symbol, u8 next) const {
  const u32 stride = ContextStride(*this);
  // The key is a three-digit number in base stride, with 0 taking the last digit. For stride 4 and
  // min_symbol 10, the triple 11, 12, 0 has digits 1, 2, 3 and key (4 * 1 + 2) * 4 + 3 = 27.
  const auto place = [&](u8 of) { return u8(of == 0 ? stride - 1 : of - min_symbol); };
  return (stride * place(previous) + place(symbol)) * stride + place(next);
}

bool UselVoice::IsComplete() const {
  const std::span<const PreselFeatureEntry> all = features();
  const auto has_tables = [&](const auto& feature) { return HasTablesFor(*this, feature); };
  return units.recordings.record_size >= RecordingSize(params) && HasJoinTables(*this) &&
         std::all_of(all.begin(), all.end(), has_tables);
}

}  // namespace kx::uselect
