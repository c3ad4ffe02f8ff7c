#include "be/synth/decoders/celp.h"

#include "be/synth/decoders/celp_gains.h"
#include "common/dsp/lpc_filters.h"
#include "common/dsp/lsp.h"

namespace kx::celp {
namespace {

constexpr u32 kAbsoluteLagBits = 9;
constexpr i32 kMinAbsoluteLag = 54;
constexpr u32 kPitchGainBits = 8;
constexpr u32 kCodeGainBits = 6;

// Pulses lie on five interleaved tracks, each on the track after the one before, so that no two of
// a set meet. A field gives the steps along the track.
constexpr u32 kTracks = 5;
constexpr u32 kStepBits = 4;
constexpr i16 kPulseHeight = 8192;
constexpr int kEnergyShift = 5;
// Both energies have a floor of about 0.01, in the two scales.
constexpr i32 kPulseEnergyFloor = 20480;
constexpr i32 kVectorEnergyFloor = 20971;

using CodeVector = std::array<i16, kSubframeSamples>;

// A set that leaves a track free has one more bit, for the track of its first pulse.
u32 FirstTrackBits(u32 pulses) { return pulses < kTracks ? 1 : 0; }
u32 PulseSetBits(u32 pulses) { return pulses + FirstTrackBits(pulses) + pulses * kStepBits; }

CodeVector ReadPulses(ooc::EBitMap& fields, u32 pulses) {
  CodeVector code{};
  const u32 signs = fields.GetNBits(pulses);
  u32 position = fields.GetNBits(FirstTrackBits(pulses));
  for (u32 k = 0; k < pulses; ++k, ++position) {
    position = (position + kTracks * fields.GetNBits(kStepBits)) % kSubframeSamples;
    code[position] = (signs >> k & 1) != 0 ? kPulseHeight : -kPulseHeight;
  }
  return code;
}

i16 TimesPitchGain(i16 sample, i16 gain) { return Saturate16((sample * gain + (1 << 13)) >> 14); }

// Repeats the pulses at the pitch period, when that is shorter than the sub-frame.
void Sharpen(CodeVector& code, u32 lag, i16 pitch_gain) {
  for (u32 i = lag; i < kSubframeSamples; ++i) {
    code[i] = Wrap16(code[i] + TimesPitchGain(code[i - lag], pitch_gain));
  }
}

i32 PulseEnergy(u32 pulses) {
  return kPulseEnergyFloor +
         static_cast<i32>(pulses) * (kPulseHeight * kPulseHeight >> kEnergyShift);
}

i32 VectorEnergy(const CodeVector& code) {
  i32 energy = kVectorEnergyFloor;
  for (const i16 value : code) energy = WrapAdd(energy, value * value >> kEnergyShift);
  return energy;
}

// Two thirds, a half, two fifths and then a third of the first set's gain.
i16 DerivedGain(i16 first_gain, u32 set) {
  constexpr std::array<i32, 4> kFractions{43690, 32768, 26214, 21846};
  const i32 fraction = kFractions[std::min<size_t>(set, kFractions.size()) - 1];
  return Wrap16(ShiftRound(first_gain * fraction, 16));
}

void AddScaled(const CodeVector& code, i16 gain, Subframe excitation) {
  for (u32 i = 0; i < kSubframeSamples; ++i) {
    excitation[i] = Wrap16(excitation[i] + ((gain * code[i] + (1 << 14)) >> 15));
  }
}

// How far an entry of the correction table was shifted to fit, and the same in 1/128 dB.
struct CorrectionScale {
  int shift;
  i32 decibels;
};

CorrectionScale ScaleOfCorrection(u32 index) {
  if (index <= 58) return {0, 0};
  if (index <= 60) return {1, 770};
  if (index <= 62) return {2, 1541};
  return {4, 3082};
}

}  // namespace

Lsp EquallySpacedLsp() {
  Lsp lsp{};
  tts_kx_fxd_LinSpace(lsp, 0, kLspPi);
  return lsp;
}

void ExpandBandwidth(Lpc& lpc) {
  constexpr i16 kGamma = 32505;  // 0.992 in Q15
  tts_kx_fxd_HighPrecisionExpandLpcBandwidth(lpc, lpc, kGamma, 0);
}

u32 SubframeLayout::PulsesInSet(u32 set) const {
  if (set == 0) return first_set_pulses;
  return set <= 2 ? kTracks - 1 : kTracks;
}

u32 SubframeLayout::LagBits(u32 subframe) const {
  return subframe % 2 == 0 ? kAbsoluteLagBits : relative_lag_bits;
}

u32 SubframeLayout::Bits(u32 subframe) const {
  u32 bits = LagBits(subframe) + kPitchGainBits + kCodeGainBits * (gain_per_set ? pulse_sets : 1);
  for (u32 set = 0; set < pulse_sets; ++set) bits += PulseSetBits(PulsesInSet(set));
  return bits;
}

u32 OnsetBits() { return PulseSetBits(kTracks) + kCodeGainBits; }

i16 GainPredictor::DecodeCodeGain(u32 index, i32 energy) {
  constexpr std::array<i32, 4> kWeights{22282, 19005, 11141, 6225};  // Q15, newest error first
  constexpr i32 kMeanLevel = 9216;                                   // 36 dB in Q8
  constexpr i32 kEnergyUnit = 20480;

  const i16 code_level = tts_kx_fxd_S16Lookup10Log10S16S16(Wrap16(energy / kEnergyUnit >> 1));
  i64 expected_error = 0;
  for (size_t k = 0; k < errors_.size(); ++k) expected_error += errors_[k] * kWeights[k];
  // In Q15 dB. The lookup gives twice the decibels of an energy, so its Q7 counts as Q8.
  const i64 level = (Wrap16(kMeanLevel - code_level) << 7) + ShiftRound(expected_error, 9);
  const u32 predicted = 2 * tts_kx_fxd_U16LookupPow10U16U16(static_cast<u16>(level / 40 >> 1));

  const i16 correction = tts_kx_smc155mrf22_fxd_qgc[index];
  const CorrectionScale scale = ScaleOfCorrection(index);
  std::shift_right(errors_.begin(), errors_.end(), 1);
  errors_[0] = Wrap16(4 * (scale.decibels + tts_kx_fxd_S16Lookup10Log10S16S16(correction)));
  return Wrap16(ShiftRound(predicted * static_cast<u32>(correction) * 2, 14 - scale.shift));
}

void Synthesis::DecodeExcitation(ooc::EBitMap& fields, u32 subframe, const SubframeLayout& layout) {
  const u32 lag = DecodeLag(fields, subframe, layout);
  const i16 pitch_gain = tts_kx_smc155mrf22_fxd_qgp[fields.GetNBits(kPitchGainBits)];
  RepeatPitchPeriod(subframe, lag, pitch_gain);

  i16 first_gain = 0;
  for (u32 set = 0; set < layout.pulse_sets; ++set) {
    const u32 pulses = layout.PulsesInSet(set);
    CodeVector code = ReadPulses(fields, pulses);
    Sharpen(code, lag, previous_pitch_gain_);
    i16 gain = 0;
    if (set == 0) {
      const i32 energy = lag < kSubframeSamples ? VectorEnergy(code) : PulseEnergy(pulses);
      gain = first_gain =
          gain_predictors_[0].DecodeCodeGain(fields.GetNBits(kCodeGainBits), energy);
    } else if (layout.gain_per_set) {
      gain =
          gain_predictors_[set].DecodeCodeGain(fields.GetNBits(kCodeGainBits), PulseEnergy(pulses));
    } else {
      gain = DerivedGain(first_gain, set);
    }
    AddScaled(code, gain, Excitation(subframe));
  }
  previous_pitch_gain_ = pitch_gain;
}

void Synthesis::DecodeOnset(ooc::EBitMap& fields, u32 subframe) {
  CodeVector code = ReadPulses(fields, kTracks);
  Sharpen(code, /*lag=*/0, previous_pitch_gain_);
  const u32 gain_index = fields.GetNBits(kCodeGainBits);
  AddScaled(code, gain_predictors_[0].DecodeCodeGain(gain_index, VectorEnergy(code)),
            Excitation(subframe));
  previous_pitch_gain_ = 0;
}

// A damaged lag is cut to the excitation that there is.
u32 Synthesis::DecodeLag(ooc::EBitMap& fields, u32 subframe, const SubframeLayout& layout) {
  const auto field = static_cast<i32>(fields.GetNBits(layout.LagBits(subframe)));
  const i32 unchanged = (1 << (layout.relative_lag_bits - 1)) - 1;
  previous_lag_ = subframe % 2 == 0 ? kMinAbsoluteLag + field : previous_lag_ + field - unchanged;
  return std::min<u32>(std::max(previous_lag_, 1), kHistorySamples + subframe * kSubframeSamples);
}

void Synthesis::RepeatPitchPeriod(u32 subframe, u32 lag, i16 gain) {
  // Sample by sample: a lag shorter than the sub-frame repeats what was just written.
  const u32 start = kHistorySamples + subframe * kSubframeSamples;
  for (u32 i = start; i < start + kSubframeSamples; ++i) excitation_[i] = excitation_[i - lag];
  for (i16& sample : Excitation(subframe)) sample = TimesPitchGain(sample, gain);
}

Subframe Synthesis::Excitation(u32 subframe) {
  return SubframeOf(std::span(excitation_).last<kFrameSamples>(), subframe);
}

void Synthesis::Filter(u32 subframe, const Lpc& lpc, Subframe out) {
  constexpr int kStateBits = 14;
  tts_kx_fxd_HighPrecisionFastSynthesisFilter(Excitation(subframe), out, lpc,
                                              kHighPrecisionLpcShift, filter_memory_, kStateBits);
}

void Synthesis::EndFrame() {
  std::fill(std::shift_left(excitation_.begin(), excitation_.end(), kFrameSamples),
            excitation_.end(), 0);
}

}  // namespace kx::celp
