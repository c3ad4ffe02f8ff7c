/*
 * Builds small artificial voices and runs unit selection over them. A spec starts from BareVoice,
 * gains units through AddRecording and tables through AddTables, and is then written out as data
 * and opened again by Search. The methods of Search share one sentence, one target and one result
 * list, so SetSentence has to fill the sentence before Run, CostAt or Preselect is called.
 */
#include "tests/be/uselect/voices.h"

namespace kx::test {

UselVoiceSpec BareVoice() {
  // The strings are parallel columns, one character for each symbol of the alphabet. For "a" at
  // index 2 they read v, V, X, N and S. A new symbol needs a character in each column.
  return {.alphabet = "#taibs",
          .voicing = "uuvvvu",
          .vowels = "CCVVCC",
          .plosives = "XPXXPX",
          .safe = "NNNNNS",
          .sonorants = "NNSSNN"};
}

size_t AddRecording(UselVoiceSpec& voice, std::string_view phonemes) {
  const size_t first = voice.units.size();
  // An index before the start wraps to a huge size_t, so this one comparison gives "#" beyond both
  // ends: for i = 0, both i - 1 and i - 2 fail it.
  const auto at = [&](size_t index) { return index < phonemes.size() ? phonemes[index] : '#'; };
  for (size_t i = 0; i < phonemes.size(); ++i) {
    for (Half half : kHalves) {
      voice.units.push_back({phonemes[i], half, at(i - 1), at(i + 1), at(i - 2), at(i + 2)});
      // After the push the size is the index of the unit that comes next, also from one phoneme to
      // the next.
      voice.units.back().successor = voice.units.size();
    }
  }
  // The last half has nothing after it, and without this its successor would point past the
  // recording or into the next one appended. Needs at least one phoneme.
  voice.units.back().successor.reset();
  return first;
}

UselVoiceSpec SmallVoice() {
  UselVoiceSpec voice = BareVoice();
  AddRecording(voice, "#abist");
  return voice;
}

void AddTables(UselVoiceSpec& voice) {
  voice.context_distance = [](auto...) { return 100; };
  voice.pitch_tree = UselTree::Leaf(120, 1);
  // One tree for each symbol, so the alphabet has to be set first.
  voice.duration_trees.assign(voice.alphabet.size(), UselTree::Leaf(50, 1));
  for (int step = 0; step < 100; ++step) voice.pitch_join_costs.push_back(step + 1);
}

UselVoiceSpec FullVoice() {
  using enum PreselKind;
  using Action = GenericContextRule::ActionType;
  UselVoiceSpec voice = BareVoice();
  AddTables(voice);
  voice.sentence_types = {"TS", "TQ"};
  voice.generic_features = {{"POS", {{"N", 1}, {"V", 2}}}};
  voice.first_substitutes[Half::kLeft] = voice.second_substitutes[Half::kRight] = {"ai", "tb"};
  voice.features = {{kPreviousPhoneme}, {kPitch}, {kDuration}, {kSentenceType}, {kStress, 5, 2, 0}};
  voice.fuzzy_tables = {{{{0, 9}, {9, 0}}, {0, 0, 1, 1}}};
  // The leaf from AddTables becomes a branch of the new tree, so AddTables has to run before this.
  voice.pitch_tree =
      UselTree::Ask(int(Layer::kStress), {3}, UselTree::Leaf(130, 2), *voice.pitch_tree);
  voice.upper_pitch_bounds = voice.lower_pitch_bounds = {{1, 2}, {3, 4}};
  voice.joins = {{TransKind::kAdjacent}, {TransKind::kPitchHisto}, {TransKind::kThresholdsByMark}};
  voice.thresholds = {{{-9, -3, 3, 9, 0, 0}}, {}};
  voice.rules = {
      {{{.source = u8(Layer::kStress)}}, {{Action::kScalePreselWeight, int(kPitch), 20}}}};
  voice.matrices = {{"ab"}, {"0"}, {{Action::kScaleTransWeight, {{0, 0, 0, 0, 0, 0, 0, 3}}}}};
  for (VbParam on : {VbParam::kTriphoneCache, VbParam::kProsodicContextMode, VbParam::kSecondPass,
                     VbParam::kSharedContextTables, VbParam::kExtensionJoinPercent}) {
    voice.settings[on] = 1;
  }
  AddRecording(voice, "#abist");
  // Possible only once the units exist. Two units a phoneme make unit 3 the second half of "a",
  // and 8 and 6 the first halves of "s" and "i".
  voice.units[3].may_precede = {8, 6};
  return voice;
}

std::vector<FeatVectorRecord> Phonemes(const UsextractVoiceConfig& voice,
                                       std::string_view symbols) {
  std::vector<FeatVectorRecord> records(symbols.size());
  for (size_t i = 0; i < symbols.size(); ++i) {
    records[i].symbol = u8(symbols[i]);
    records[i].presel_weights = voice.presel_weights;
    records[i].fuzzy_tables = voice.presel_fuzzy_tables;
    records[i].left_join_weights = records[i].right_join_weights = voice.trans_weights;
  }
  return records;
}

void SelectVoice(TestInstall& install) {
  // "Ann" and "full" are the last two parts of kVoiceId, under which Search stores its voice.
  EXPECT_OK(install.params().ParamSetStr("voice", "Ann"));
  EXPECT_OK(install.params().ParamSetStr("reduction", "full"));
  EXPECT_OK(install.params().ParamSetStr("fecfg", "cfg"));
}

Search::Search(const UselVoiceSpec& spec) {
  // The data must be there before Open, and the voice open before parts and the limits are taken
  // from it.
  install.AddData(kVoiceId, datakit::WriteUselVoice(spec));
  EXPECT_OK(holder_.Open(kVoiceId));
  EXPECT_TRUE(voice().IsComplete());
  EXPECT_OK(parts.Reset(voice()));
  max_candidates_ = voice().params[VbParam::kMaxCandidates] +
                    (voice().IsOn(VbParam::kProsodicContextMode) ? 20 : 0);
  EXPECT_OK(results.SetCapacity(max_candidates_));
  EXPECT_OK(earlier.SetCapacity(max_candidates_));
  EXPECT_OK(later.SetCapacity(max_candidates_));
  EXPECT_OK(flat_.Prepare(max_candidates_));
}

std::span<FeatVectorRecord> Search::SetSentence(std::string_view symbols) {
  EXPECT_OK(sentence.phonemes.Assign(Phonemes(voice(), symbols)));
  return sentence.phonemes;
}

Ids Search::Run() {
  UnitSelector selector(install.rsrc(), parts, settings);
  // The last position is inclusive, so the sentence must not be empty.
  const Block all{0, sentence.phonemes.size() - 1};
  EXPECT_OK(selector.SetMaxCandidates(0));
  EXPECT_OK(selector.BeginSentence(sentence));
  EXPECT_OK(selector.ProcessUnitSelector(all));
  // Copied out, because the selector ends with this call.
  return {selector.UnitsOf(all).begin(), selector.UnitsOf(all).end()};
}

Cost Search::CostAt(size_t position, u32 unit) {
  // CostOf takes no position: it relies on what this call left in the target.
  EXPECT_OK(target.ExtractFeatFromMsg(sentence, position));
  return target.CostOf(Unit(unit), SelectionTarget::kNoLimit);
}

Ids Search::Preselect(size_t position, Pass pass) {
  EXPECT_OK(target.ExtractFeatFromMsg(sentence, position));
  if (voice().IsOn(VbParam::kRangesByContext)) {
    Cascade(target, results, max_candidates_, pass).Run(earlier, later);
  } else {
    // Takes no pass, so the argument matters to the cascade alone. Both ways leave their units in
    // results.
    flat_.Run(earlier);
  }
  Ids ids;
  for (const PreselResult& result : results) ids.push_back(result.ref.id());
  return ids;
}

}  // namespace kx::test
