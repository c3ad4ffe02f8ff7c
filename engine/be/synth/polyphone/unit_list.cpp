#include "be/synth/polyphone/unit_list.h"

#include "common/dsp/fxd.h"

namespace kx::synth {
namespace {

// Of a longer recorded silence only a few samples from its middle are played.
constexpr u32 kLongSilence = 205;
constexpr u32 kCutSilence = 5;
constexpr i64 kMinPause = 10;

bool IsSilent(const Phoneme& phoneme) { return phoneme.is_silence() || phoneme.pause_ms != 0; }

u32 UnitIdOf(const PhonemeBlock& block, size_t half) {
  return block.phonemes[half / 2].unit_ids[half % 2];
}

// A phrase that is cut in mid-speech leaves the outer half of its phoneme to its neighbour.
bool MayContinueUnit(const PhonemeBlock& block, size_t half) {
  return half > 1 && half + 1 < 2 * block.phonemes.size() && !IsSilent(block.phonemes[half / 2]);
}

// Two phrases of a sentence share the pause between them.
i64 PauseOf(const PhonemeBlock& block, size_t index) {
  const Phoneme& phoneme = block.phonemes[index];
  const size_t count = block.phonemes.size();
  const i64 pause = std::max(tts_kx_convertFromMsecToTp(phoneme.pause_ms), kMinPause);
  const bool is_shared =
      (index == 0 && !block.starts_sentence()) || (index + 1 == count && !block.ends_sentence());
  return is_shared && count > 2 && phoneme.is_silence() ? pause / 2 : pause;
}

// Silences in a row have nothing to match, and are joined as plosives are.
void MarkSilenceRuns(std::span<Phoneme> phonemes) {
  for (size_t p = 1; p < phonemes.size(); ++p) {
    if (!phonemes[p - 1].is_silence() || !phonemes[p].is_silence()) continue;
    phonemes[p - 1].plosive_class = phonemes[p].plosive_class = Phoneme::kPlosive;
  }
}

}  // namespace

i64 tts_kx_convertFromMsecToTp(i32 ms) {
  constexpr i64 kWholeSamples = 22;
  constexpr i32 kFractionQ31 = 0x6666666;  // 0.05
  return ms < 1 ? 0 : ms * kWholeSamples + tts_kx_fxd_S32ShMultRndS32S32(ms, kFractionQ31, 31);
}

ErrorCode UnitList::Build(PhonemeBlock& block, PolyphoneFont& font) {
  units_.Clear();
  subunits_.Clear();
  MarkSilenceRuns(block.phonemes);
  for (size_t half = 0; half < 2 * block.phonemes.size(); ++half) {
    DemiUnit recorded;
    KX_TRY(font.GetDemiUnit(UnitIdOf(block, half), recorded));
    KX_TRY(AddHalf(block, half, recorded));
  }
  if (block.ends_sentence()) KX_LOG(log_, kLogNotice, "Last phrase in sentence reached\n");
  RemoveEmptyUnits();
  return kOk;
}

ErrorCode UnitList::AddHalf(const PhonemeBlock& block, size_t index, const DemiUnit& recorded) {
  const Phoneme& phoneme = block.phonemes[index / 2];
  const bool is_first_half = index % 2 == 0;
  const bool continues = MayContinueUnit(block, index) && !last_half_was_cut_ &&
                         recorded.previous == UnitIdOf(block, index - 1);
  last_half_was_cut_ = IsSilent(phoneme) && recorded.samples > kLongSilence;
  const u32 length = last_half_was_cut_ ? kCutSilence : recorded.samples;
  const u32 middle = last_half_was_cut_ ? (recorded.samples - kCutSilence) / 2 : 0;

  if (!continues) {
    const JoinKind join = JoinOf(phoneme, is_first_half);
    KX_TRY(units_.Add({.coded = recorded.coded,
                       .start = recorded.offset + (last_half_was_cut_ ? middle + length : 0),
                       .silence = join == JoinKind::kSilence ? PauseOf(block, index / 2) : 0,
                       .first_subunit = u32(subunits_.size()),
                       .join = join}));
  }
  PolyUnitRecord& unit = units_.back();
  if (is_first_half) {
    KX_TRY(subunits_.Add({unit.length + middle, phoneme.markers}));
    ++unit.subunit_count;
  }
  unit.length += length;
  unit.tail = TailOf(phoneme, is_first_half);
  return kOk;
}

// The markers of such a unit go with the next phoneme. The unit behind it stays in any case.
void UnitList::RemoveEmptyUnits() {
  for (size_t u = 1; u + 1 < units_.size(); ++u) {
    const PolyUnitRecord& unit = units_[u];
    if (unit.length != 0 || unit.join != JoinKind::kMatch || unit.tail == TailKind::kClosure) {
      continue;
    }
    KX_LOG(log_, kLogNotice, "synth_fx: reducing number of fx units !");
    units_.Remove(u);
  }
}

}  // namespace kx::synth
