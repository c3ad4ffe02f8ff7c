// Loading voices.
#include "datakit/riff_writer.h"
#include "tests/be/uselect/voices.h"

namespace kx::test {
namespace {

using datakit::RiffWriter;
using Action = GenericContextRule::ActionType;

class VoiceTest : public testing::Test {
 protected:
  // Each load gets an id of its own and an empty log, so neither a voice nor an event of an
  // earlier load can be mistaken for the new one.
  ErrorCode Load(ByteSpan file) {
    holder.Close();
    install.log.Clear();
    const std::string id = "uselect/" + std::to_string(++files) + "/full";
    install.AddData(id, file);
    return holder.Open(id);
  }
  ErrorCode Load(const UselVoiceSpec& spec) { return Load(datakit::WriteUselVoice(spec)); }
  ErrorCode LoadChunks(const std::function<void(RiffWriter&)>& write) {
    RiffWriter riff("USEL");
    write(riff);
    return Load(riff.Finish());
  }
  const UselVoice& voice() const { return *holder.get(); }

  TestInstall install;
  // Declared behind `install`, whose resources it uses, so that it is built after it and destroyed
  // before it.
  VoiceHolder holder{install.rsrc()};
  int files = 0;
};

TEST_F(VoiceTest, ReadsEveryKindOfContainer) {
  for (auto form : {datakit::RiffForm::kRiff, datakit::RiffForm::kRif4, datakit::RiffForm::kRif8}) {
    const bool scrambled = form == datakit::RiffForm::kRif4;
    ASSERT_OK(Load(datakit::WriteUselVoice(FullVoice(), {.form = form, .scrambled = scrambled})));
    EXPECT_TRUE(voice().IsComplete());
    EXPECT_EQ(voice().sentence_types[1], "TQ");
    EXPECT_EQ(voice().generic_features[0].CodeOf("V"), 2);
    EXPECT_EQ(voice().ContextTable(3, Half::kRight, Neighbour::kPrevious).Between(5, 2), 100);
    EXPECT_EQ(voice().units.SuccessorsOf(3)[0], 6u);
    EXPECT_EQ(voice().units.predecessors[5], 4u);
  }
}

TEST_F(VoiceTest, UnitRecordsAreReadByTheirLayout) {
  // Layout 1 reads 4 bytes for the next unit, 12 for the joins, two pitches and one byte with both
  // shifts: 0x21 gives 1 to the start and 2 to the end. The first word, 0x80000001, names no unit
  // here.
  const u8 bytes[] = {1, 0, 0, 0x80, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 0x21};
  UnitDatabase units(install.rsrc().heap);
  units.unit_count = 2;
  units.recordings = {bytes, sizeof bytes};
  VbParams params{};
  params[VbParam::kUnitLayout] = params[VbParam::kJoinShifts] = 1;
  UnitRecording unit = units.Recording(0, params);
  EXPECT_THAT(unit.start.later, ElementsAre(7, 8, 9));
  EXPECT_THAT(unit.end.earlier, ElementsAre(10, 11, 12));
  EXPECT_EQ(std::tuple(unit.next, unit.start.pitch, unit.end.pitch, unit.start.join_shift,
                       unit.end.join_shift),
            std::tuple(kNoUnit, 16, 17, 1, 2));

  params[VbParam::kUnitLayout] = 2;
  params[VbParam::kJoinFlags] = params[VbParam::kHasGradients] = 1;
  unit = units.Recording(0, params);
  // With kJoinFlags the top bit of the same word is the flag of the start, which leaves 1 as the
  // next unit.
  EXPECT_EQ(std::tuple(unit.next, unit.end.pitch, unit.start.codeword, unit.gradients,
                       unit.start.join_shift, unit.end.join_shift),
            std::tuple(1u, 5, 6, 8, 1, 0));
  params[VbParam::kHasEnergies] = 1;
  unit = units.Recording(0, params);
  // Energies stand before the gradients and push them from 8 to 9. The plus turns bytes into ints,
  // so that a failure prints numbers and not characters.
  EXPECT_EQ(std::pair(+unit.energies, +unit.gradients), std::pair(8, 9));
}

TEST_F(VoiceTest, JoinFeaturesGetTheirSlots) {
  // A slot depends on which kinds come together: kind 4 gets slot 3 beside kind 2, but slot 1
  // without it. Weights equal their kinds, so the weight found in a slot tells whose it is.
  const std::map<std::vector<int>, std::vector<int>> slots = {{{1, 2, 3, 4}, {0, 1, 2, 3}},
                                                              {{1, 3, 4}, {0, 2, 1}},
                                                              {{2, 3}, {0, 2}},
                                                              {{1, 2, 6}, {0, 1, 3}}};
  for (const auto& [kinds, expected] : slots) {
    UselVoiceSpec spec = BareVoice();
    for (int kind : kinds) spec.joins.push_back({TransKind(kind), u32(kind)});
    ASSERT_OK(Load(spec));
    for (size_t i = 0; i < kinds.size(); ++i) {
      EXPECT_EQ(voice().trans_slots[TransKind(kinds[i])], expected[i]);
      EXPECT_EQ(voice().trans_weights[expected[i]], u32(kinds[i]));
    }
  }
}

TEST_F(VoiceTest, OldSettingsAreCompletedAndUnknownChunksSkipped) {
  install.log.SetLevel(kLogNotice);
  // Set before the voice is loaded, because loading puts this value over entry 13 of the file's
  // settings.
  ASSERT_OK(install.params().ParamSetInt("uselectmaxcandspruning", 7));
  ASSERT_OK(LoadChunks([](RiffWriter& riff) {
    // 140 bytes are 35 words, so entry 34 is the last one from the file and those from 35 on are
    // filled in. The odd length of "ABCD" needs a pad byte, and a reader that forgot it would miss
    // "VBOP".
    riff.Chunk("ABCD", datakit::Bytes(3)).Chunk("VBOP", datakit::Bytes(140, 1));
  }));
  EXPECT_TRUE(install.log.HasLine("Unknown data: /ABCD for uselect/1/full"));
  EXPECT_THAT(std::span(voice().params).subspan(34, 3), ElementsAre(0x01010101, 400000, 0));
  EXPECT_THAT(std::span(voice().params).subspan(42, 4), ElementsAre(0, ~0u, ~0u, 0));
  EXPECT_EQ(voice().params.at(13), 7u);
}

TEST_F(VoiceTest, MatrixRowsBecomeRulesBehindTheOthers) {
  UselVoiceSpec spec = FullVoice();
  spec.matrices = {
      {"sbiat#x", "ab"},
      {"01", "1"},
      {{Action::kScalePreselWeight,
        {{0, 0, 0, 0, 0, 0, 2, 0}, {0, 0, 1, 0, 0, 1, 2, 1}, {0, 1, 0, 0, 0, 0, 1, 3}}},
       {Action::kSetFuzzyTable, {{0, 0, 0, 0, 1, 0, 4, 3}}}}};
  // Writes the conditions as source@offset:values and then the first action as type/slot=value.
  // "2@1:97 98 1/1=30" wants 'a' or 'b' at offset 1 and gives slot 1 the value 30.
  const auto describe = [&] {
    std::vector<std::string> rules;
    for (const GenericContextRule& rule : voice().context_rules) {
      std::ostringstream text;
      for (const auto& condition : rule.conditions) {
        text << +condition.source << '@' << +condition.offset << ':';
        // Counted in an int, because a u8 would wrap at 255 and the loop would not end.
        for (int value = 0; value < 256; ++value) {
          if (condition.Allows(u8(value))) text << value << ' ';
        }
      }
      const auto [type, slot, value] = rule.actions.front();
      text << u32(type) << '/' << +slot << '=' << value;
      rules.push_back(text.str());
    }
    return rules;
  };
  ASSERT_OK(Load(spec));
  // A column with 0 names the set that holds everything and adds no condition. The third row has a
  // 1 in one such column, for "ab", and so becomes a rule with one condition; the second row has
  // two.
  EXPECT_THAT(describe(), ElementsAre("9@0:1/1=20", "1/2=10", "2@-1:97 98 29@1:1 1/2=0",
                                      "2@1:97 98 1/1=30", "29@0:1 4/4=3"));
  // Once this feature is kTone, the condition on source 29 falls away from the rule, while the one
  // on the phonemes stays.
  spec.features[3].kind = PreselKind::kTone;
  ASSERT_OK(Load(spec));
  EXPECT_EQ(describe()[2], "2@-1:97 98 1/2=0");
}

TEST_F(VoiceTest, FaultsAreReportedWithTheirChunk) {
  const struct {
    std::function<void(UselVoiceSpec&)> damage;
    const char* chunk;
    // 0 means that the general event 19000 comes alone. Otherwise the special event is logged
    // first and 19000 follows with the name of the chunk.
    u32 event;
    u32 code = 0x84e02004;
  } cases[] = {{[](auto& v) { v.features[4].kind = PreselKind(44); }, "/PREF/FEAT", 19008},
               {[](auto& v) { v.features[4].kind = PreselKind(23); }, "/PREF/FEAT", 0, 0x84e02001},
               {[](auto& v) { v.features[4].width = 5; }, "/PREF/FEAT", 0, 0x84e02001},
               {[](auto& v) {
                  v.features[4] = {PreselKind::kFixedStress, 1, 4};
                },
                "/PREF/FEAT", 0, 0x84e02001},
               {[](auto& v) { v.joins[0].kind = TransKind(8); }, "/TRAF/FEAT", 19008},
               {[](auto& v) { v.lower_pitch_bounds.pop_back(); }, "/TPMN", 19008},
               {[](auto& v) { v.rules[0].actions[0].type = Action(5); }, "/GCTR/GCRA", 19008},
               {[](auto& v) { v.rules[0].actions[0].kind = 8; }, "/GCTR/GCRA", 19024},
               {[](auto& v) { v.rules[0].actions[0].type = Action(2); }, "/GCTR/GCRA", 19025},
               {[](auto& v) { v.fuzzy_tables[0].costs[1].pop_back(); }, "/FUZZ/FTBL", 0},
               {[](auto& v) { v.matrices.phoneme_sets.clear(); }, "", 0},
               {[](auto& v) {
                  v.settings[VbParam::kCodebookSize] = 64;
                  v.codeword_distance = [](auto...) { return 0; };
                },
                "/CDBK", 0}};
  for (const auto& [damage, chunk, event, code] : cases) {
    // A fresh voice for each case, so that one fault cannot hide the next.
    UselVoiceSpec spec = FullVoice();
    damage(spec);
    ASSERT_EQ(Load(spec), code) << chunk;
    const std::vector<u32> events = event != 0 ? Ids{event, 19000} : Ids{19000};
    ASSERT_EQ(install.log.EventIds(), events);
    EXPECT_EQ(install.log.FindEvent(19000)->Value("chunk"), chunk);
  }

  // "VBOP" fails here by its length: 204 bytes are 51 words, while 35 words of the same value were
  // accepted above.
  const std::tuple<const char*, size_t, u32> chunks[] = {
      {"VBOP", 204, 19008}, {"GCTR", 4, 19022}, {"SYMB", 4, 19000}, {"PREU", 4, 19000},
      {"XTNU", 8, 19000},   {"CTUN", 4, 19000}, {"CNT0", 2, 19000}, {"PREF", 2, 19000}};
  for (const auto& chunk : chunks) {
    const datakit::Bytes ones(std::get<1>(chunk), 1);
    EXPECT_EQ(LoadChunks([&](RiffWriter& riff) { riff.Chunk(std::get<0>(chunk), ones); }),
              0x84e02004);
    // Only the first event is compared, since the general one may follow it.
    EXPECT_EQ(install.log.EventIds().front(), std::get<2>(chunk));
  }
}

TEST_F(VoiceTest, VoiceWithoutATableThatItNeedsIsIncomplete) {
  const std::function<void(UselVoiceSpec&)> losses[] = {
      [](auto& v) { v.context_distance = {}; }, [](auto& v) { v.pitch_tree.reset(); },
      [](auto& v) { v.duration_trees.pop_back(); }, [](auto& v) { v.pitch_join_costs.pop_back(); },
      [](auto& v) { v.joins.push_back({TransKind::kCepstrum}); }};
  for (const auto& lose : losses) {
    UselVoiceSpec spec = FullVoice();
    lose(spec);
    // A table that is absent is not a fault in a chunk, so loading succeeds. Only IsComplete tells
    // that the voice lacks something it needs, and a caller has to ask for it separately.
    ASSERT_OK(Load(spec));
    EXPECT_FALSE(voice().IsComplete());
  }
}

}  // namespace
}  // namespace kx::test
