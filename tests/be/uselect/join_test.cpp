// Join costs, worked out by hand.
#include "be/uselect/search/join_cost.h"
#include "tests/be/uselect/voices.h"

namespace kx::test {
namespace {

using enum TransKind;
using enum VbParam;

// JoinCost sets unit 0 against unit 5 at a chosen place in a sentence. It builds a new Search on
// each call, so changes to the spec or the candidates take effect at the next call and last to the
// end of the test.
class JoinTest : public testing::Test {
 protected:
  JoinTest() {
    AddTables(spec);
    spec.joins = {{kAdjacent, 1000}};
    // JoinCost takes this off again, so a total that lacked the predecessor's cost would show as a
    // wrong difference.
    before.cost = 7;
  }

  // The cost of the join behind `position`, on top of the predecessor's.
  u32 JoinCost(std::string_view sentence = "ba", size_t position = 1, bool restricted = false) {
    Search search(spec);
    for (FeatVectorRecord& record : search.SetSentence(sentence)) {
      record.left_join_weights[0] *= 2;
      record.thresholds = {-20, -10, 10, 30};
      record.ends_syllable = ends_syllable;
    }
    before.ref = search.Unit(0);
    after.ref = search.Unit(5);
    before.successors = search.voice().units.SuccessorsOf(0);
    for (CandidateList* list : {&search.earlier, &search.later}) {
      list->Append(list == &search.earlier ? before : after);
      list->phoneme = &search.sentence.RecordAt(position);
      // Positions count half phonemes: 1 in "ba" joins the right half of 'b' to the left half of
      // 'a', while 0 in "s" joins the two halves of 's'.
      list->position = position++;
    }
    const Join join(search.voice(), search.earlier, search.later);
    const Cost cost = join.CalculateCost(after, restricted).cost;
    return cost == kUnreachable ? cost : cost - before.cost;
  }

  UselVoiceSpec spec = SmallVoice();
  UnitCandidate before, after;
  // Aliases into the candidates, so a write here changes the recordings that JoinCost passes on.
  UnitEdge& end = before.recording.end;
  UnitEdge& start = after.recording.start;
  u8 ends_syllable = 0;
};

TEST_F(JoinTest, BasePenaltyAndWhatIsFreeOfIt) {
  EXPECT_EQ(JoinCost(), 1000u);
  EXPECT_EQ(JoinCost("s", 0), 2000u);
  EXPECT_EQ(JoinCost("#a"), 0u);
  EXPECT_EQ(JoinCost("a#"), 0u);
  spec.settings[kEarlyEmission] = 1;
  EXPECT_THAT((Ids{JoinCost("s", 0), JoinCost("ss"), JoinCost("a", 0)}),
              ElementsAre(0, 1000, 2000));

  // The shifts of both sides add up, 1000 << (1 + 2) = 8000, and then even a join to silence is
  // charged. Without kJoinShifts they leave the cost alone, yet a restricted join is refused.
  end.join_shift = 1;
  start.join_shift = 2;
  EXPECT_EQ(JoinCost(), 1000u);
  EXPECT_EQ(JoinCost("ba", 1, true), kUnreachable);
  spec.settings[kJoinShifts] = 1;
  EXPECT_EQ(JoinCost("a#"), 8000u);
  end.join_shift = start.join_shift = 15;
  EXPECT_EQ(JoinCost(), kUnreachable) << "1000 << 30 wraps to 0";
  // Unit 5 now follows unit 0 in the recording, so nothing is joined and neither shifts nor
  // restriction matter.
  before.recording.next = 5;
  EXPECT_EQ(JoinCost("ba", 1, true), 0u);
}

TEST_F(JoinTest, PitchStep) {
  spec.joins = {{kAdjacent, 0}, {kPitchHisto, 3}};
  spec.settings[kPitchJoinKnee] = 40;
  spec.settings[kPitchJoinLimit] = 60;
  // Each cost is a histogram size times the weight 3, times 10 once the step exceeds the knee: 40
  // is still plain, 50 is not. A fall of 60 is allowed and one of 61 is not, whereas the rise from
  // 20 to 100 stays reachable. Behind 't' pitch counts only with kJoinAnyPitch.
  const struct {
    u8 end, start, age;
    const char* sentence;
    u32 any_pitch, cost;
  } cases[] = {{100, 150, 0, "ba", 0, 100 * 3 * 10}, {140, 100, 14, "ba", 0, 11 * 3},
               {160, 100, 0, "ba", 0, 1 * 3 * 10},   {161, 100, 0, "ba", 0, kUnreachable},
               {20, 100, 0, "ba", 0, 100 * 3 * 10},  {20, 21, 0, "ta", 0, 0},
               {20, 21, 0, "ta", 1, 52 * 3},         {100, 100, 15, "ba", 0, 0}};
  for (const auto& test : cases) {
    std::tie(end.pitch, start.pitch, before.pitch_age) = std::tuple(test.end, test.start, test.age);
    spec.settings[kJoinAnyPitch] = test.any_pitch;
    EXPECT_EQ(JoinCost(test.sentence), test.cost) << +test.end << " " << +test.start;
  }
  spec.joins[0].weight = 1000;
  // Unit 5 is listed as a possible successor of unit 0, which cuts the penalty to 25 percent of
  // 1000.
  spec.units[0].may_precede = {3, 5};
  spec.settings[kExtensionJoinPercent] = 25;
  end.pitch = 0;
  EXPECT_EQ(JoinCost(), 250u) << "a listed successor pays nothing for its pitch";
}

TEST_F(JoinTest, Spectrum) {
  spec.joins = {{kCepstrum, 3}};
  spec.codeword_distance = [](size_t table, int a, int b) {
    // Unequal factors for a and b make swapped codewords give another distance, and each table
    // adds its own 20.
    return (table * 20 + a * 4 + b) % 256;
  };
  spec.settings[kUnitLayout] = 1;
  end = {.codeword = 2, .earlier = {1, 1, 1}, .later = {2, 2, 2}};
  start = {.codeword = 1, .earlier = {0, 0, 0}, .later = {3, 3, 3}};
  // 3 * 29 + 4 * 60 = 327; the weights 2, 1 and 1 sum to 4, which multiplies the offsets of the
  // three tables.
  const u32 distance = 3 * (2 * 7 + 11 + 4) + 4 * (0 + 20 + 40);
  spec.settings[kSpectrumKnee] = 32;
  EXPECT_EQ(JoinCost(), distance * 3 * 2);
  spec.settings[kSpectrumKnee] = 31;
  spec.settings[kCodebookSize] = 256;
  EXPECT_EQ(JoinCost(), distance * 3 * 20);

  // Here the codewords 2 and 1 alone count: 2 * 4 + 1 = 9, which the knee of 9 still lets pass, so
  // 9 * 3 = 27. Inside 'a' the second table adds 20, and 29 is past the knee: 29 * 3 * 10 = 870.
  spec.settings[kUnitLayout] = 2;
  spec.settings[kCodebookByHalf] = 1;
  spec.settings[kSpectrumKnee] = 9;
  EXPECT_THAT((Ids{JoinCost(), JoinCost("a", 0), JoinCost("s", 0)}), ElementsAre(27, 870, 0));
  spec.settings[kCodebookByHalf] = spec.settings[kCodebookSize] = 0;
  EXPECT_EQ(JoinCost("s", 0), 27u);
  spec.settings[kSpectrumLimit] = 8;
  EXPECT_EQ(JoinCost(), kUnreachable);
}

TEST_F(JoinTest, GradientAndEnergy) {
  // One byte serves both halves. The gradient steps from 19 to -5, a distance of 24, and the
  // energy from 3 to 102, a distance of 99.
  before.gradient = tts_kx_uselect_extractQuantization(0x93, Half::kRight, Quantity::kGradient);
  after.gradient = tts_kx_uselect_extractQuantization(0x93, Half::kLeft, Quantity::kGradient);
  before.energy = tts_kx_uselect_extractQuantization(0xF0, Half::kRight, Quantity::kEnergy);
  after.energy = tts_kx_uselect_extractQuantization(0xF0, Half::kLeft, Quantity::kEnergy);
  EXPECT_EQ(std::tuple(before.gradient, after.gradient, before.energy, after.energy),
            std::tuple(19, -5, 3, 102));

  spec.joins = {{kAdjacent, 0}, {kPitchGradient, 3}};
  EXPECT_EQ(JoinCost(), 24u * 3 * 10);
  EXPECT_EQ(JoinCost("ta"), 0u);
  spec.settings[kGradientKnee] = 23;
  EXPECT_EQ(JoinCost(), 24u * 3 * 100);
  spec.settings[kGradientLimit] = 23;
  EXPECT_EQ(JoinCost(), kUnreachable);
  after.gradient = 5;
  EXPECT_EQ(JoinCost(), 14u * 3);

  spec.joins[1].kind = kEnergy;
  EXPECT_EQ(JoinCost(), 99u * 3 * 10);
  spec.settings[kEnergyKnee] = 98;
  EXPECT_EQ(JoinCost(), 99u * 3 * 100);
  spec.settings[kEnergyLimit] = 98;
  EXPECT_EQ(JoinCost(), kUnreachable);
}

TEST_F(JoinTest, PitchStepBetweenSyllablesCountsEvenInOneRecording) {
  spec.joins = {{kAdjacent, 1000}, {kThresholdsByAccent, 3, 100}};
  before.recording.next = 5;
  before.syllable_anchor = 120;
  // Between -10 and 10 a step is free. Outside, the size grows linearly to 100 at the outer
  // threshold: -13 is 3/10 of the way and 15 is 5/20. At -20 the size is still 100, but 30 already
  // counts as beyond.
  const std::map<int, u32> sizes = {{-21, 1000}, {-20, 100}, {-13, 30}, {-10, 0},
                                    {10, 0},     {15, 25},   {30, 1000}};
  for (const auto& [step, size] : sizes) {
    after.syllable_pitch = u8(120 + step);
    EXPECT_EQ(JoinCost(), 3 * size) << step;
  }
  EXPECT_THAT((Ids{JoinCost("ab"), JoinCost("a", 0)}), ElementsAre(0, 0));
}

TEST_F(JoinTest, WholeSyllablesAreFavoured) {
  spec.settings[kProsodicContextMode] = 1;
  EXPECT_EQ(JoinCost(), 1000u);
  before.matches_syllable = true;
  EXPECT_EQ(JoinCost(), 51000u);
  // Two candidates listed for the syllable must be neighbours in the recording. A listed one may
  // be followed by an unlisted one only where the syllable ends, and the 50000 is due while just
  // one of them matches the syllable.
  before.listed_for_syllable = after.listed_for_syllable = true;
  EXPECT_EQ(JoinCost(), kUnreachable);
  before.recording.next = 5;
  EXPECT_EQ(JoinCost(), 0u);
  after.listed_for_syllable = false;
  EXPECT_EQ(JoinCost(), kUnreachable);
  ends_syllable = 1;
  EXPECT_EQ(JoinCost(), 50000u);
  after.matches_syllable = true;
  EXPECT_EQ(JoinCost(), 0u);
}

TEST_F(JoinTest, TraceHeaderNumbersTheTerms) {
  // The two threshold kinds share one line, numbered after the energy term although they stand
  // before it here.
  spec.joins = {{kAdjacent}, {kThresholdsByMark}, {kThresholdsByAccent}, {kEnergy}};
  Search search(spec);
  mrblstring text(search.heap);
  ASSERT_OK(tts_kx_logTransFormatHeader(search.voice(), text));
  EXPECT_TRUE(text.view().ends_with(
      "(Pure transition cost)\n   TRANS_ADJACENT(2) +\n  TRANS_ENERGY_TRANS(3) +\n"
      "   TRANS_PITCH_SYL_TRANS_DIFFERENTIATOR(4) +\nnode cost right (5)\n"
      " = transition cost up to and including right diphone (6)\n"));
}

}  // namespace
}  // namespace kx::test
