// Feeds blocks of selected units to "synth/bet1" or "synth/bet1b", and collects what they speak.
#pragma once

#include <gmock/gmock.h>

#include "interfaces/unit_layers.h"
#include "tests/support/signals.h"
#include "tests/support/stage_harness.h"

namespace kx::test {

// Writes selected phonemes to the parallel input layers of a stage, runs it, and gathers samples
// and markers into a Spoken that tests can query. A request is Start, then Feed and Process for
// each block, then Take; Speak and SpeakInTwoBlocks wrap that order. A block on the phoneme layer
// is a state byte, one symbol per phoneme and a closing zero, while the other layers carry the
// matching entries without a frame of their own.
struct SelectedPhoneme {
  char symbol = 0;
  u32 unit = 0;  // of the first half; the second is the next unless it is given
  u16 pause_ms = 0;
  std::vector<MarkerT> markers = {};
  char plosive_class = ' ';
  std::optional<u32> second_unit = {};
  PitchRatios pitch = {};
  std::optional<u8> marker_count = {};  // when it is to differ from the markers given
};
using SelectedBlock = std::vector<SelectedPhoneme>;

inline constexpr u8 kWholeSentence = BlockState::kStartsSentence | BlockState::kEndsSentence;

inline MarkerT Marker(MarkerType type, u32 value = 0) { return {.type = type, .arg = value}; }

// A part that does not fit is reported and comes back empty, so that nothing is read past the end
// while the test goes on.
inline std::span<const i16> Part(const Pcm& pcm, size_t start, size_t length) {
  if (start + length <= pcm.size()) return std::span(pcm).subspan(start, length);
  ADD_FAILURE() << pcm.size() << " samples do not reach to " << start + length;
  return {};
}

// The falling overlap window at 22050 Hz.
inline double Fall(double k) { return (1 + std::cos(std::numbers::pi * (k + 0.5) / 221)) / 2; }

inline size_t LongestSilence(const Pcm& pcm) {
  size_t longest = 0, run = 0;
  // A sample other than zero resets the run, so 5, 0, 0, 3, 0 gives 2. Faint noise does not count
  // as silence.
  for (const i16 sample : pcm) longest = std::max(longest, run = sample == 0 ? run + 1 : 0);
  return longest;
}

struct Spoken {
  std::vector<u32> PositionsOf(MarkerType type) const {
    std::vector<u32> positions;
    for (const MarkerT& marker : markers) {
      if (marker.type == type) positions.push_back(marker.cur_pos);
    }
    return positions;
  }

  // A phoneme as its symbol, a bookmark as its text, a pause as '_' and its end as '|'.
  std::string MarkerText() const {
    std::string text;
    for (const MarkerT& marker : markers) {
      if (marker.type == MARKER_PHONEME) text += char(marker.value());
      if (marker.type == MARKER_INSERT_PAUSE) text += marker.value() != 0 ? '_' : '|';
      // Runs for phonemes and pauses as well, so any text they carry would follow their sign.
      text += marker.type == MARKER_SYNC ? "^" : marker.text();
    }
    return text;
  }

  Pcm pcm;
  std::vector<MarkerT> markers;
};

class UnitStageFixture : public testing::Test {
 protected:
  ParamContainer& params() { return harness_.params(); }
  void Set(const std::map<std::string, std::string>& values) {
    // The map hands the parameters over in the order of their names, not in the order written.
    for (const auto& [name, value] : values) EXPECT_OK(params().ParamSetStr(name, value)) << name;
  }
  ErrorCode Reopen() { return harness_.stage().Call(&ComponentInterface::ObjReopen); }

  ErrorCode Start() {
    return harness_.Start({kUsPhonemesContentType, kUsIdsContentType, kTargF0ContentType,
                           kUsMarkersContentType, kUsPlosivesContentType, kUsDursContentType,
                           kMarkerContentType});
  }

  // The first layer that refuses its data ends the feeding, which leaves the block incomplete.
  ErrorCode Feed(const SelectedBlock& block, u8 state = kWholeSentence) {
    KX_TRY(harness_.Feed<u8>({state}, kUsPhonemesContentType));
    for (const SelectedPhoneme& p : block) {
      KX_TRY(harness_.Feed<char>({p.symbol}, kUsPhonemesContentType));
      // The two halves of a phoneme: unit 2 alone gives 2 and 3, and a second unit of 15 gives 2
      // and 15.
      KX_TRY(harness_.Feed<u32>({p.unit, p.second_unit.value_or(p.unit + 1)}, kUsIdsContentType));
      KX_TRY(harness_.Feed<PitchRatios>({p.pitch, p.pitch}, kTargF0ContentType));
      // The count is one byte, so a phoneme can announce at most 255 markers.
      KX_TRY(harness_.Feed<u8>({p.marker_count.value_or(u8(p.markers.size()))},
                               kUsMarkersContentType));
      KX_TRY(harness_.Feed<char>({p.plosive_class}, kUsPlosivesContentType));
      KX_TRY(harness_.Feed<u16>({p.pause_ms}, kUsDursContentType));
      KX_TRY(harness_.FeedMarkers(p.markers));
    }
    return harness_.Feed<u8>({0}, kUsPhonemesContentType);
  }

  ErrorCode Process() {
    ProcessResult result;
    const ErrorCode code = harness_.Process(result);
    // Expected of failed runs too, whose output stays available to Take.
    EXPECT_EQ(result, RESULTS_FULL);
    return code;
  }

  // One request.
  ErrorCode TrySpeak(const SelectedBlock& block) {
    KX_TRY(Start());
    KX_TRY(Feed(block));
    return Process();
  }
  Spoken Speak(const SelectedBlock& block) {
    EXPECT_OK(TrySpeak(block));
    return Take();
  }
  // The blocks share one Start, and their states mark a sentence that is open between them. A
  // phoneme cut by the border is given in both blocks.
  Spoken SpeakInTwoBlocks(const SelectedBlock& first, const SelectedBlock& second) {
    EXPECT_OK(Start());
    EXPECT_OK(Feed(first, BlockState::kStartsSentence));
    EXPECT_OK(Process());
    EXPECT_OK(Feed(second, BlockState::kEndsSentence));
    EXPECT_OK(Process());
    return Take();
  }
  Spoken Take() { return {harness_.TakeSamples(rate_), harness_.TakeMarkers()}; }

  StageHarness harness_;
  // Names the audio that Take asks for, so a test that changes the frequency must change this as
  // well.
  u32 rate_ = 22050;
};

}  // namespace kx::test
