// Target costs, and the two ways of finding candidates.
#include <numeric>

#include "tests/be/uselect/voices.h"

namespace kx::test {
namespace {

using enum PreselKind;
using enum VbParam;

// Left halves of "a", whose ids are their indexes. Each has one feature value.
UselVoiceSpec VoiceOfValues(datakit::UselFeature feature, const std::vector<int>& values) {
  UselVoiceSpec voice = BareVoice();
  AddTables(voice);
  voice.features = {feature};
  for (int value : values)
    voice.units.push_back({.symbol = 'a', .values = {{feature.kind, value}}});
  return voice;
}

// The same, each with the given target cost.
UselVoiceSpec VoiceOfCosts(const std::vector<int>& costs) {
  std::vector<int> values(costs.size());
  std::iota(values.begin(), values.end(), 0);
  // The target's tone stays 0 and picks row 0 of the table, where unit n finds costs[n]; the
  // weight of 1 leaves that number unchanged.
  UselVoiceSpec voice = VoiceOfValues({kTone, 1, 8, 0}, values);
  voice.fuzzy_tables = {{{costs}}};
  return voice;
}

// Asks for the cost of every unit in the voice, including those that the search would not consider
// at this position.
Ids Costs(Search& search, size_t position = 0) {
  Ids costs;
  for (u32 unit = 0; unit < search.voice().units.unit_count; ++unit) {
    costs.push_back(search.CostAt(position, unit));
  }
  return costs;
}

// Fills in by hand what a search of the neighbouring position would have left, so that one
// position can be tested alone. Recording and successors must belong to the same unit, because
// they tell which units continue it.
void AddCandidate(Search& search, CandidateList& list, u32 unit, Cost cost = 0) {
  UnitCandidate candidate;
  candidate.ref = search.Unit(unit);
  candidate.cost = cost;
  candidate.recording = search.voice().units.Recording(unit, search.voice().params);
  candidate.successors = search.voice().units.SuccessorsOf(unit);
  list.Append(candidate);
}

TEST(TargetCostTest, FieldsAreComparedPlainlyOrByTable) {
  PreselFeatureEntry entry{.kind = kStress, .shift = 2, .width = 3};
  ASSERT_OK(tts_kx_uselect_InitForPreselDistFunc(entry));
  // Shifted right by 2 the byte is 0b11101, and its lowest three bits are 5.
  EXPECT_EQ(entry.FieldOf(0b01110100), 5);

  // The target's stress is 1. Without a table, a mismatch costs 100 times the weight, held at
  // kMaxCost when the product is too large. Table 0 gives its row 1 times the weight. Table 1
  // first maps values to classes, so 0 and 1 share a cost. For kFixedStress the entries 150 and
  // 200 become fixed amounts that do not grow with the weight, though a weight of 0 with width 2
  // silences the field. kFixedZero compares with 0 instead of the stress.
  const struct {
    datakit::UselFeature feature;
    Ids costs;
  } cases[] = {{{kStress, 7, 2}, {700, 0, 700, 700}},
               {{kStress, 7, 4, 0}, {70, 0, 1050, 1400}},
               {{kStress, 7, 3, 1}, {7, 7, 14, 14}},
               {{kStress, 0x7FFFFFFF, 8}, {kMaxCost, 0, kMaxCost, kMaxCost}},
               {{kFixedStress, 7, 2, 0}, {70, 0, 5000000, 15000000}},
               {{kFixedStress, 0, 2, 0}, {0, 0, 0, 0}},
               {{kFixedStress, 0, 3, 0}, {0, 0, 5000000, 15000000}},
               {{kFixedZero, 7, 2}, {0, 700, 700, 700}},
               {{kUnitBias, 7, 2}, {0, 7, 0, 7}}};
  for (const auto& [feature, costs] : cases) {
    UselVoiceSpec voice = VoiceOfValues(feature, {0, 1, 2, 3});
    voice.features.insert(voice.features.begin(), {kTone, 9, 3});  // moves the field up
    voice.fuzzy_tables = {{{{0, 0, 0, 0}, {10, 0, 150, 200}}}, {{{1, 2}, {3, 4}}, {0, 0, 1, 1}}};
    Search search(voice);
    search.SetSentence("a")[0].stress = 1;
    EXPECT_EQ(Costs(search), costs) << int(feature.kind) << " " << feature.width;
  }
}

TEST(TargetCostTest, NeighboursAreNotHeardAcrossASilence) {
  UselVoiceSpec voice = SmallVoice();
  const PreselKind kinds[] = {kPreviousPhoneme,      kNextPhoneme,     kSecondPreviousPhoneme,
                              kSecondNextPhoneme,    kPreviousSymbol,  kNextSymbol,
                              kSecondPreviousSymbol, kSecondNextSymbol};
  for (PreselKind kind : kinds) voice.features.push_back({kind});
  AddTables(voice);
  Search search(voice);
  search.SetSentence("ta#bis");
  // Each string follows the order of `kinds`. The phoneme kinds stop at a silence: behind "ta#"
  // the right half of 'a' gets '#' for its second next phoneme, while the symbol kind still
  // reports 'b'. The left half of a silence hears what precedes it, the right half what follows.
  const std::map<size_t, std::string> expected = {{0, "#a###a##"}, {3, "t###t##b"},
                                                  {4, "a#t#abti"}, {5, "#b#iabti"},
                                                  {6, "#i#s#ias"}, {11, "i#b#i#b#"}};
  for (const auto& [position, neighbours] : expected) {
    ASSERT_OK(search.target.ExtractFeatFromMsg(search.sentence, position));
    std::string found;
    for (PreselKind kind : kinds) {
      const u8 value = *search.target.ValueOf(kind);
      // Kinds below kPitch hold an index into the alphabet, the others the symbol itself, so this
      // relies on the order of the enum.
      found += kind < kPitch ? voice.alphabet[value] : char(value);
    }
    EXPECT_EQ(found, neighbours) << position;
  }
}

TEST(TargetCostTest, ContextDistancesComeFromTheTableOfPhonemeHalfAndNeighbour) {
  // The bytes pack little-endian 16-bit numbers: distances 5, 6, 7 and row starts 0, 1. Phonemes 0
  // and 1 use rows 1 and 0, hence index 1 + 0 and the distance 6; phonemes 0 and 2 both use row 1,
  // hence index 1 + 1 and 7. A phoneme is at distance 0 from itself, without a look at the table.
  const u8 distances[] = {5, 0, 6, 0, 7, 0}, rows[] = {1, 0, 1}, starts[] = {0, 0, 1, 0};
  const ContextDistanceTable table{PackedArray<u16>(distances), rows, PackedArray<u16>(starts)};
  EXPECT_THAT((Ids{table.Between(0, 1), table.Between(0, 2), table.Between(2, 2)}),
              ElementsAre(6, 7, 0));

  UselVoiceSpec voice = SmallVoice();
  voice.features = {{kNextPhoneme, 2}};
  voice.context_distance = [](char phoneme, Half half, Neighbour neighbour, char a, char b) {
    // The result spells out which table was asked for: hundreds for the phoneme, tens for the
    // half, ones for the neighbour. A pair other than 'b' and 's' would add 5.
    return phoneme * 100 + int(half) * 10 + int(neighbour) + (a + b == 'b' + 's' ? 0 : 5);
  };
  for (const u32 shared : {0, 1}) {
    // With shared tables the one of '#' serves 'a' as well.
    voice.settings[kSharedContextTables] = shared;
    Search search(voice);
    search.SetSentence("as");
    EXPECT_EQ(search.CostAt(1, 3), 2u * ((shared ? '#' : 'a') * 100 + 11));
  }
}

TEST(TargetCostTest, PitchAndDurationCostTheirSquaredDistance) {
  UselVoiceSpec voice = VoiceOfValues({kPitch, 2}, {120, 124, 115, 0});
  // With weight 0 these two add no cost themselves; the pitch bounds depend on the role and the
  // sentence type.
  voice.features.insert(voice.features.end(), {{kSyllableRole, 0}, {kSentenceType, 0}});
  voice.settings[kPitchKnee] = 4;
  voice.settings[kPitchBounds] = 1;
  voice.sentence_types = {"TS", "TQ"};
  voice.upper_pitch_bounds = {{0, 0}, {11, 120}};
  voice.lower_pitch_bounds = {{99, 200}, {22, 116}};
  Search pitch(voice);
  FeatVectorRecord& vowel = pitch.SetSentence("at")[0];
  vowel.pitch = 120;
  vowel.sentence_type = 1;
  // The cost is the squared distance times weight times 1000, divided by the squared spread, and
  // ten times as much past the knee. 124 costs 16 * 2000 = 32000, and with a spread of 4 it costs
  // 2000. 115 is 5 away, past the knee of 4: 25 * 2000 / 16 * 10 = 31250. The unit with pitch 0
  // costs 500000 with either spread.
  EXPECT_THAT(Costs(pitch), ElementsAre(0, 32000, 500000, 500000)) << "no spread counts as 1";
  vowel.pitch_spread = 4;
  EXPECT_THAT(Costs(pitch), ElementsAre(0, 2000, 31250, 500000));
  EXPECT_THAT(Costs(pitch, 2), ElementsAre(0, 0, 0, 0));
  vowel.syllable_role = SyllableRole::kSentenceFinal;
  // At the end of the sentence the bounds of type 1 apply: above 120 adds 11 and below 116 adds
  // 22. They do not depend on the pitch weight, as the next expectation shows.
  EXPECT_THAT(Costs(pitch), ElementsAre(0, 2011, 31272, 500022));
  vowel.presel_weights[0] = 0;
  EXPECT_THAT(Costs(pitch), ElementsAre(0, 11, 22, 22));

  voice = VoiceOfValues({kDuration, 2}, {50, 53, 46});
  voice.settings[kDurationKnee] = 3;
  Search duration(voice);
  // The second 'a' gets no duration, so it costs nothing at position 4, and neither does the
  // silence at position 2.
  for (FeatVectorRecord& record : duration.SetSentence("a#a").first(2)) {
    record.duration = 50;
    record.duration_spread = 2;
  }
  // As for pitch, but with a factor of 10 instead of 1000: 9 * 2 * 10 / 4 = 45. 46 is 4 away, past
  // the knee of 3: 16 * 2 * 10 / 4 * 10 = 800.
  EXPECT_THAT(Costs(duration), ElementsAre(0, 45, 800));
  for (size_t position : {2, 4}) EXPECT_THAT(Costs(duration, position), ElementsAre(0, 0, 0));
}

TEST(TargetCostTest, BiasesMoveTheTargetAndMakeUnitsDearer) {
  std::vector<int> values(20);
  std::iota(values.begin(), values.end(), 1);
  for (const PreselKind kind : {kPitch, kDuration}) {
    UselVoiceSpec voice = VoiceOfValues({kind, 1}, values);
    // Four units of value 200 that must not enter the percentile, or it would be far above 20. For
    // duration they come first, which moves the unit of value 10 from index 9 to 13.
    const UselUnit uncounted{.symbol = kind == kPitch ? 't' : '#', .values = {{kind, 200}}};
    voice.units.insert(kind == kPitch ? voice.units.end() : voice.units.begin(), 4, uncounted);
    const u32 of_ten = kind == kPitch ? 9 : 13;
    voice.features.push_back({kSyllableRole, 4});
    voice.settings[kRangesByContext] = kind == kPitch;
    Search search(voice);
    EXPECT_EQ(uselect_GetP95Value(search.parts, kind), 20);

    search.SetSentence("a");
    search.settings.pitch_bias_weight = search.settings.duration_bias_weight = 50;
    const u32 weight = 4 * 5 / 2 * (kind == kPitch ? 1000 : 10);
    // Mode 1 raises the target by 3, mode 2 lowers it by 3 and mode 3 leaves it in place. In all
    // three the weight still goes up, and a unit two steps from the moved target costs 2 * 2 times
    // that.
    for (const auto& [mode, moved] : std::map<u8, int>{{1, 3}, {2, -3}, {3, 0}}) {
      ASSERT_OK(search.sentence.prosody_biases.Fill(2, {of_ten, {mode, 35}, {mode, 35}}));
      EXPECT_EQ(search.CostAt(0, of_ten + moved), 0u);
      EXPECT_EQ(search.CostAt(0, of_ten + moved + 2), 4 * weight);
    }
    // The voice has 24 units, so 24 is the first number out of range.
    search.sentence.prosody_biases[0].unit = 24;
    EXPECT_EQ(search.target.ExtractFeatFromMsg(search.sentence, 0), 0x84e02007);
  }

  Search search(VoiceOfCosts({1, 2, 3}));
  search.SetSentence("a");
  // The leading 2 is the number of entries in use, so unit 1 in the third place pays nothing. With
  // weight 3, unit 2 pays 7 * 3 * 10000 and unit 0 pays 8 * 3 * 10000.
  ASSERT_OK(search.sentence.no_reuse_biases.Fill(2, {2, {2, 0, 1}, {7, 8, 9}}));
  EXPECT_THAT(Costs(search), ElementsAre(1, 2, 3));
  search.settings.no_reuse_weight = 3;
  EXPECT_THAT(Costs(search), ElementsAre(240001, 2, 210003));
}

TEST(FlatSearchTest, KeepsTheCheapestWithinTheBeam) {
  // Units come out cheapest first, and equal costs keep the order of unit numbers. 10100 lies
  // exactly on the edge of the beam around 100: it is turned away when 100 is already known, but
  // stays when it was found before. The huge beam checks that 7 + 0xFFFFFFFE does not wrap to a
  // tiny limit.
  const struct {
    std::vector<int> costs;
    std::map<VbParam, u32> settings;
    Ids kept;
  } cases[] = {
      {{5, 9, 7, 1}, {{kMaxCandidates, 3}}, {3, 0, 2}},
      {{4, 2, 4, 2, 4}, {{kMaxCandidates, 3}}, {1, 3, 0}},
      {{100, 9000, 12000, 10100}, {{kBeam, 10000}}, {0, 1}},
      {{12000, 10100, 9000, 100}, {{kBeam, 10000}}, {3, 2, 1}},
      {{7, 9}, {{kBeam, 0xFFFFFFFE}}, {0, 1}},
      // Three units lie within 5000, which is more than 10000 - 3 * 2000.
      {{0, 100, 4000, 5000, 5001}, {{kBeam, 10000}, {kHistogramSlope, 2000}}, {0, 1, 2, 3}},
      {{0, 100, 9000}, {{kBeam, 10000}, {kHistogramSlope, 6000}}, {0, 1, 2}}};
  for (auto [costs, settings, kept] : cases) {
    UselVoiceSpec voice = VoiceOfCosts(costs);
    // merge() keeps keys that are already present, so the case overrides the voice. It also alters
    // the map, which is why the loop copies each case.
    settings.merge(voice.settings);
    voice.settings = settings;
    Search search(voice);
    search.SetSentence("a");
    EXPECT_EQ(search.Preselect(0), kept);
  }
}

TEST(FlatSearchTest, NamedUnitsAndExclusions) {
  UselVoiceSpec voice = VoiceOfCosts({5, 9, 7, 1});
  voice.features.push_back({kSentenceType, 0});
  voice.units[2].values[kSentenceType] = 255;
  Search search(voice);
  FeatVectorRecord& record = search.SetSentence("a")[0];
  // 255 takes unit 3 out of the search, while 254 leaves unit 1 in. Unit 2 is out because of its
  // sentence type.
  ASSERT_OK(search.settings.reduction.Assign(datakit::Bytes{0, 254, 0, 255}));
  // A named unit replaces the search, even if it is otherwise excluded. Prompt unit 2 wins over
  // frozen unit 1, but frozen unit 3 wins over prompt unit 0. With kPreferredUnit the unit is
  // added behind the normal result instead, so unit 1 shows up twice.
  const struct {
    u32 prompt, frozen;
    Ids kept;
  } cases[] = {{kNoUnit, kNoUnit, {0, 1}},
               {2, 1, {2}},
               {0, 3, {3}},
               {0, kNoUnit, {0}},
               {kPreferredUnit | 1, kNoUnit, {0, 1, 1}},
               {kPreferredUnit | 1, 2, {2}}};
  for (const auto& [prompt, frozen, kept] : cases) {
    record.prompt_units.first = prompt;
    ASSERT_OK(search.sentence.frozen_units.Fill(2, frozen));
    EXPECT_EQ(search.Preselect(0), kept) << prompt << " " << frozen;
  }
  // Unit 2 is still frozen from the last case.
  record.presel_weights[0] = kMaxCost;
  EXPECT_THAT(search.Preselect(0), ElementsAre(2)) << "whatever it costs";
}

TEST(FlatSearchTest, UnitsThatContinueACandidateAreFavoured) {
  UselVoiceSpec voice = VoiceOfCosts({0, 1, 2, 3});
  voice.units[0].successor = 3;
  voice.units[0].may_precede = {2};
  voice.settings[kDiscontinuityPenalty] = 1000;
  voice.settings[kExtensionPenaltyPercent] = 30;
  Search search(voice);
  search.SetSentence("a");
  AddCandidate(search, search.earlier, 0);
  // Unit 3 continues unit 0 and pays its own 3. Unit 2 is a listed successor and pays 2 + 30
  // percent of 1000 = 302. The others pay the full 1000.
  EXPECT_THAT(search.Preselect(0), ElementsAre(3, 2, 0, 1));
  EXPECT_EQ(search.results[1].cost, 302u);
}

TEST(FlatSearchTest, PrefilterAppliesOnlyWhenEnoughUnitsPass) {
  UselVoiceSpec voice = VoiceOfCosts({1, 2, 3, 4, 5});
  voice.features.insert(voice.features.end(),
                        {{kPreviousPhoneme, 0}, {kSentenceType, 0}, {kMarkAfter, 0}});
  for (size_t unit = 0; unit < 5; ++unit) {
    voice.units[unit].previous = unit < 2 ? 'b' : 't';
    voice.units[unit].values[kSentenceType] = unit < 1;
    voice.units[unit].values[kMarkAfter] = unit < 2;
    voice.units[unit].syllable = unit < 3 ? "ab" : "ta";
  }
  // More units must pass than there are candidates. Three follow a 't', which is enough for two
  // candidates but not for three. With context mode 1, prefilter mode 2 drops unit 0 by its
  // sentence type and mode 3 also drops unit 1 by its mark. With context mode 2, units 3 and 4 of
  // the syllable "ta" fill both listings.
  const struct {
    u32 mode, candidates, context_mode;
    Ids kept;
  } cases[] = {{1, 2, 0, {2, 3}}, {1, 3, 0, {0, 1, 2}}, {2, 2, 0, {0, 1}},
               {2, 2, 1, {1, 2}}, {3, 2, 1, {2, 3}},    {2, 2, 2, {3, 4, 3, 4}}};
  for (const auto& [mode, candidates, context_mode, kept] : cases) {
    voice.settings[kPrefilterMode] = mode;
    voice.settings[kMaxCandidates] = candidates;
    voice.settings[kProsodicContextMode] = context_mode;
    Search search(voice);
    search.SetSentence("ta")[1].syllable = {{'t', 'a'}, '#', '#', 't', 'a'};
    EXPECT_EQ(search.Preselect(2), kept) << mode << " " << candidates << " " << context_mode;
  }

  // Only the outer neighbour counts the units that online reduction leaves out; by sentence type
  // the search restricts as if they were there.
  voice.settings[kMaxCandidates] = 2;
  voice.settings[kProsodicContextMode] = 1;
  // Units 0 and 4 remain. Of those, unit 4 alone follows a 't', too few for mode 1 to restrict.
  // Modes 2 and 3 count four and three passing units, reduced ones included, and so drop unit 0.
  for (const auto& [mode, kept] : {std::pair<u32, Ids>{1, {0, 4}}, {2, {4}}, {3, {4}}}) {
    voice.settings[kPrefilterMode] = mode;
    Search search(voice);
    search.SetSentence("ta")[1].syllable = {{'t', 'a'}, '#', '#', 't', 'a'};
    ASSERT_OK(search.settings.reduction.Assign(datakit::Bytes{0, 255, 255, 255, 0}));
    EXPECT_EQ(search.Preselect(2), kept) << mode;
  }
}

TEST(FlatSearchTest, UnitsOfTheSameSyllableAreListedASecondTime) {
  UselVoiceSpec voice = VoiceOfCosts({1, 2, 3, 4, 5});
  voice.features.push_back({kPhonemePosition, 0});
  voice.context_distance = [](char phoneme, Half, Neighbour, char a, char b) {
    return phoneme != 'a' ? 0 : a == 'b' || b == 'b' ? 100 : 99;
  };
  for (size_t unit = 1; unit < 5; ++unit) {
    voice.units[unit].syllable = "at";
    // Indexed by unit: 'b' precedes the syllable of unit 1, 'i' that of unit 2 and '#' that of
    // unit 3. The loop leaves out unit 0, which is not in the syllable "at".
    voice.units[unit].before_syllable = "?bi#?"[unit];
    voice.units[unit].after_syllable = 's';
  }
  voice.settings[kMaxCandidates] = 1;
  voice.settings[kKeyMismatchPenalty] = 50;
  const auto preselect = [&](u32 mode, u8 phoneme_position) {
    voice.settings[kProsodicContextMode] = mode;
    Search search(voice);
    FeatVectorRecord& record = search.SetSentence("at")[0];
    record.syllable = {{'a', 't'}, '#', '#', 'a', 't'};
    record.starts_syllable = 1;
    record.phoneme_position = phoneme_position;
    const Ids ids = search.Preselect(0);
    EXPECT_TRUE(search.results.back().listed_for_syllable &&
                !search.results[0].listed_for_syllable);
    return ids;
  };
  // The first listing obeys kMaxCandidates, the second does not. In mode 1 unit 3 comes before the
  // cheaper unit 2, because its syllable also follows a silence, and unit 1 is dropped for the
  // distance of 100 that 'b' brings. Mode 2 draws the first listing from the syllable too, unless
  // the phoneme is syllable-initial.
  EXPECT_THAT(preselect(1, 0), ElementsAre(0, 3, 2));
  EXPECT_THAT(preselect(2, 0), ElementsAre(1, 1, 2, 3, 4));
  EXPECT_THAT(preselect(2, PhonemePosition::kSyllableInitial), ElementsAre(0, 1, 2, 3, 4));
}

TEST(FlatSearchTest, TriphoneCacheFallsBackToFewerNeighbours) {
  UselVoiceSpec voice = BareVoice();
  voice.features = {{kSyllableRole, 0}};
  voice.settings[kTriphoneCache] = voice.settings[kLoosenWholeGroup] = 1;
  for (Half half : kHalves) {
    for (const char* around : {"tb", "ts", "bs"})
      voice.units.push_back({'a', half, around[0], around[1]});
  }
  Search search(voice);
  // When no unit has both neighbours, a left half falls back to the previous one and a right half
  // to the next. If that finds nothing either, all units of the half are taken: no 'a' is recorded
  // before 'i', so "tai" yields 3, 4 and 5.
  const std::tuple<const char*, Ids, Ids> cases[] = {
      {"tas", {1}, {4}}, {"tai", {0, 1}, {3, 4, 5}}, {"ias", {0, 1, 2}, {4, 5}}};
  for (const auto& [sentence, left, right] : cases) {
    search.SetSentence(sentence);
    EXPECT_EQ(search.Preselect(2), left);
    EXPECT_EQ(search.Preselect(3), right);
  }
  // Unit 1 matches both neighbours, but in a whole group the looser match on 't' is used at once,
  // which adds unit 0.
  search.SetSentence("tas")[1].syllable_role = SyllableRole::kWholeGroup;
  EXPECT_THAT(search.Preselect(2), ElementsAre(0, 1));
  search.settings.use_triphone_cache = false;
  EXPECT_THAT(search.Preselect(2), ElementsAre(0, 1, 2));

  // From '#' to 't' are 82 symbols, so the stride is 83; 'a' is number 62.
  EXPECT_EQ(search.voice().TriphoneKey('t', 'a', 0), (83u * 81 + 62) * 83 + 82);
  EXPECT_EQ(search.voice().RangeIndex('a', Half::kRight, 't'), 81u + 62 * 83 + 82 * 84);
}

TEST(CascadeTest, WidensTheContextUntilItHasEnough) {
  UselVoiceSpec voice = VoiceOfCosts({1, 2, 3, 9, 8, 4, 7});
  for (size_t unit = 0; unit < 7; ++unit) voice.units[unit].previous = "#abiist"[unit];
  // The first letter is the context wanted, the rest are its substitutes: 't' may be replaced by
  // 'i' at first, then by 's' as well.
  voice.first_substitutes[Half::kLeft] = {"bs", "tti"};
  voice.second_substitutes[Half::kLeft] = {"tis"};
  voice.settings[kRangesByContext] = 1;
  // Closer contexts keep their places and wider ones fill up the list, which is then sorted by
  // cost. For five candidates, units 6, 4, 3 and 5 are already in, and of the rest just the
  // cheapest, unit 0, is added, although units 1 and 2 are cheaper than those four.
  const std::map<u32, Ids> expected = {
      {1, {6}}, {2, {6, 4}}, {4, {5, 6, 4, 3}}, {5, {0, 5, 6, 4, 3}}, {9, {0, 1, 2, 5, 6, 4, 3}}};
  const auto preselect = [&](u32 candidates) {
    voice.settings[kMaxCandidates] = candidates;
    Search search(voice);
    search.SetSentence("ta");
    return search.Preselect(2);
  };
  for (const auto& [candidates, kept] : expected) EXPECT_EQ(preselect(candidates), kept);
  // The limit is 1 + 3 = 4, and unit 5 at exactly 4 is already out.
  voice.settings[kBeam] = 3;
  EXPECT_THAT(preselect(9), ElementsAre(0, 1, 2));
}

TEST(CascadeTest, CarriesCandidatesAlongTheirRecordings) {
  UselVoiceSpec voice = VoiceOfCosts({1, 30, 5, 6, 0, 0, 0});
  for (size_t unit = 0; unit < 7; ++unit) voice.units[unit].previous = "bbtt###"[unit];
  for (size_t unit = 4; unit < 7; ++unit) voice.units[unit].symbol = 't';
  voice.units[4].successor = 0;
  voice.units[5].successor = 2;
  voice.units[0].successor = 5;
  voice.units[1].successor = 6;
  voice.settings[kRangesByContext] = voice.settings[kSecondPass] = 1;
  voice.settings[kMaxCandidates] = 4;
  voice.settings[kBeam] = 20;
  Search search(voice);
  search.SetSentence("ta");
  for (u32 unit : {4, 5}) AddCandidate(search, search.earlier, unit);
  // Two units follow a 't', half of the four allowed, so the plain pass widens no further. The
  // forward pass adds unit 0 as the successor of unit 4; unit 2, the successor of unit 5, is in
  // the list already.
  EXPECT_THAT(search.Preselect(2, Pass::kPlain), ElementsAre(2, 3));
  EXPECT_THAT(search.Preselect(2, Pass::kForward), ElementsAre(0, 2, 3));

  search.earlier.Clear();
  // Now `earlier` holds what the plain pass found for this position. The backward pass returns
  // additions only, namely units whose successors are in `later`: unit 0 leads to 5 and unit 1 to
  // 6, but 30 exceeds 5 + 20.
  for (u32 unit : {2, 3}) AddCandidate(search, search.earlier, unit, 5);
  for (u32 unit : {4, 5, 6}) AddCandidate(search, search.later, unit);
  EXPECT_THAT(search.Preselect(2, Pass::kBackward), ElementsAre(0)) << "unit 1 is beyond the beam";
  // When the first candidate was found without regard to context, the backward pass adds nothing.
  search.earlier.begin()->level = ContextLevel::kAny;
  EXPECT_THAT(search.Preselect(2, Pass::kBackward), ElementsAre());
}

TEST(CascadeTest, OneCandidateIsKeptAndCarriedWhereNoneIsFound) {
  UselVoiceSpec voice = VoiceOfCosts({2, 3, 1});
  for (size_t unit = 0; unit < 3; ++unit) voice.units[unit].previous = 't';
  voice.units[1].symbol = voice.units[2].symbol = 't';
  // This link is what the forward pass follows at position 3, where unit 2 is taken even though
  // its symbol is 't'.
  voice.units[1].successor = 2;
  voice.settings[kRangesByContext] = voice.settings[kSecondPass] = 1;
  voice.settings[kMaxCandidates] = 1;
  Search search(voice);
  search.SetSentence("ta");
  AddCandidate(search, search.earlier, 1);
  // Half of one candidate would be none, and a position without candidates fails the sentence.
  EXPECT_THAT(search.Preselect(2, Pass::kPlain), ElementsAre(0));
  // No right half of "a" is recorded: the list of none is half full, and carries.
  EXPECT_THAT(search.Preselect(3, Pass::kForward), ElementsAre(2));
}

}  // namespace
}  // namespace kx::test
