// Whole paths, and the pitch that is laid over them.
#include <cmath>
#include <numeric>
#include <random>

#include "be/uselect/search/pitch.h"
#include "tests/be/uselect/voices.h"

namespace kx::test {
namespace {

using enum PreselKind;
using enum VbParam;

// Where each unit of the path stood before the voice was sorted. The first and the last half of a
// sentence are never played.
Ids Played(const Ids& path, const std::vector<size_t>& order) {
  Ids played;
  for (size_t i = 1; i + 1 < path.size(); ++i) played.push_back(u32(order[path[i]]));
  return played;
}

// The costs of the voice of the next test, written out plainly.
struct BruteForce {
  // Two positions make one phoneme, so position / 2 - 1 is the phoneme before. Position 5 of
  // "#abt#" lies in 'b', index 2, and looks at index 1, 'a'. The weights 3 and 2 that the test
  // gives the voice count here as 300 and 200.
  u64 TargetCost(size_t position, const UselUnit& unit) const {
    const char previous = position < 2 ? '#' : sentence[position / 2 - 1];
    return position == 0 ? 0
                         : 300 * (unit.previous != previous) + 200 * (unit.values.at(kStress) != 0);
  }
  u64 JoinCost(size_t from, size_t to) const {
    const UselUnit &a = voice.units[from], &b = voice.units[to];
    // Silence joins for nothing, and so do two units recorded one after the other. An empty
    // successor equals no index.
    if (a.symbol == '#' || b.symbol == '#' || a.successor == to) return 0;
    // Pitches are drawn from 100 to 139, so the bracket stays between 12 and 90 and cannot go
    // below zero. Codewords below 30 give at most 29 * 3 + 29 = 116, so the % 256 of the voice's
    // own table makes no difference and is left out.
    return 150 + 4 * (51 + b.start.pitch - a.end.pitch) +
           2 * (a.end.codeword * 3 + b.start.codeword);
  }
  u64 CostOf(const Ids& path) const {
    u64 sum = 0;
    for (size_t i = 1; i + 1 < path.size(); ++i) {
      sum += JoinCost(path[i - 1], path[i]) + TargetCost(i, voice.units[path[i]]);
    }
    return sum;
  }
  u64 Cheapest(Ids path = {}) const {
    // CostOf skips the last position, so unit 0 can fill it unseen. With five symbols this happens
    // when nine units have been chosen.
    if (path.size() + 1 == 2 * sentence.size()) return path.push_back(0), CostOf(path);
    u64 best = UINT64_MAX;
    // The new last element is both the choice for this position and the index of the loop, so it
    // has to move on with every unit, fitting or not. The recursion gets a copy of the path and
    // cannot disturb it.
    path.push_back(0);
    for (const UselUnit& unit : voice.units) {
      const size_t position = path.size() - 1;
      if (unit.symbol == sentence[position / 2] && unit.half == HalfAt(position)) {
        best = std::min(best, Cheapest(path));
      }
      ++path.back();
    }
    return best;
  }

  const UselVoiceSpec& voice;
  std::string sentence;
};

// The voice holds three recordings each of a, b and t, and three phonemes stand between the
// silences. Six halves with three choices make 3^6 = 729 paths, few enough to try them all.
TEST(SearchTest, WithoutPruningThePathIsTheCheapestOfAll) {
  std::mt19937 random(1);
  for (u32 round = 0; round < 24; ++round) {
    UselVoiceSpec voice = BareVoice();
    AddTables(voice);
    voice.features = {{kPreviousSymbol, 3}, {kStress, 2, 2}};
    voice.joins = {
        {TransKind::kAdjacent, 150}, {TransKind::kPitchHisto, 4}, {TransKind::kCepstrum, 2}};
    voice.codeword_distance = [](size_t, int a, int b) { return (a * 3 + b) % 256; };
    voice.settings[kUnitLayout] = 2;
    // Two bits of the round run through the four combinations of these settings, six rounds for
    // each.
    voice.settings[kSortCandidates] = round % 2;
    voice.settings[kRangesByContext] = round / 2 % 2;
    std::string phonemes = "#aaabbbttt";
    std::shuffle(phonemes.begin(), phonemes.end(), random);
    AddRecording(voice, phonemes);
    for (UselUnit& unit : voice.units) {
      unit.values[kStress] = random() % 2;
      for (UnitEdge* edge : {&unit.start, &unit.end}) {
        *edge = {.pitch = u8(100 + random() % 40), .codeword = u8(random() % 30)};
      }
    }
    // Sorting renumbers the units. It must come before the search and the reference, which both
    // speak of units by their new index.
    datakit::SortUnits(voice);
    const auto any = [&] { return "abt"[random() % 3]; };
    const BruteForce reference{voice, {'#', any(), any(), any(), '#'}};
    // Costs are compared and not paths, because two different paths may cost the same.
    EXPECT_EQ(reference.CostOf(Search(voice).Run(reference.sentence)), reference.Cheapest())
        << round;
  }
}

TEST(SearchTest, RecordedSentenceGetsItsOwnUnitsBack) {
  const std::string sentences[] = {"#batis#", "#tabas#ibi#", "#sitab#", "#bitabat#"};
  const std::map<VbParam, u32> variants[] = {
      {},
      {{kUnitLayout, 1}, {kJoinShifts, 1}, {kTriphoneCache, 1}},
      {{kUnitLayout, 2}, {kJoinFlags, 1}, {kHasEnergies, 1}, {kHasGradients, 1}},
      {{kRangesByContext, 1}, {kSecondPass, 1}, {kMaxCandidates, 12}}};
  for (auto settings : variants) {
    UselVoiceSpec voice = BareVoice();
    AddTables(voice);
    voice.features = {
        {kPreviousPhoneme}, {kNextPhoneme}, {kSecondPreviousSymbol}, {kSecondNextSymbol}};
    voice.joins = {{TransKind::kAdjacent, 500}};
    // merge moves over only the keys that the variant lacks, so the variant's own values win over
    // those of the bare voice.
    settings.merge(voice.settings);
    voice.settings = settings;
    for (const std::string& sentence : sentences) AddRecording(voice, sentence);
    const std::vector<size_t> order = datakit::SortUnits(voice);
    // One search serves all the sentences, so nothing it keeps from one run may colour the next.
    Search search(voice);
    u32 first = 0;
    for (const std::string& sentence : sentences) {
      // Each symbol is recorded as two units. "#batis#" takes units 0 to 13, of which 1 to 12 are
      // compared, and the next sentence starts at 14.
      Ids own(2 * sentence.size() - 2);
      std::iota(own.begin(), own.end(), first + 1);
      EXPECT_EQ(Played(search.Run(sentence), order), own) << sentence;
      first += u32(2 * sentence.size());
    }
  }
}

TEST(SearchTest, DiphoneVoiceGetsTheDiphonesAskedFor) {
  UselVoiceSpec voice = BareVoice();
  voice.features = {{kPreviousPhoneme, 100}, {kNextPhoneme, 100}};
  voice.joins = {{TransKind::kAdjacent, 10}};
  // A diphone knows only its outer neighbour; "t" and "b" can stand in for each other.
  voice.context_distance = [](char, Half half, Neighbour neighbour, char a, char b) {
    // The sum singles out one pair in either order: 't' + 'b' is 116 + 98 = 214, and no other two
    // symbols of these tests add up to that.
    return int(half) != int(neighbour) ? 0 : a + b == 't' + 'b' ? 10 : 100;
  };
  for (char a : voice.alphabet) {
    for (char b : voice.alphabet) {
      if (a == 's' && b == 't') continue;
      voice.units.push_back({a, Half::kRight, '#', b});
      // The size is now the index of the half pushed next, which makes the two halves of a diphone
      // a recorded pair.
      voice.units.back().successor = voice.units.size();
      voice.units.push_back({b, Half::kLeft, a, '#'});
    }
  }
  datakit::SortUnits(voice);
  const Ids path = Search(voice).Run("#bast#ii#");
  std::string heard;
  // Odd positions are right halves, so a step takes the right half of one phoneme and the left
  // half of the next: one diphone.
  for (size_t i = 1; i + 1 < path.size(); i += 2) {
    const UselUnit &first = voice.units[path[i]], &second = voice.units[path[i + 1]];
    heard += {first.symbol, first.next, first.successor == path[i + 1] ? ' ' : '|'};
    if (heard.back() == '|') heard += second.symbol;
  }
  // "st" was left out above. The right half of 's' therefore comes from "sb", the nearest there
  // is, and is cut to a left half of 't' from elsewhere, which reads "sb|t". The other diphones
  // stay whole.
  EXPECT_EQ(heard, "#b ba as sb|tt# #i ii i# ");
}

// One unit for each half of "#abist", and a second left half of `symbol`, as the later of the two.
UselVoiceSpec VoiceWithAChoice(char symbol) {
  UselVoiceSpec voice = SmallVoice();
  AddTables(voice);
  // With no recorded successors left, neither of the two candidates gets a free join that would
  // settle the choice.
  for (UselUnit& unit : voice.units) unit.successor.reset();
  voice.units.push_back({symbol});
  datakit::SortUnits(voice);
  return voice;
}

TEST(SearchTest, RejectedCandidateDoesNotWrapAroundToBeTheCheapest) {
  UselVoiceSpec voice = VoiceWithAChoice('i');
  voice.features = {{kUnitBias, 294'967'296, 1}};  // what 4,000,000,000 lacks of 2^32
  voice.joins = {{TransKind::kAdjacent, 10}};
  voice.settings[kJoinFlags] = voice.units[6].start.join_shift = voice.units[6].values[kUnitBias] =
      1;
  // Index 4 is the left half of 'i', either unit 6 or unit 7. Unit 6 is turned down by its flag;
  // 4,000,000,000 + 294,967,296 would be 0 in 32 bits and make it look free.
  EXPECT_EQ(Search(voice).Run("#bi#")[4], 7u);

  // When the flags leave no way at all, they are ignored.
  voice.units[7].start.join_shift = 1;
  EXPECT_EQ(Search(voice).Run("#bi#")[4], 7u);
  voice.units[6].values[kUnitBias] = 0;
  EXPECT_EQ(Search(voice).Run("#bi#")[4], 6u) << "the first of equals";
}

TEST(SearchTest, PitchIsRememberedAcrossUnitsWithoutOne) {
  UselVoiceSpec voice = VoiceWithAChoice('i');
  voice.joins = {{TransKind::kAdjacent, 0}, {TransKind::kPitchHisto}};  // the lower, the cheaper
  // The 't' between has no pitch, so the step is measured from the 120 at the end of 'a': up 5 to
  // unit 6, down 5 to unit 7.
  voice.units[3].end.pitch = 120;
  voice.units[6].start.pitch = 125;
  voice.units[7].start.pitch = 115;
  EXPECT_EQ(Search(voice).Run("#ati#")[6], 7u);
  // Eight 't', or 16 halves, now lie between. The 120 no longer counts, the candidates tie, and
  // the first is taken.
  EXPECT_EQ(Search(voice).Run("#atttttttti#")[20], 6u) << "too long ago";
  voice.settings[kKeepLowEndPitch] = 1;
  EXPECT_EQ(Search(voice).Run("#ati#")[6], 6u);

  voice.features = {{kPitch, 0}};
  voice.joins[1] = {TransKind::kThresholdsByMark, 1, 100};
  voice.units[3].values[kPitch] = voice.units[7].values[kPitch] = 120;
  Search search(voice);
  // SetSentence must come first, as it returns the records to fill in, and Run without an argument
  // then uses them. Unit 7 repeats the 120 of unit 3, a step of 0, inside -3 to 3.
  for (FeatVectorRecord& record : search.SetSentence("#ati#")) record.thresholds = {-9, -3, 3, 9};
  EXPECT_EQ(search.Run()[6], 6u) << "no syllable ends before the first vowel";
  search.sentence.phonemes[0].ends_syllable = 1;
  EXPECT_EQ(search.Run()[6], 7u);
}

TEST(SearchTest, SecondPassFindsTheUnitRecordedBeforeAGoodOne) {
  UselVoiceSpec voice = BareVoice();
  voice.features = {{kUnitBias, 1, 1}};
  voice.joins = {{TransKind::kAdjacent, 500}};
  voice.settings[kRangesByContext] = voice.settings[kSecondPass] = 1;
  voice.settings[kMaxCandidates] = 2;
  const size_t whole = AddRecording(voice, "#ta#");
  // The right half of 't' is unit 3, which has a bias but runs on into the recorded 'a', or unit
  // 8, which has no bias but needs a join for 500. Cutting the link from unit 2 takes away any
  // advantage on the way in.
  voice.units[whole + 3].values[kUnitBias] = 1;
  voice.units[whole + 2].successor.reset();
  voice.units.push_back({'t', Half::kRight, '#', 'a'});
  const std::vector<size_t> order = datakit::SortUnits(voice);
  EXPECT_EQ(order[Search(voice).Run("#ta#")[3]], 3u);
  voice.sonorants = "SSSSSS";
  EXPECT_EQ(order[Search(voice).Run("#ta#")[3]], 8u);
}

using Segment = PitchSmoother::Segment;

// Relaxes the least-squares problem until it stands still.
std::vector<double> SmoothInFloatingPoint(const std::vector<Segment>& segments, double stiffness) {
  const size_t count = segments.size();
  // Knot i is where segment i - 1 ends and segment i starts, so neighbours share one value and
  // there is one knot more than segments.
  std::vector<double> knots(count + 1);
  // Each knot is solved with the newest values of its neighbours. At stiffness 6, the largest used
  // here, a round leaves at most 12/13 of the error, and (12/13)^200 is about 1e-7, so starting
  // from 0 does no harm.
  for (int round = 0; round < 200; ++round) {
    for (size_t i = 0; i <= count; ++i) {
      const Segment left = i > 0 ? segments[i - 1] : Segment(),
                    right = i < count ? segments[i] : Segment();
      // A knot without a pitch stays 0 and would divide by zero below. No neighbour is pulled
      // towards it, since a pull needs both ends of the segment between them.
      if (left.end == 0 && right.start == 0) continue;
      // The mean of the pitches that meet here has weight 1; each complete segment adds a pull
      // that keeps its own rise. With {100, 120} and {130, 140} the middle knot starts from 125
      // and is pulled towards the first knot + 20 and the last knot - 10.
      double sum = (left.end + right.start) / ((left.end != 0) + (right.start != 0)), weight = 1;
      const auto pull = [&](double towards) { sum += stiffness * towards, weight += stiffness; };
      if (left.start != 0 && left.end != 0) pull(knots[i - 1] + left.end - left.start);
      if (right.start != 0 && right.end != 0) pull(knots[i + 1] - right.end + right.start);
      knots[i] = sum / weight;
    }
  }
  return knots;
}

TEST(PitchTest, SmoothingIsCloseToLeastSquares) {
  TestHeap heap;
  PitchSmoother smoother(heap);
  std::mt19937 random(2);
  const auto any = [&] { return u16(random() % 6 == 0 ? 0 : 150 + random() % 106); };
  for (size_t count = 1; count < 60; ++count) {
    std::vector<Segment> segments(count);
    for (Segment& segment : segments) segment = {any(), any()};
    const u8 stiffness = count % 3 == 0 ? 6 : 2;
    // This must be worked out first, because smooth_f0 writes its result over the segments.
    const std::vector<double> expected = SmoothInFloatingPoint(segments, stiffness);
    ASSERT_OK(smoother.smooth_f0(segments, stiffness));
    for (size_t i = 0; i < count; ++i) {
      EXPECT_NEAR(segments[i].start, expected[i], 1.5);
      EXPECT_NEAR(segments[i].end, expected[i + 1], 1.5);
    }
  }
}

TEST(PitchTest, RatiosBendUnitsTowardsTheirNeighbours) {
  for (int index = 1; index < 256; ++index) {
    // 52 steps make an octave: index 52 is about 73 Hz, twice 36.62.
    EXPECT_NEAR(ScaledLogToHz(u8(index)), 36.62 * std::exp2(index / 52.0), 1);
  }
  EXPECT_EQ(datakit::PitchByte(122), 120);

  const auto ratios = [](std::vector<std::pair<u8, u8>> pitches, bool ends_sentence = false) {
    UselVoiceSpec voice = BareVoice();
    Ids ids;
    for (const auto& [start, end] : pitches) {
      ids.push_back(u32(ids.size()));
      voice.units.push_back({.start = {start}, .end = {end}});
    }
    Search search(voice);
    PitchSmoother smoother(search.heap);
    EXPECT_OK(smoother.ComputeRatios(search.parts, ids, ends_sentence));
    Ids flat;
    // A ratio counts in thousandths, so 1000 leaves the pitch as it was.
    for (const auto& [start, end] : smoother.ratios()) flat.insert(flat.end(), {start, end});
    return flat;
  };
  // 122 Hz and 143 Hz meet at 132 Hz.
  EXPECT_THAT(ratios({{0, 120}, {124, 0}}), ElementsAre(1000, 1081, 923, 1000));
  // Here the first unit keeps its 122 Hz and the second bears the whole step, 122 / 143 = 0.853.
  // Above, both moved to 132 Hz and shared it.
  EXPECT_THAT(ratios({{0, 120}, {124, 0}}, true), ElementsAre(1000, 1000, 853, 1000));
  // Level units, a step too wide to mend, an outlier, and bytes beyond the scale.
  for (const auto& pitches : std::vector<std::vector<std::pair<u8, u8>>>{{{110, 110}, {110, 110}},
                                                                         {{0, 120}, {138, 0}},
                                                                         {{110, 110}, {157, 110}},
                                                                         {{90, 255}, {176, 120}}}) {
    EXPECT_THAT(ratios(pitches), testing::Each(1000));
  }
}

}  // namespace
}  // namespace kx::test
