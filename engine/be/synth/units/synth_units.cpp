#include "be/synth/units/synth_units.h"

#include "common/dsp/fxd.h"
#include "common/dsp/unit_time.h"

namespace kx::synth {
namespace {

constexpr i64 kTenthsPerMs = 10;

// How much of a recorded silence is played, in tenths of a millisecond.
constexpr u32 kSentenceOpeningSilence = 22;
constexpr u32 kBlockOpeningSilence = 1;
constexpr u32 kClosingSilence = 4;
constexpr u32 kInnerSilence = 3;

bool AdjacentUnits(const Phoneme& phoneme, const UnitDataRecord& first,
                   const UnitDataRecord& second) {
  return !phoneme.is_silence() && phoneme.pause_ms == 0 && !first.join_break &&
         FollowsInRecording(first, second);
}

// Counts a recorded silence towards a pause, and cuts it when it is the longer one. Gives the
// milliseconds that are still to be inserted.
u16 TrimSilence(u16 pause_ms, i64& recorded) {
  constexpr i64 kNegligibleSilence = 50;
  if (pause_ms == 0 || recorded <= kNegligibleSilence) return pause_ms;
  const i64 pause = pause_ms * kTenthsPerMs;
  if (pause > recorded) return u16((pause - recorded) / kTenthsPerMs);
  recorded = pause;
  return 1;
}

}  // namespace

ErrorCode SynthUnits::Build(PhonemeBlock& block, const VoiceParts& voice, u32 sample_rate) {
  if (!block.starts_sentence()) block.phonemes.front().pause_ms = carried_pause_ms_;
  KX_TRY(Group(block, voice));
  SplitFinalPause(block);
  JoinOuterSilences(block);
  ShortenInnerSilences();
  PrepareBlockBorders(block);
  ConvertToSamples(sample_rate);
  RemoveEmptyUnits();
  return kOk;
}

ErrorCode SynthUnits::Group(const PhonemeBlock& block, const VoiceParts& voice) {
  units_.Clear();
  subunits_.Clear();
  const size_t count = HalfPhone::CountIn(block);
  UnitDataRecord previous;
  for (size_t h = 0; h < count; ++h) {
    const HalfPhone half(block, h);
    const UnitRef recorded = voice.splitGID(half.unit_id());
    UnitDataRecord data;
    KX_TRY(recorded.GetUnitData(data));
    const bool continues = h > 0 && units_.back().part == recorded.part &&
                           AdjacentUnits(HalfPhone(block, h - 1).phoneme(), previous, data);
    if (!continues) KX_TRY(FillUnit(half, recorded.part, data.start));
    if (half.phoneme().is_silence() && h == 0) {
      data.duration = block.starts_sentence() ? std::min(data.duration, kSentenceOpeningSilence)
                                              : kBlockOpeningSilence;
    } else if (half.phoneme().is_silence() && h + 1 == count && !continues) {
      data.duration = kClosingSilence;
    }

    SynthUnit& unit = units_.back();
    unit.length += data.duration;
    unit.tail = TailOf(half.phoneme(), half.is_first_half());
    ++unit.subunit_count;
    KX_TRY(subunits_.Add({.duration = data.duration, .markers = half.markers()}));
    previous = data;
  }
  return kOk;
}

ErrorCode SynthUnits::FillUnit(const HalfPhone& half, const VoicePart* part, u32 start) {
  return units_.Add({.part = part,
                     .start = start,
                     .pause = half.is_first_half() ? 0 : half.phoneme().pause_ms,
                     .first_subunit = u32(subunits_.size()),
                     .join = JoinOf(half.phoneme(), half.is_first_half())});
}

// The pause of the last phoneme follows the sentence, or opens its next block.
void SynthUnits::SplitFinalPause(const PhonemeBlock& block) {
  const u16 pause_ms = block.phonemes.back().pause_ms;
  trailing_pause_ = block.ends_sentence() ? pause_ms : 0;
  carried_pause_ms_ = 0;
  if (block.ends_sentence()) return;
  i64& silence = subunits_.back().duration;
  const i64 recorded = silence;
  carried_pause_ms_ = TrimSilence(pause_ms, silence);
  units_.back().length -= recorded - silence;
}

void SynthUnits::JoinOuterSilences(const PhonemeBlock& block) {
  const size_t count = units_.size();
  if (block.phonemes.front().is_silence()) {
    units_[0].join = JoinKind::kPlosive;
    units_[0].tail = TailKind::kClosure;
    if (count > 1) units_[1].join = JoinKind::kPlosive;
  }
  if (block.phonemes.back().is_silence()) {
    // A block that goes on from speech of the one before, with one unit, joins as that speech
    // ended: its tail was kept for an ordinary join.
    const bool continues_speech = count == 1 && !block.starts_sentence();
    if (!continues_speech) units_.back().join = JoinKind::kPlosive;
    units_.back().tail = TailKind::kClosure;
    if (count > 1) units_[count - 2].tail = TailKind::kClosure;
  }
}

// The halves of a pause that stand alone shrink to next to nothing, and the speech around them
// fades as it does at a plosive.
void SynthUnits::ShortenInnerSilences() {
  for (size_t u = 1; u + 1 < units_.size(); ++u) {
    SynthUnit& unit = units_[u];
    if (unit.subunit_count != 1) continue;
    if (unit.join == JoinKind::kSilence) {
      unit.join = JoinKind::kPlosiveAfterSilence;
      unit.tail = TailKind::kClosure;
      units_[u + 1].join = JoinKind::kPlosive;
    } else if (unit.tail == TailKind::kPause) {
      units_[u - 1].tail = TailKind::kClosure;
      unit.join = JoinKind::kPlosive;
      unit.tail = TailKind::kCut;
    } else {
      continue;
    }
    unit.length = subunits_[unit.first_subunit].duration = kInnerSilence;
  }
}

// Where a sentence is cut into blocks at a silence. Too little is left of the recorded silence
// that opens a block to count towards its pause.
void SynthUnits::PrepareBlockBorders(const PhonemeBlock& block) {
  if (!block.starts_sentence() && block.phonemes.front().is_silence()) {
    units_.front().join = JoinKind::kPlosiveAfterSilence;
  }
  if (!block.ends_sentence() && block.phonemes.back().is_silence()) {
    units_.back().tail = TailKind::kCut;
  }
}

void SynthUnits::ConvertToSamples(u32 sample_rate) {
  const auto samples = [&](i64 time) -> i64 {
    return tts_kx_Convert2Samples(sample_rate, Saturate32(time));
  };
  for (SynthUnit& unit : units_) {
    i64 sum = 0;
    for (SynthSubunit& subunit : SubunitsOf(unit)) {
      subunit.duration = samples(subunit.duration);
      sum += subunit.duration;
    }
    unit.start = samples(unit.start);
    unit.length = std::max(samples(unit.length), sum);
    unit.pause = tts_kx_Convert2SamplesX(sample_rate, i32(unit.pause));
  }
  trailing_pause_ = tts_kx_Convert2SamplesX(sample_rate, i32(trailing_pause_));
}

void SynthUnits::RemoveEmptyUnits() {
  size_t kept = 1;
  for (size_t u = 1; u < units_.size(); ++u) {
    const SynthUnit unit = units_[u];
    if (unit.length != 0 || unit.pause != 0 || u + 1 == units_.size()) {
      units_[kept++] = unit;
      continue;
    }
    units_[kept - 1].subunit_count += unit.subunit_count;
    units_[kept - 1].tail = TailKind::kClosure;
    units_[u + 1].join = JoinKind::kPlosive;
  }
  units_.Truncate(kept);
}

}  // namespace kx::synth
