/*
 * Builds the RIFF file of a unit-selection voice in memory. WriteUselVoice hands the specification
 * to a VoiceWriter, whose Write() appends the chunks in a fixed order: general data and settings,
 * target costs, join costs, rules, and last the units, which WriteUnitChunks adds to the same RIFF
 * writer. Settings steer several steps, such as which context tables and how many codebooks are
 * written, so they must suit the data. TreeWriter flattens the decision trees on the way.
 * UselVoiceName and PitchByte stand apart: they help a caller to name a voice and to express its
 * pitches.
 */
#include "datakit/uselect/usel_voice_writer.h"

#include <cmath>

#include "datakit/uselect/unit_chunks.h"

namespace kx::datakit {
namespace {

using uselect::Half;
using uselect::Neighbour;
using ActionType = GenericContextRule::ActionType;

// Written in the byte that otherwise holds a feature's index into `fuzzy_tables`, so a real index
// must stay below it.
constexpr int kNoFuzzyTable = 255;

// Flattens trees into their nodes and the questions that they share.
class TreeWriter {
 public:
  // The leading 0 lets each entry end one question's values and begin those of the next: questions
  // with 2 and 3 values give 0, 2, 5.
  TreeWriter() { first_values_.U16(0); }

  // The reference from emplace_back() stays valid because AddNode() does not grow `trees_`.
  // Questions are numbered across all the trees, but nodes start again from 0 in each.
  void Add(const UselTree& tree) { AddNode(tree, trees_.emplace_back()); }

  void WriteTo(RiffWriter& riff) const {
    riff.Chunk("CAQF", features_.bytes()).Chunk("CAQI", first_values_.bytes());
    riff.Chunk("CAQV", values_.bytes());
    for (const ByteWriter& nodes : trees_) riff.Chunk("CATN", nodes.bytes());
  }

 private:
  // Writes a node ahead of its subtrees and returns its index in its own tree. The links to the
  // subtrees begin as 0 and are patched afterwards, since the place of the "no" branch depends on
  // the size of the "yes" branch. A question with two leaves becomes node 0 with links 1 and 2;
  // its leaves start at bytes 6 and 12.
  size_t AddNode(const UselTree& node, ByteWriter& nodes) {
    constexpr size_t kNodeSize = 6;
    const size_t start = nodes.size();
    if (node.answers.empty()) {
      nodes.U16(uselect::CartModel::kLeaf).U16(0).U8(node.value).U8(node.spread);
      return start / kNodeSize;
    }
    // The size of features_ is this question's number, so it has to be read before the question
    // itself is added.
    nodes.U16(0).U16(0).U16(features_.size());
    features_.U8(node.feature);
    first_values_.U16(values_.Array<u8>(node.one_of).size());
    nodes.PatchU16(start, AddNode(node.answers.at(0), nodes));
    nodes.PatchU16(start + sizeof(u16), AddNode(node.answers.at(1), nodes));
    return start / kNodeSize;
  }

  ByteWriter features_, first_values_, values_;
  std::vector<ByteWriter> trees_;
};

class VoiceWriter {
 public:
  VoiceWriter(const UselVoiceSpec& voice, const RiffOptions& options)
      : voice_(voice), riff_("USEL", options) {}

  Bytes Write() {
    riff_.Chunk("VINF", [&] {
      riff_.StringZ("Version").StringZ(voice_.version);
      riff_.StringZ("ReductionVersion").StringZ(voice_.reduction_version);
    });
    riff_.Chunk("VCAT", [&] { WriteAlphabet(); });
    riff_.Chunk("VBOP", [&] {
      // Settings are told apart by position alone, so one that is not given still takes its place,
      // as 0.
      for (size_t index = 0; index < kVbParams; ++index) riff_.U32(Setting(VbParam(index)));
    });
    ChunkIf(!voice_.generic_features.empty(), "GENF", [&] { WriteGenericFeatures(); });
    WriteTargetCosts();
    WriteJoinCosts();
    for (const UselRule& rule : voice_.rules) riff_.Chunk("GCTR", [&] { WriteRule(rule); });
    // Without rows the sets are left out too, since they are written inside this chunk.
    ChunkIf(!voice_.matrices.rows.empty(), "CTXR", [&] { WriteMatrices(); });
    WriteUnitChunks(voice_, riff_);
    return riff_.Finish();
  }

 private:
  u32 Setting(VbParam setting) const { return SettingOf(voice_, setting); }

  void ChunkIf(bool wanted, std::string_view id, const std::function<void()>& write) {
    if (wanted) riff_.Chunk(id, write);
  }

  void WriteList(std::string_view id, const std::vector<std::string>& names) {
    ChunkIf(!names.empty(), id, [&] {
      riff_.U16(names.size());
      for (const std::string& name : names) riff_.StringW(name);
    });
  }

  template <class Cell>
  void WriteMatrix(std::string_view id, const std::vector<std::vector<int>>& rows) {
    riff_.Chunk(id, [&] {
      // The width is taken from the first row, so the rows must all have the same length.
      riff_.U16(rows.size()).U16(rows.empty() ? 0 : rows.front().size());
      for (const std::vector<int>& row : rows) riff_.Array<Cell>(row);
    });
  }

  void WriteAlphabet() {
    const std::pair<const char*, const std::string&> texts[] = {
        {"ALPH", voice_.alphabet},
        {"VOIC", voice_.voicing},
        {"COVO", voice_.vowels},
        {"PLOS", voice_.plosives},
        {"SAFE", voice_.safe},
        {"SONO", voice_.sonorants},
        {"DIFF", voice_.structure_characters}};
    for (const auto& text : texts) {
      ChunkIf(!text.second.empty(), text.first, [&] { riff_.StringZ(text.second); });
    }
    WriteList("TAGA", voice_.sentence_types);
    for (const auto& [half, lists] : voice_.first_substitutes) {
      WriteList(half == Half::kLeft ? "1BSL" : "1BSR", lists);
    }
    for (const auto& [half, lists] : voice_.second_substitutes) {
      WriteList(half == Half::kLeft ? "2BSL" : "2BSR", lists);
    }
  }

  void WriteGenericFeatures() {
    riff_.U16(voice_.generic_features.size());
    for (const auto& [name, codes] : voice_.generic_features) {
      riff_.StringZ(name).U16(codes.size());
      // The names come first and the codes after them. Both loops walk the same list, so the nth
      // code belongs to the nth name.
      for (const auto& [value, code] : codes) riff_.StringZ(value);
      for (const auto& [value, code] : codes) riff_.U8(code);
    }
  }

  // ---- Target costs ----

  void WriteTargetCosts() {
    riff_.Chunk("PREF", [&] { WriteFeatures(); });
    ChunkIf(!voice_.fuzzy_tables.empty(), "FUZZ", [&] { WriteFuzzyTables(); });
    ChunkIf(bool(voice_.context_distance), "CCOS", [&] { WriteContextTables(); });
    if (voice_.pitch_tree) WriteTrees("PCAR", {*voice_.pitch_tree});
    WriteTrees("DCAR", voice_.duration_trees);
    WritePitchBounds("TPMX", voice_.upper_pitch_bounds);
    WritePitchBounds("TPMN", voice_.lower_pitch_bounds);
  }

  void WriteFeatures() {
    // Must be the packing that the unit records use, or the offsets and shifts given here would
    // point at the wrong bits.
    const std::vector<FeaturePlace> places = PlaceFeatures(voice_.features);
    riff_.U16(places.size()).U16(0);
    for (size_t slot = 0; slot < places.size(); ++slot) {
      const UselFeature& feature = voice_.features[slot];
      riff_.Chunk("FEAT", [&] {
        riff_.U16(int(feature.kind)).U16(0).U32(feature.weight);
        riff_.U8(feature.fuzzy_table.value_or(kNoFuzzyTable));
        riff_.U8(places[slot].offset).U8(places[slot].shift).U8(feature.width);
      });
    }
  }

  void WriteFuzzyTables() {
    riff_.U32(voice_.fuzzy_tables.size());
    for (const UselFuzzyTable& table : voice_.fuzzy_tables) {
      WriteMatrix<u16>("FTBL", table.costs);
      ChunkIf(!table.indexes.empty(), "FTBA", [&] { riff_.Array<u8>(table.indexes); });
    }
  }

  // A feature that looks at a neighbour calls for its table in both halves. The prosodic context
  // mode needs only the outer neighbour, and needs it even if no feature does: the previous one
  // for a left half, the next one for a right half.
  bool UsesContextTable(Half half, Neighbour neighbour) const {
    const bool is_outer =
        neighbour == (half == Half::kLeft ? Neighbour::kPrevious : Neighbour::kNext);
    if (is_outer && Setting(VbParam::kProsodicContextMode) != 0) return true;
    return std::any_of(voice_.features.begin(), voice_.features.end(), [&](const auto& feature) {
      return uselect::NeighbourOf(feature.kind) == neighbour;
    });
  }

  void WriteContextTables() {
    constexpr const char* kNeighbourNames[] = {"L ", "R ", "LL", "RR"};
    const bool is_shared = Setting(VbParam::kSharedContextTables) == 1;
    // Shared tables are written once, with the distances given for the first symbol of the
    // alphabet.
    for (char phoneme : voice_.alphabet.substr(0, is_shared ? 1 : std::string::npos)) {
      riff_.BeginChunk("CTXT");
      for (Half half : uselect::kHalves) {
        for (size_t index = 0; index < uselect::kNeighbours; ++index) {
          // Half and neighbour form an id of four characters: "L " and "RR" give "L RR". The names
          // are picked by index, so they must keep the order of Neighbour.
          const std::string id =
              std::string(half == Half::kLeft ? "L " : "R ") + kNeighbourNames[index];
          ChunkIf(UsesContextTable(half, Neighbour(index)), id,
                  [&] { WriteContextTable(phoneme, half, Neighbour(index)); });
        }
      }
      riff_.EndChunk();
    }
  }

  // Each symbol has a row of its own, which begins at the diagonal.
  void WriteContextTable(char phoneme, Half half, Neighbour neighbour) {
    const std::string& symbols = voice_.alphabet;
    ByteWriter distances, rows, row_starts;
    for (size_t row = 0; row < symbols.size(); ++row) {
      rows.U8(row);
      // The start is moved back by `row`, so that a column can be added to it directly. Three
      // symbols give rows of 3, 2 and 1 distances and starts of 0, 2 and 3; the distance between
      // symbols 1 and 2 is then at 2 + 2 = 4. The result cannot be negative, as each earlier row
      // holds at least its diagonal.
      row_starts.U16(distances.size() / sizeof(u16) - row);
      distances.U16(0);
      // Only pairs above the diagonal are asked for, because a distance holds in both directions.
      // For the last row, substr() begins at the end of the string, which is allowed and gives
      // nothing.
      for (char other : symbols.substr(row + 1)) {
        distances.U16(voice_.context_distance(phoneme, half, neighbour, symbols[row], other));
      }
    }
    riff_.Chunk("TABL", distances.bytes()).Chunk("IDX ", rows.bytes());
    riff_.Chunk("IDX2", row_starts.bytes());
  }

  void WriteTrees(std::string_view id, const std::vector<UselTree>& trees) {
    TreeWriter writer;
    for (const UselTree& tree : trees) writer.Add(tree);
    ChunkIf(!trees.empty(), id, [&] { writer.WriteTo(riff_); });
  }

  void WritePitchBounds(std::string_view id, const std::vector<UselPitchBound>& bounds) {
    ChunkIf(!bounds.empty(), id, [&] {
      for (const auto& [penalty, pitch] : bounds) riff_.U32(penalty).U32(pitch);
    });
  }

  // ---- Join costs ----

  void WriteJoinCosts() {
    riff_.Chunk("TRAF", [&] {
      riff_.U16(voice_.joins.size()).U16(0);
      for (const UselJoinFeature& join : voice_.joins) {
        riff_.Chunk("FEAT",
                    [&] { riff_.U16(int(join.kind)).U16(join.threshold_weight).U32(join.weight); });
      }
    });
    ChunkIf(!voice_.pitch_join_costs.empty(), "PHIS",
            [&] { riff_.Array<u8>(voice_.pitch_join_costs); });
    ChunkIf(bool(voice_.codeword_distance), "CDBK", [&] { WriteCodebooks(); });
    // A single feature of this kind decides the id of the whole threshold chunk.
    const bool by_mark =
        std::any_of(voice_.joins.begin(), voice_.joins.end(),
                    [](const auto& join) { return join.kind == TransKind::kThresholdsByMark; });
    ChunkIf(!voice_.thresholds.empty(), by_mark ? "STDI" : "STSS", [&] { WriteThresholds(); });
  }

  void WriteCodebooks() {
    // Anything but kLarge, including a setting that is not given, selects the small size.
    const bool is_large = Setting(VbParam::kCodebookSize) == uselect::Codebooks::kLarge;
    const int size = int(is_large ? uselect::Codebooks::kLarge : uselect::Codebooks::kSmall);
    const auto layout = uselect::UnitLayout(Setting(VbParam::kUnitLayout));
    // With one codebook, the large size brings a second table; the other layouts have kCodebooks
    // tables whatever the size.
    const size_t tables =
        layout == uselect::UnitLayout::kOneCodebook ? 1 + is_large : uselect::kCodebooks;
    for (size_t table = 0; table < tables; ++table) {
      for (int cell = 0; cell < size * size; ++cell) {
        // Cells go row by row, with the earlier codeword as the row and the later one as the
        // column. If the size were 4, cell 6 would be earlier 1 and later 2.
        riff_.U8(voice_.codeword_distance(table, cell / size, cell % size));
      }
    }
  }

  void WriteThresholds() {
    ByteWriter first_records, records;
    size_t count = 0;
    for (const auto& of_type : voice_.thresholds) {
      // Stores the count so far, then adds this type's records to it. With the total appended
      // after the loop, types of 2, 0 and 3 records give 0, 2, 2, 5, so a type's records end where
      // the next type's begin. These are counts of records, not bytes, so they locate a record
      // only if all have the same length.
      first_records.U16(std::exchange(count, count + of_type.size()));
      for (const std::vector<int>& record : of_type) records.Array<i16>(record);
    }
    riff_.Chunk("STVI", first_records.U16(count).bytes()).Chunk("STVA", records.bytes());
  }

  // ---- Rules ----

  void WriteRule(const UselRule& rule) {
    riff_.U32(0);
    for (const GenericContextRule::Condition& condition : rule.conditions) {
      riff_.Chunk("GCRC", [&] {
        riff_.U8(condition.type)
            .U8(condition.source)
            .I8(condition.offset)
            .Append(condition.allowed);
      });
    }
    for (const UselRule::Action& action : rule.actions) {
      riff_.Chunk("GCRA", [&] { riff_.U8(int(action.type)).U8(action.kind).U16(action.value); });
    }
  }

  void WriteMatrices() {
    const std::map<ActionType, const char*> ids = {{ActionType::kScalePreselWeight, "PREW"},
                                                   {ActionType::kScaleTransWeight, "TRWD"},
                                                   {ActionType::kScaleSecondTransWeight, "TRWP"},
                                                   {ActionType::kSetFuzzyTable, "FSWR"}};
    WriteList("RULF", voice_.matrices.phoneme_sets);
    WriteList("RULT", voice_.matrices.tag_sets);
    // An action type that has no id in the table above throws in at().
    for (const auto& [type, rows] : voice_.matrices.rows) WriteMatrix<u8>(ids.at(type), rows);
  }

  const UselVoiceSpec& voice_;
  RiffWriter riff_;
};

}  // namespace

std::map<VbParam, u32> NeutralUselSettings() {
  using enum VbParam;
  std::map<VbParam, u32> settings = {
      {kMaxCandidates, 30}, {kExtensionJoinPercent, 100}, {kExtensionPenaltyPercent, 100}};
  // A setting missing from this map is written as 0, so those that need kVbParamOff are listed one
  // by one.
  for (VbParam off : {kBeam, kHistogramSlope, kPitchKnee, kDurationKnee, kPitchJoinKnee,
                      kSpectrumKnee, kGradientKnee, kGradientLimit, kEnergyKnee, kEnergyLimit,
                      kPitchJoinLimit, kSpectrumLimit}) {
    settings[off] = kVbParamOff;
  }
  return settings;
}

std::string UselVoiceName(std::string_view voice, std::string_view reduction,
                          std::string_view configuration) {
  std::string name = "uselect/";
  // The configuration goes between the other two, and brings its own slash so that none is doubled
  // without it: "finch" and "full" give "uselect/finch/full", or "uselect/finch/x/full" for a
  // configuration "x".
  name.append(voice).append("/").append(configuration).append(configuration.empty() ? "" : "/");
  return name.append(reduction);
}

// A logarithmic scale, rounded to the nearest step: 73.24 Hz is one octave above the base, so
// 17.33 steps round to 17 and give 107. Zero and negative pitches return early, as they have no
// logarithm. Others are clamped to 91 to 175, so a very low pitch still differs from 0, which
// means none.
u8 PitchByte(double hertz) {
  constexpr double kHertzAtBase = 36.62, kStepsPerOctave = 52.0 / 3;
  constexpr long kBase = 90, kHighest = 175;
  if (hertz <= 0) return 0;
  const long byte = kBase + std::lround(kStepsPerOctave * std::log2(hertz / kHertzAtBase));
  return u8(std::clamp(byte, kBase + 1, kHighest));
}

Bytes WriteUselVoice(const UselVoiceSpec& voice, const RiffOptions& options) {
  return VoiceWriter(voice, options).Write();
}

}  // namespace kx::datakit
