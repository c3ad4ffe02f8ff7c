// "be/featextract" and "uselect/bet1", as a pipeline sees them.
#include <random>

#include "be/uselect/featextract/featextract.h"
#include "be/uselect/uselect.h"
#include "be/uselect/voice_queries.h"
#include "interfaces/unit_layers.h"
#include "tests/be/uselect/voices.h"
#include "tests/support/stage_harness.h"

namespace kx::test {
namespace {

using enum PreselKind;
using datakit::Bytes;

// Stages are numbered in the order in which a test adds them. Voices are files with a name, and
// the parameters decide which of them a stage opens.
class StagesTest : public testing::Test {
 protected:
  StagesTest() { SelectVoice(harness); }

  void Install(std::string_view name, const UselVoiceSpec& spec, std::string_view fecfg = {}) {
    harness.AddData(datakit::UselVoiceName(name, "full", fecfg), datakit::WriteUselVoice(spec));
  }
  ErrorCode Set(std::string_view name, std::string_view value) {
    return params.ParamSetStr(name, value);
  }
  // A new "voice" or "fecfg" reaches a stage when it is reopened, so tests set the parameter first
  // and call this afterwards.
  ErrorCode Reopen(size_t stage = 0) {
    return harness.stage(stage).Call(&ComponentInterface::ObjReopen);
  }

  // The feature layer goes behind the optional layers that a test names. A failed ASSERT_OK leaves
  // this helper only, and the calling test runs on.
  void OpenUselect(const UselVoiceSpec& spec, StageHarness::Types inputs = {}) {
    Install("Ann", spec);
    ASSERT_OK(harness.AddStage(tts_kx_uselect_GetInterface));
    inputs.push_back(kFeatVectorContentType);
    ASSERT_OK(harness.Start(inputs));
  }
  // The weights travel in the records: 1 for the features and 1000 for the joins, so a recorded
  // neighbour counts for more than a small bias.
  std::vector<FeatVectorRecord> Records(std::string_view symbols) {
    UsextractVoiceConfig weights(harness.rsrc().heap);
    weights.presel_weights.fill(1);
    weights.trans_weights.fill(1000);
    return Phonemes(weights, symbols);
  }
  void Feed(const std::vector<FeatVectorRecord>& records) {
    ASSERT_OK(harness.Feed(records, kFeatVectorContentType));
  }
  // Hands back the error code itself, for tests that expect a failure; Step is for those that look
  // at the processing result.
  ErrorCode Process() {
    ProcessResult result;
    return harness.Process(result);
  }
  Ids TakeIds() { return harness.Take<u32>(kUsIdsContentType); }
  // The state and symbols of each block.
  std::string Blocks(std::string_view symbols) {
    Feed(Records(symbols));
    EXPECT_OK(harness.Run());
    std::string text = harness.TakeText(kUsPhonemesContentType);
    for (char& byte : text) byte = byte == 0 ? ' ' : byte < ' ' ? char('0' + byte) : byte;
    return text;
  }

  StageHarness harness;
  ParamContainer& params = harness.params();
};

// With silences around and between the words this becomes nine phonemes, "#bati#sa#". The 200 of
// the first word lands on the silence behind it, at index 5.
SentenceSpec TwoWords() {
  return {.words = {{"ab", {{LD_W_PHON, "\"ba-ti"}, {LD_W_PRM, "2"}, {LD_W_SILDUR, 200}}},
                    {"cd", {{LD_W_PHON, "\"sa"}, {LD_W_PRM, "1"}}}}};
}

TEST_F(StagesTest, FeatureRecordsHoldWhatTheVoiceAsksFor) {
  UselVoiceSpec full = FullVoice();
  // Feature weights take four bytes each from offset 64 on. Five features come before these, so
  // the weights 6, 7 and 8 are expected at 84, 88 and 92.
  full.features.insert(full.features.end(),
                       {{kFixedSyllableInGroup, 6, 3}, {kProminence, 7}, {kSyllableNumber, 8}});
  // Join weights are stored by slot and not in the order given here: 11, 22 and 33 at offsets 284,
  // 288 and 292, and once more from 316.
  full.joins = {
      {TransKind::kAdjacent, 11}, {TransKind::kCepstrum, 33}, {TransKind::kThresholdsByAccent, 22}};
  full.thresholds = {};
  full.rules[0].conditions[0].Allow(Stress::kPrimary);
  // Half of a leaf's second number is added to its first. Leaf(60, 9) gives 60 + 4 = 64 for the
  // 'a' of "ba", and Leaf(70, 2) gives 71 for the 'a' of "sa".
  full.settings[VbParam::kDurationSpreadPercent] = 50;
  full.duration_trees[2] = UselTree::Ask(
      CartModel::kPreviousSymbol, {1, 4},
      UselTree::Ask(CartModel::kSyllableSize, {4}, UselTree::Leaf(60, 9), UselTree::Leaf(1, 1)),
      UselTree::Ask(CartModel::kNextSymbol, {0}, UselTree::Leaf(70, 2), UselTree::Leaf(2, 2)));
  Install("Ann", SmallVoice());
  Install("Bea", full);
  ASSERT_OK(harness.AddStage(tts_kx_featextract_GetInterface));

  // Of the "a" in "ba": every byte that is not 0, by its offset.
  std::map<size_t, int> expected = {{1, 'a'}, {12, 'X'}, {19, 1}};
  for (size_t offset = 4; offset < 12; ++offset) expected[offset] = 0xFF;
  for (const bool is_full : {false, true}) {
    if (is_full) {
      ASSERT_OK(Set("voice", "Bea"));
      ASSERT_OK(Reopen());
      // insert leaves existing keys alone, so what the small voice yields must hold for the full
      // one too. Offsets 46 to 53 are four 16-bit thresholds with the low byte first: 38 FF is
      // -200, and 200 followed by 0 is 200.
      expected.insert({{18, 6},   {21, 3},   {22, 130},  {23, 2},    {24, 64},   {25, 9},
                       {30, 2},   {42, 1},   {46, 0x38}, {47, 0xFF}, {48, 0x38}, {49, 0xFF},
                       {50, 200}, {52, 200}, {54, 'b'},  {55, 'a'},  {59, '#'},  {60, 't'},
                       {61, 'b'}, {62, 'a'}, {64, 1},    {68, 2},    {72, 1},    {76, 1},
                       {80, 5},   {84, 6},   {88, 7},    {92, 8},    {244, 1},   {284, 11},
                       {288, 22}, {292, 33}, {316, 11},  {320, 22},  {324, 33}});
    }
    ASSERT_OK(harness.Start({}));
    WriteSentence(harness.sentence(), TwoWords());
    EXPECT_EQ(harness.Step(), RESULTS_FULL);
    // Taken as bytes and not as records, so that the layout is checked along with the values: 348
    // bytes for each phoneme.
    const Bytes bytes = harness.Take<u8>(kFeatVectorContentType);
    const auto at = [&](size_t phoneme, size_t offset) {
      return int{bytes.at(348 * phoneme + offset)};
    };
    ASSERT_EQ(bytes.size(), 9 * 348u);
    for (size_t i = 0; i < 9; ++i) {
      EXPECT_EQ(at(i, 1), "#bati#sa#"[i]);
      EXPECT_EQ(at(i, 12), "XPXPXXXXX"[i]);
      EXPECT_EQ(at(i, 20), "110101101"[i] - '0');
      EXPECT_EQ(at(i, 44), i == 5 ? 200 : 0);
      if (is_full) {
        EXPECT_EQ(at(i, 22), (std::array{0, 130, 130, 0, 120, 0, 0, 130, 0}[i]));
        EXPECT_EQ(at(i, 24), i == 2 ? 64 : i == 7 ? 71 : 50);
      }
    }
    for (size_t offset = 0; offset < 348; ++offset) {
      // contains has to be asked first, because operator[] alone would add the missing offset to
      // the map.
      EXPECT_EQ(at(2, offset), expected.contains(offset) ? expected[offset] : 0) << offset;
    }
    EXPECT_EQ(at(0, 0), 1);
    EXPECT_EQ(harness.TakeMarkers().size(), 1u);
  }
}

TEST_F(StagesTest, OpeningAudioFollowsTheSilenceUnlessAPauseFollowsIt) {
  Install("Ann", SmallVoice());
  ASSERT_OK(harness.AddStage(tts_kx_featextract_GetInterface));
  ASSERT_OK(harness.Start({}));
  const MarkerT audio{.type = MARKER_INSERT_AUDIO, .arg = "a.wav"},
      pause{.type = MARKER_INSERT_PAUSE, .arg = 9};
  const auto counts = [&](std::vector<MarkerT> markers) {
    SentenceSpec sentence = TwoWords();
    sentence.markers = markers;
    WriteSentence(harness.sentence(), sentence);
    harness.Step();
    const auto records = harness.Take<FeatVectorRecord>(kFeatVectorContentType);
    return std::pair<int, int>(records.at(0).marker_count, records.at(1).marker_count);
  };
  // The sentence has one marker of its own besides those given. Here the silence keeps that one
  // and the pause, while both audio markers move on to 'b'. With the pause last, all three stay on
  // the silence.
  EXPECT_EQ(counts({pause, audio, audio}), std::pair(2, 2));
  EXPECT_EQ(counts({audio, pause}), std::pair(3, 0));
  // Drained here, so that the check for an empty layer below sees the next sentence alone.
  harness.TakeMarkers();

  WriteSentence(harness.sentence(), {});
  EXPECT_EQ(harness.Step(), RESULTS_NONE_NEED_MORE_INPUT);
  EXPECT_TRUE(harness.TakeMarkers().empty());
  WriteSentence(harness.sentence(), {.fields = {{LD_SE_EOS, 1}}});
  for (int call = 0; call < 2; ++call) EXPECT_EQ(harness.Step(), RESULTS_FULL);
  EXPECT_EQ(harness.TakeMarkers().size(), 1u);
  EXPECT_TRUE(harness.OutputEnded(kFeatVectorContentType));
}

TEST_F(StagesTest, BothStagesChooseAndShareTheSameVoice) {
  UselVoiceSpec voice = SmallVoice();
  // The files differ in their version alone, which comes back through "uselectrawdataversion" and
  // tells which of them was loaded.
  const std::array<const char*, 3> files[] = {
      {"Ann", "", "plain"}, {"Ann", "other", "other"}, {"addon", "", "addon"}, {"Bea", "", "Bea"}};
  for (const auto& [name, fecfg, version] : files) {
    voice.version = version;
    Install(name, voice, fecfg);
  }
  ASSERT_OK(Set("voiceaddons.ann", "addon;"));
  ASSERT_OK(harness.AddStage(tts_kx_uselect_GetInterface));
  EXPECT_EQ(params.TextOr("voiceaddon"), "addon");
  ASSERT_OK(harness.AddStage(tts_kx_featextract_GetInterface));
  // featextract, stage 1, is reopened while uselect still holds the voice from before. The version
  // it reports must still stand when uselect has followed, or the two would work from different
  // voices.
  const auto version_after = [&](const char* name, const char* value) {
    EXPECT_OK(Set(name, value));
    EXPECT_OK(Reopen(1));
    const std::string version(params.TextOr("uselectrawdataversion"));
    EXPECT_OK(Reopen(0));
    EXPECT_EQ(params.TextOr("uselectrawdataversion"), version);
    return version;
  };
  EXPECT_EQ(version_after("fecfg", "other"), "plain") << "a plain voice that is held is kept";
  EXPECT_EQ(version_after("voice", "Bea"), "Bea");
  // "fecfg" has been "other" since the first step. Bea has taken the place of the plain Ann, so
  // Ann is now chosen afresh and the special file is found.
  EXPECT_EQ(version_after("voice", "Ann"), "other");
  // No file was installed for "cfg", so the plain one is taken.
  EXPECT_EQ(version_after("fecfg", "cfg"), "plain");

  ASSERT_OK(Set("voice", "Nobody"));
  EXPECT_TRUE(Reopen().failed());
  // The failed reopen leaves the stage without a voice, and processing then fails with a code of
  // its own.
  EXPECT_EQ(Process(), 0x84e02011);
  harness.CloseStages();
  EXPECT_EQ(params.TextOr("uselectrawdataversion", "unset"), "");
}

TEST_F(StagesTest, LongSentenceIsCutAtASilence) {
  OpenUselect(SmallVoice());
  EXPECT_EQ(harness.Step(), RESULTS_NONE_NEED_MORE_INPUT);
  std::vector<FeatVectorRecord> records = Records("#abistabistab#abist#");
  // Two fields of each record hold its index, so an entry in the output shows which record it came
  // from.
  for (u8 i = 0; i < 20; ++i) records[i].marker_count = records[i].plosive_class = i;
  // Index 13 is the silence in the middle, where the cut falls.
  records[13].pause_ms = 300;
  Feed(records);
  EXPECT_EQ(harness.Step(), RESULTS_PARTIAL);
  // The length is given because the text contains a 0: the state, 14 symbols and the closing 0
  // make 16 bytes.
  EXPECT_EQ(harness.TakeText(kUsPhonemesContentType), std::string("\1#abistabistab#\0", 16));
  EXPECT_EQ(harness.Take<u8>(kUsMarkersContentType).back(), 13);
  EXPECT_EQ(harness.Take<u16>(kUsDursContentType).back(), 300);
  EXPECT_EQ(TakeIds().size(), 28u);
  EXPECT_EQ(harness.Step(), RESULTS_FULL);
  EXPECT_EQ(harness.TakeText(kUsPhonemesContentType), std::string("\4#abist#\0", 9));
  // The silence at the cut also opens the second block. Its markers went out with the first one,
  // so its count is 0 here; sending 13 again would play them twice.
  EXPECT_THAT(harness.Take<u8>(kUsMarkersContentType), ElementsAre(0, 14, 15, 16, 17, 18, 19));
  EXPECT_THAT(TakeIds(), ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1));
  // This layer was not taken after the first step, so it holds both blocks. Entries 0 to 13 are
  // the first, and entry 14 is the repeated silence, which keeps its class 13. Likewise the ratios
  // number 28 + 14 = 42.
  EXPECT_EQ(harness.Take<u8>(kUsPlosivesContentType).at(14), 13);
  EXPECT_EQ(harness.Take<PitchRatios>(kTargF0ContentType), std::vector<PitchRatios>(42));

  harness.EndInput();
  EXPECT_EQ(harness.Step(), RESULTS_FULL);
  EXPECT_TRUE(harness.OutputEnded(kTargF0ContentType));
}

TEST_F(StagesTest, ParametersAndVoiceDecideWhereBlocksEnd) {
  UselVoiceSpec eager = SmallVoice();
  eager.settings[VbParam::kEarlyEmission] = 1;
  Install("Bea", eager);
  OpenUselect(SmallVoice());
  const std::string sentence = "#sasbasta#ab#";
  ASSERT_OK(Set("minphrase", "2"));
  EXPECT_EQ(Blocks(sentence), "1#sasbasta# 4#ab# ");
  ASSERT_OK(Set("uselearlyemission", "yes"));
  // The 's' at the early cut ends one block and opens the next. The second pass shows that every
  // sentence gets its early block, not just the first one.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Blocks(sentence), "1#sas 2sbasta# 4#ab# ");
  ASSERT_OK(Set("uselearlyemission", ""));
  ASSERT_OK(Set("voice", "Bea"));
  ASSERT_OK(Reopen());
  // Emptying the parameter left the choice to the voice, whose own setting cuts at both later 's'
  // and not only at the first of them.
  EXPECT_EQ(Blocks(sentence), "1#sas 2sbas 2sta# 4#ab# ");
  // A value that is set overrides the voice, which still asks for early blocks.
  ASSERT_OK(Set("uselearlyemission", "0"));
  EXPECT_EQ(Blocks(sentence), "1#sasbasta# 4#ab# ");
  ASSERT_OK(Set("minphrase", "0"));
  EXPECT_EQ(Blocks(sentence), "5" + sentence + " ");

  // Bad values are refused when they are set, before a sentence is processed.
  EXPECT_EQ(Set("minphrase", "-1"), 0x84e0200f);
  EXPECT_EQ(Set("uselearlyemission", "maybe"), 0x84e0200f);
  EXPECT_EQ(Set("uselectonlinereduction", "abc"), 0x84e0200f);
}

TEST_F(StagesTest, SilencesOfPausesAndOfPrompts) {
  UselVoiceSpec voice = BareVoice();
  voice.units = {{'#', Half::kLeft, 'a'},
                 {'#', Half::kLeft, 'b'},
                 {'#', Half::kRight, '#', 'a'},
                 {'#', Half::kRight, '#', 'b'}};
  voice.units[0].start.pitch = 120;
  voice.units[3].end.pitch = 123;
  OpenUselect(voice);
  EXPECT_EQ(Blocks("##"), "5## ");
  EXPECT_THAT(TakeIds(), ElementsAre(0, 3, 0, 3));
  // Unit 3 ends on 123 and unit 0 starts on 120, yet the ratios stay at their default: the step
  // between two silences is not smoothed.
  EXPECT_EQ(harness.Take<PitchRatios>(kTargF0ContentType), std::vector<PitchRatios>(4));

  std::vector<FeatVectorRecord> records = Records("###");
  records[1].prompt_units.second = 3;
  records[2].prompt_units.first = kPreferredUnit | 1;
  Feed(records);
  harness.Step();
  // The middle silence has its right half fixed to unit 3 and is written as 't'. The last one
  // merely prefers unit 1 for its left half and stays '#'. The right halves left free take unit 2
  // here, not 3.
  EXPECT_EQ(harness.TakeText(kUsPhonemesContentType), std::string("\5#t#\0", 5));
  EXPECT_THAT(TakeIds(), ElementsAre(0, 2, 0, 3, 1, 2));

  voice.settings[VbParam::kRangesByContext] = 1;
  Install("Bea", voice);
  ASSERT_OK(Set("voice", "Bea"));
  ASSERT_OK(Reopen());
  Blocks("##");
  EXPECT_THAT(TakeIds(), ElementsAre(0, 2, 0, 2));
}

TEST_F(StagesTest, BadInputFailsItsSentenceOnly) {
  UselVoiceSpec voice = SmallVoice();
  voice.units.resize(9);  // "s" has only its left half, "t" none
  OpenUselect(voice, {kUsFrozenContentType, kUsNoReuseBiasContentType, kUsProsodyBiasContentType});
  // "#a#" has six halves, and the frozen layer needs a word for each. Five are too few, and unit 9
  // does not exist among 0 to 8, not even as a preference. The 630 and 14 words of the bias layers
  // do not fit six halves either.
  const std::pair<const char*, Ids> inputs[] = {{kUsFrozenContentType, Ids(5, kNoUnit)},
                                                {kUsFrozenContentType, Ids(6, 9)},
                                                {kUsFrozenContentType, Ids(6, kPreferredUnit | 9)},
                                                {kUsNoReuseBiasContentType, Ids(126 * 5)},
                                                {kUsProsodyBiasContentType, Ids(2 * 7)}};
  for (const auto& [type, words] : inputs) {
    Feed(Records("#a#"));
    ASSERT_OK(harness.Feed(words, type));
    EXPECT_EQ(Process(), 0x84e02007) << type;
  }
  Feed(Records(std::string(32768, 'a')));
  EXPECT_EQ(Process(), 0x84e02007);
  for (const char* sentence : {"#t#", "#s#", "#\1#", "#z#"}) {
    harness.log.Clear();
    Feed(Records(sentence));
    EXPECT_EQ(Process(), 0x84e0201c);
    // to_string takes the char as a number, so for 't' the log must hold "116".
    EXPECT_EQ(harness.log.FindEvent(19009)->Value("phoneme"), std::to_string(sentence[1]));
  }
  // The stage must still work after all these failures. Unit 8 is a half of 's' and yet is played
  // for 'a': a frozen unit is used as given, whatever its symbol.
  ASSERT_OK(
      harness.Feed(Ids{kNoUnit, kNoUnit, 8, kNoUnit, kNoUnit, kNoUnit}, kUsFrozenContentType));
  Blocks("#a#");
  EXPECT_THAT(TakeIds(), ElementsAre(0, 1, 8, 3, 0, 1));

  EXPECT_TRUE(harness.Start({}).failed());
  EXPECT_EQ(harness.log.FindEvent(19001)->Value("layer"), kFeatVectorContentType);
}

TEST_F(StagesTest, StreamFailuresNameTheirLayer) {
  OpenUselect(SmallVoice());
  SharedObject<ISynthStream> service;
  ASSERT_OK(service.Open(harness.rsrc(), "SYNTHSTREAM"));
  // The stage calls the stream through this same table, so a slot replaced here fails inside the
  // stage. The copy below brings the table back.
  auto& table = const_cast<ISynthStream&>(*service.table());  // the harness's own copy
  const ISynthStream sound = table;
  // A generic lambda without captures converts to a function pointer of any matching signature, so
  // one refusal fits both slots.
  const auto refuse = [](auto...) { return kUselectModule.Error(Reason::kFailure); };
  for (const auto& [slot, event, layer] :
       {std::tuple(&ISynthStream::ReadDirectEnd, 19004, std::string(kFeatVectorContentType)),
        std::tuple(&ISynthStream::WriteDirectEnd, 19003, std::string(kUsPhonemesContentType))}) {
    ASSERT_OK(harness.Start({kFeatVectorContentType}));
    Feed(Records("#a#"));
    // Replaced only after Start and Feed, so that Process alone meets the failure, and restored
    // before an ASSERT can leave the test.
    table.*slot = refuse;
    EXPECT_EQ(Process(), 0x84e02000);
    table = sound;
    ASSERT_TRUE(harness.log.HasEvent(event));
    EXPECT_EQ(harness.log.FindEvent(event)->Value("layer"), layer);
  }
}

TEST_F(StagesTest, CandidatesFollowTheirParametersEvenInMidSentence) {
  UselVoiceSpec voice = SmallVoice();
  voice.features = {{kUnitBias, 1, 1}};
  voice.joins = {{TransKind::kAdjacent}};
  // Unit 4 has recorded neighbours and a bias; the 'b' added below becomes unit 5 and has neither.
  // The joins decide for 4 at first. With one candidate kept the bias decides for 5, and once 5 is
  // masked out only 4 remains.
  voice.units[4].values[kUnitBias] = 1;
  voice.units.push_back({'b'});
  datakit::SortUnits(voice);
  OpenUselect(voice);
  // Blocks now end at each silence, so the three "ab" come one per step and a parameter can change
  // between them.
  ASSERT_OK(Set("minphrase", "1"));
  Feed(Records("#ab#ab#ab#"));
  // The comma makes the step run before its ids are taken. Index 4 is the left half of 'b'.
  const auto next_b = [&] { return harness.Step(), TakeIds().at(4); };
  EXPECT_EQ(next_b(), 4u);
  ASSERT_OK(Set("uselectmaxcandspruning", "1"));
  EXPECT_EQ(next_b(), 5u);
  // One byte for each of the 13 units.
  Bytes mask(13);
  mask[5] = 255;
  ASSERT_OK(params.ParamSet("uselectonlinereduction", mask));
  EXPECT_EQ(next_b(), 4u);
}

TEST_F(StagesTest, AddonsAreNumberedBehindTheVoice) {
  const auto with_units = [](size_t count) {
    UselVoiceSpec voice = SmallVoice();
    voice.joins = {{TransKind::kAdjacent}};
    voice.units.resize(count, {'t', Half::kRight});
    return voice;
  };
  UselVoiceSpec a = with_units(200), b = with_units(12), alien = b;
  a.settings[VbParam::kMaxCandidates] = 5;
  b.settings[VbParam(0)] = 1;
  b.safe = "SSSSSS";
  alien.alphabet += 'x';
  Install("a", a);
  Install("b", b);
  Install("alien", alien);
  OpenUselect(with_units(1000), {kUsFrozenContentType});
  const auto number = [&](const std::string& name) {
    return params.IntOr("voiceaddon" + name, -1);
  };
  // The other halves are frozen to units of the main voice, so index 4 alone depends on the id. A
  // sentence that fails shows as kNoUnit.
  const auto play = [&](u32 id) {
    EXPECT_OK(harness.Feed(Ids{0, 1, 2, 3, id, 5, 0, 1}, kUsFrozenContentType));
    Feed(Records("#ab#"));
    return Process().ok() ? TakeIds().at(4) : kNoUnit;
  };

  // A name counts only with its semicolon, so b is not loaded and has no offset. The units of a
  // start behind the 1000 of the voice, and its different kMaxCandidates raises no event.
  ASSERT_OK(Set("voiceaddons.ann", "a;b"));
  EXPECT_EQ(std::tuple(number("offset.a"), number("offset.b"), number("usage.a")),
            std::tuple(1000, -1, -1));
  EXPECT_TRUE(harness.log.events.empty());
  // The empty name and the second "a" add nothing, so b starts at 1000 + 200 = 1200. What sets it
  // apart from the voice is logged but does not keep it out.
  ASSERT_OK(Set("voiceaddons.ann", "a;;b;a;"));
  EXPECT_EQ(std::pair(number("offset.b"), number("usage.b")), std::pair(1200, 1));
  EXPECT_THAT(harness.log.EventIds(), ElementsAre(19027, 19027));
  EXPECT_EQ(harness.log.events[0].Value("uselect/b/full"), "SafeType");
  EXPECT_EQ(harness.log.events[1].Value("value"), "0");
  EXPECT_EQ(play(1211), 1211u);

  // Unit 3 of the voice is followed by its own unit 4, not by that of an add-on.
  EXPECT_EQ(play(kPreferredUnit | 1004), 4u);

  ASSERT_OK(Set("voiceaddons.ann", "b;"));
  EXPECT_EQ(number("offset.b"), 1000);
  // b has 12 units and now covers 1000 to 1011; 1012 is nobody's and fails the sentence.
  EXPECT_EQ(std::pair(play(1011), play(1012)), std::pair(1011u, kNoUnit));
  EXPECT_EQ(Set("voiceaddons.ann", "b;a;alien;"), 0x84e02019);
  EXPECT_EQ(harness.log.FindEvent(19026)->Value("uselect/alien/full"), "Alphabet");
  // The list breaks off at the alien alphabet, but the add-ons before it stay loaded: 1000 + 12 +
  // 200 = 1212 units, of which 1211 is the last.
  EXPECT_EQ(std::pair(play(1211), play(1212)), std::pair(1211u, kNoUnit));
  ASSERT_OK(Set("voiceaddons.ann", "none"));
  EXPECT_EQ(play(1000), kNoUnit);
}

TEST_F(StagesTest, OtherComponentsCanAskAboutTheVoice) {
  UselVoiceSpec voice = SmallVoice();
  voice.sentence_types = {"TS", "TQ"};
  voice.features = {{kTone}, {kProminence}};
  for (int level : {0, 2, 4, 3}) voice.units[level].values[kProminence] = level;
  OpenUselect(voice);
  SharedObject<IUselect> uselect;
  ASSERT_OK(uselect.Open(harness.rsrc(), "USELECT"));
  AlphabetInformation info;
  ASSERT_OK(uselect.Call(&IUselect::GetAlphabetInformation, info));
  // Other components rely on the layout, so texts are looked up by offset and not by field. Five
  // of 257 bytes put the sixth at 1285, and two of 64 put the last at 1413.
  const char* bytes = reinterpret_cast<const char*>(&info);
  const std::map<size_t, const char*> texts = {{0, "#abist"},   {257, "uvvvuu"},  {514, "CVCVCC"},
                                               {771, "XXPXXP"}, {1028, "NNNNSN"}, {1285, "-'\""},
                                               {1349, "1234"},  {1413, "TS TQ "}};
  for (const auto& [offset, text] : texts) EXPECT_STREQ(bytes + offset, text);
  EXPECT_EQ(uselect.Call(&IUselect::SetUserInformation, ByteSpan()), 0x84e02000);

  const auto ask = [&] {
    Ids answers;
    for (const char* name : {"PRM", "BND", "max-PRM", "other"}) {
      // emplace_back returns the new element, which receives the answer. After a failure the error
      // code takes its place, so one list shows both.
      const ErrorCode code = uselect.Call(&IUselect::QueryCapability, name, answers.emplace_back());
      if (code.failed()) answers.back() = code.value();
    }
    return answers;
  };
  EXPECT_THAT(ask(), ElementsAre(1, 0, 3, 0x84e02000));
  voice.features = {{kAccentCode}};
  for (UselUnit& unit : voice.units) unit.values[kAccentCode] = unit.symbol == 'a' ? 5 : 6;
  Install("Bea", voice);
  ASSERT_OK(Set("voice", "Bea"));
  ASSERT_OK(Reopen());
  EXPECT_THAT(ask(), ElementsAre(1, 1, 2, 0x84e02000));

  const Search search(voice);
  const std::map<std::string, size_t> counts = {
      {"", 0}, {"a", 1}, {"--", 2}, {"a[ab]-b\\ts\\ix", 3}};
  for (const auto& [text, count] : counts)
    EXPECT_EQ(tts_kx_uselect_CountPhonemes(search.voice(), text), count);
}

class PipelineTest : public StagesTest {
 protected:
  // Closing and adding the stages anew makes opening a voice part of every call. Each step returns
  // its error instead of asserting, which the tests below need, as they expect some calls to fail.
  ErrorCode Speak() {
    harness.CloseStages();
    KX_TRY(harness.AddStage(tts_kx_featextract_GetInterface));
    KX_TRY(harness.AddStage(tts_kx_uselect_GetInterface));
    // No outside layer is named, because uselect reads the features that the stage before it
    // writes.
    KX_TRY(harness.Start({}));
    KX_TRY(harness.sentence().Reset());
    KX_TRY(harness.sentence().Set(LD_SE_TEXT, "ab"));
    KX_TRY(harness.sentence().Set(LD_SE_EOS, 1));
    Word word;
    KX_TRY(harness.sentence().Append(word, WORD_DCT, 0, 2));
    KX_TRY(word.Set(LD_W_PHON, "\"ba-tis"));
    return harness.Run();
  }
};

TEST_F(PipelineTest, SurvivesWantOfMemory) {
  Install("Ann", FullVoice(), "cfg");
  Install("a", FullVoice());
  ASSERT_OK(Set("voiceaddons.ann", "a;"));
  ASSERT_OK(Speak());
  harness.heap.FailEachAllocation([&] {
    KX_TRY(Speak());
    // A run that gets through must be right in full: b, a, t, i and s are units 4, 2, 10, 6 and 8,
    // each with the one after it, between silences made of 0 and 1.
    EXPECT_THAT(TakeIds(), ElementsAre(0, 1, 4, 5, 2, 3, 10, 11, 6, 7, 8, 9, 0, 1));
    return kOk;
  });
}

TEST_F(PipelineTest, DamagedVoiceIsRefusedOrGivesUnitsThatExist) {
  UselVoiceSpec voice = FullVoice();
  voice.settings[VbParam::kSecondPass] = 0;
  const Bytes sound = datakit::WriteUselVoice(voice);
  std::mt19937 random(3);
  size_t spoken = 0;
  for (int round = 0; round < 600; ++round) {
    Bytes file = sound;
    // About half of the new bytes are 0, 1 or 2, the others anything at all.
    for (int i = 0; i < 3; ++i)
      file[random() % file.size()] = u8(random() % 2 ? random() : random() % 3);
    // A new name in each round makes sure that this file is read, and not a voice still held from
    // the round before.
    const std::string name = "v" + std::to_string(round);
    harness.AddData(datakit::UselVoiceName(name, "full"), file);
    ASSERT_OK(Set("voice", name));
    if (Speak().failed()) continue;
    ++spoken;
    EXPECT_THAT(TakeIds(), testing::Each(testing::Lt(12u)));
  }
  // Without this the test would also pass if every damaged file were refused and no unit were
  // checked.
  EXPECT_GT(spoken, 30u);
}

}  // namespace
}  // namespace kx::test
