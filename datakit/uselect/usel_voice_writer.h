// Writes a unit-selection voice, or an add-on, which is the same (docs/formats/unit-selection.md).
//
//   UselVoiceSpec voice{.alphabet = "#ab", .voicing = "uvv", .vowels = "CVC"};
//   voice.features = {{PreselKind::kPreviousSymbol, 1000}, {PreselKind::kStress, 50, 2}};
//   voice.joins = {{TransKind::kAdjacent, 500}};
//   voice.units = ...;                                 // in any order
//   const std::vector<size_t> order = SortUnits(voice);  // the voice font needs this order too
//   AddData(UselVoiceName("finch", "full"), WriteUselVoice(voice));
#pragma once

#include <functional>
#include <map>

#include "be/uselect/voice/usel_voice.h"
#include "datakit/riff_writer.h"

namespace kx::datakit {

struct UselUnit {
  char symbol = '#';
  uselect::Half half = uselect::Half::kLeft;
  // Its neighbours in the recording. They give the values of the features that name phonemes.
  char previous = '#';
  char next = '#';
  char second_previous = '#';
  char second_next = '#';
  std::map<PreselKind, int> values = {};  // of the other features; 0 when not given

  // Here and in `may_precede`, units are named by their index in the voice.
  std::optional<size_t> successor = {};  // in the recording
  std::vector<size_t> may_precede = {};
  uselect::UnitEdge start = {};
  uselect::UnitEdge end = {};
  int energy = 0;  // both 0 to 15
  int gradient = 0;

  // For VbParam::kProsodicContextMode: its syllable's phonemes (five at most) and neighbours.
  std::string syllable = {};
  char before_syllable = '\0';
  char after_syllable = '\0';
};

struct UselFuzzyTable {
  std::vector<std::vector<int>> costs;  // by target, then by the unit's value; 100 is a mismatch
  std::vector<int> indexes = {};        // from value to row and column, if they differ
};

struct UselFeature {
  PreselKind kind;
  u32 weight = 1;
  int width = 8;                        // bits; features that name phonemes need all 8
  std::optional<int> fuzzy_table = {};  // an index into `fuzzy_tables`
};

struct UselJoinFeature {
  TransKind kind;
  u32 weight = 1;
  int threshold_weight = 0;
};

// A leaf, or a question with the subtrees for yes and no.
struct UselTree {
  static UselTree Leaf(int value, int spread) { return {.value = value, .spread = spread}; }
  // `feature` is a Layer or a CartModel::Feature.
  static UselTree Ask(int feature, std::vector<int> one_of, UselTree yes, UselTree no) {
    return {.feature = feature, .one_of = one_of, .answers = {yes, no}};
  }

  int value = 0;
  int spread = 0;
  int feature = 0;
  std::vector<int> one_of = {};
  std::vector<UselTree> answers = {};
};

struct UselRule {
  struct Action {
    GenericContextRule::ActionType type;
    int kind;  // a PreselKind or TransKind
    int value;
  };

  std::vector<GenericContextRule::Condition> conditions;
  std::vector<Action> actions;
};

// Rules as rows: indexes of sets, a slot and a value.
struct UselRuleMatrices {
  std::vector<std::string> phoneme_sets = {};
  std::vector<std::string> tag_sets = {};
  std::map<GenericContextRule::ActionType, std::vector<std::vector<int>>> rows = {};
};

struct UselGenericFeature {
  std::string name;
  std::vector<std::pair<std::string, int>> codes;
};

struct UselPitchBound {
  u32 penalty = 0;
  u32 pitch = 0;
};

// Settings that neither prune nor rule out anything, with room for 30 candidates.
std::map<VbParam, u32> NeutralUselSettings();

// What is left empty is not written.
struct UselVoiceSpec {
  std::string version = "1.0";
  std::string reduction_version = "1.0";

  std::string alphabet;
  // A class for each symbol.
  std::string voicing = {};    // 'v' for voiced
  std::string vowels = {};     // 'V'
  std::string plosives = {};   // 'P'
  std::string safe = {};       // 'S'
  std::string sonorants = {};  // 'S'
  std::string structure_characters = "-'\"";
  std::vector<std::string> sentence_types = {};
  std::vector<UselGenericFeature> generic_features = {};
  // Each string is a neighbour and those that can stand in for it.
  std::map<uselect::Half, std::vector<std::string>> first_substitutes = {};
  std::map<uselect::Half, std::vector<std::string>> second_substitutes = {};

  // They choose the layout of the units, their grouping, and whether there is a triphone cache.
  std::map<VbParam, u32> settings = NeutralUselSettings();

  std::vector<UselFeature> features = {};
  std::vector<UselFuzzyTable> fuzzy_tables = {};
  // For the four features from PreselKind::kPreviousPhoneme on: what it costs (100 is a plain
  // mismatch) to take `b` for `a`, or `a` for `b`, as a neighbour of a half of `phoneme`.
  std::function<int(char phoneme, uselect::Half, uselect::Neighbour, char a, char b)>
      context_distance = {};
  std::optional<UselTree> pitch_tree = {};
  std::vector<UselTree> duration_trees = {};  // for each symbol
  // For each sentence type.
  std::vector<UselPitchBound> upper_pitch_bounds = {};
  std::vector<UselPitchBound> lower_pitch_bounds = {};

  std::vector<UselJoinFeature> joins = {};
  std::vector<int> pitch_join_costs = {};  // for the steps -50 to 49
  std::function<int(size_t table, int earlier, int later)> codeword_distance = {};
  // For each sentence type, records of four thresholds and their two or four keys.
  std::vector<std::vector<std::vector<int>>> thresholds = {};

  std::vector<UselRule> rules = {};
  UselRuleMatrices matrices = {};

  std::vector<UselUnit> units = {};
};

// The broker string of a voice or add-on, for all front-end configurations or for one.
std::string UselVoiceName(std::string_view voice, std::string_view reduction,
                          std::string_view configuration = {});

// The byte that stands for a pitch, from 38 to 1097 Hz; 0 for none.
u8 PitchByte(double hertz);

// Groups the units as the file needs them, and corrects the links between them. Gives the index
// that each had before.
std::vector<size_t> SortUnits(UselVoiceSpec& voice);

// A unit's id is its index. Throws when the units are not grouped, or a value does not fit.
Bytes WriteUselVoice(const UselVoiceSpec& voice, const RiffOptions& options = {});

}  // namespace kx::datakit
