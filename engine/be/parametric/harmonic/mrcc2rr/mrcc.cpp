/*
 * Turns one frame's cepstrum into log amplitudes and, for voiced frames, phases at a grid of
 * frequencies. After Init, each frame sets its grid, loads its coefficients, enhances them in
 * place and is then solved. The grid must come before the last two steps, because both tell voiced
 * from unvoiced by its size. Voiced grids are summed term by term for each frequency, while the
 * bin grid goes through a single FFT.
 */
#include "be/parametric/harmonic/mrcc2rr/mrcc.h"

#include "be/parametric/harmonic/numeric/fft.h"
#include "be/parametric/harmonic/numeric/tables.h"

namespace kx::harmonic {
namespace {

constexpr i32 kRampFrames = 5;        // over which a voiced run's edges rise to full gain
constexpr i32 kCyclesPerLog2 = 3615;  // ln 2 / 2 pi, Q15
constexpr int kTwiceQ15 = kQ15 - 1;   // the shift that doubles a Q15 product
constexpr int kMaxFractionBits = 31;

i32 EnergyTermCount(EnergyMode mode) {
  if (mode == EnergyMode::kNone) return 0;
  return mode == EnergyMode::kRrEnvelope ? 2 : 1;
}

// Twice the sum of c(n) e^(i n w). This loop is the stage's cost.
Complex SumSeries(std::span<const i32> cepstrum, u32 frequency) {
  constexpr int kIndexShift = kQ15 - kPhaseBits;
  i64 re = 0;
  i64 im = 0;
  u32 angle = 1 << (kIndexShift - 1);  // rounds the index
  // The angle advances before it is used, so the first coefficient counts as n = 1. The sums stay
  // in 64 bits and are saturated only at the end.
  for (const i64 coefficient : cepstrum) {
    angle += frequency;
    const Complex unit = kExactSinTable[(angle >> kIndexShift) % kPhaseCycle];
    re += (coefficient * unit.re) >> kTwiceQ15;
    im += (coefficient * unit.im) >> kTwiceQ15;
  }
  return {Saturate32(re), Saturate32(im)};
}

}  // namespace

Status Mrcc::Init(const Mrcc2RrProps& props, const MelTable& mel) {
  const i32 energy_terms = EnergyTermCount(props.amppar_energy);
  if (props.amppar_size < std::max(1, energy_terms)) return Status::kNoCepstrumSize;
  if (!IsFftSize(props.fft_size)) return Status::kNoTable;
  // SolveBins puts the coefficients after an empty first slot, so their number must stay below the
  // FFT size.
  if (props.amppar_size - energy_terms >= props.fft_size || props.amppar_bits > kMaxFractionBits) {
    return Status::kUnsupported;
  }
  props_ = props;
  mel_ = mel;
  cepstrum_size_ = props.amppar_size - energy_terms;
  for (i32 k = 0; k < props.bin_count(); ++k) {
    // With an FFT size of 512 the step is 64, and bin 256 lands on 16384, the Nyquist frequency.
    const i32 frequency = k * (kOneQ15 / props.fft_size);
    warped_bins_[k] = props.spcpar_freqwarp ? mel.Get_MelValue(frequency) : frequency;
  }
  return Status::kOk;
}

void Mrcc::PutHarmonics(i32 f0) {
  std::array<i32, kMaxBinCount> frequencies;
  // `f0` must not be 0. At 410 there are 16384 / 410 + 1 = 40 harmonics, DC included. Staying
  // below the bin count is what marks the frame as voiced.
  const i32 count = std::min(kNyquist / f0 + 1, props_.bin_count() - 1);
  for (i32 k = 0; k < count; ++k) frequencies[k] = k * f0;
  PutFrqs(std::span(frequencies).first(count), kNyquist, props_.spcpar_freqwarp);
}

void Mrcc::PutBins(i32 limit) {
  count_ = props_.bin_count();
  // With 257 bins a limit of 8192 gives 256 * 8192 / 16384 + 1 = 129, that is bins 0 to 128.
  solved_count_ = (count_ - 1) * std::clamp(limit, 0, kNyquist) / kNyquist + 1;
  warped_ = warped_bins_;
}

void Mrcc::PutFrqs(std::span<const i32> frequencies, i32 limit, bool warp) {
  if (std::ssize(frequencies) == props_.bin_count()) return PutBins(limit);
  frequencies = frequencies.first(std::min<size_t>(frequencies.size(), props_.bin_count() - 1));
  count_ = static_cast<i32>(frequencies.size());
  // The search relies on ascending order and keeps a frequency equal to the limit. Those dropped
  // still count in `count_`, and Solve leaves them at 0.
  if (limit < kNyquist) {
    frequencies = {frequencies.begin(),
                   std::upper_bound(frequencies.begin(), frequencies.end(), limit)};
  }
  solved_count_ = static_cast<i32>(frequencies.size());
  if (warp) {
    mel_.Get_MelValues(frequencies, warped_);
  } else {
    std::copy(frequencies.begin(), frequencies.end(), warped_.begin());
  }
}

Status Mrcc::PutCoefficients(std::span<const i32> values) {
  if (values.empty()) return Status::kNoCoefficients;
  if (std::ssize(values) != props_.amppar_size) return Status::kWrongCoefficientCount;
  log_energy_ = static_cast<i32>(ShiftRound(values[0], std::max(0, props_.amppar_bits - kQ12)));
  std::copy(values.end() - cepstrum_size_, values.end(), cepstrum_.begin());
  // The shift made by the scaling goes into the fraction bits, so that the solvers can come back
  // to Q12.
  fraction_bits_ = props_.amppar_bits + ScaleTo16BitSignedRange(cepstrum());
  return Status::kOk;
}

void Mrcc::Enhance(i32 frame_gain, i32 voiced_edge_distance) {
  // The voiced factor is the switch for both lifters.
  if (props_.amppar_enhance_alpha != kOneQ15) {
    const i32 alpha = voiced() ? props_.amppar_enhance_alpha : props_.amppar_enhance_alpha_unvoiced;
    i32 weight = kOneQ15;
    for (i32& coefficient : cepstrum()) {
      // The weight is updated first, so with an alpha of 16384 the coefficients get 16384, 8192,
      // 4096 and so on.
      weight = MulQ15(weight, alpha);
      coefficient = MulQ15(coefficient, weight);
    }
  }
  if (props_.amppar_enhance_powspc != kOneQ15) {
    for (i32& coefficient : cepstrum()) {
      coefficient = MulQ15(coefficient, props_.amppar_enhance_powspc);
    }
  }
  gain_ = props_.amppar_attenuate_uv == kOneQ15 ? frame_gain : VoicingGain(voiced_edge_distance);
}

i32 Mrcc::VoicingGain(i32 voiced_edge_distance) const {
  const i32 unvoiced = props_.amppar_attenuate_uv;
  if (!voiced()) return unvoiced;
  if (voiced_edge_distance < 1 || voiced_edge_distance > kRampFrames) return kOneQ15;
  // With an unvoiced gain of 16384, distance 3 gives 16384 + 16384 * 3 / 6 = 24576.
  return Saturate32(unvoiced + i64{kOneQ15 - unvoiced} * voiced_edge_distance / (kRampFrames + 1));
}

Status Mrcc::Solve(bool with_phases, RrInput& out) {
  if (props_.amppar_energy != EnergyMode::kRr && props_.amppar_energy != EnergyMode::kRrEnvelope) {
    return Status::kUnsupported;
  }
  out.harmonic_count = count_;
  out.solved = true;
  // Half the log2 of the energy is the log2 of its root: 40960, which is 10 in Q12, becomes 20480,
  // for an amplitude of 2^5 before the gain.
  out.energy = MulQ15(ipow2(log_energy_ / 2), gain_);
  std::fill_n(out.amplitudes.begin(), count_, 0);
  std::fill_n(out.phases.begin(), count_, 0);
  if (voiced()) {
    SolveHarmonics(with_phases, out);
  } else {
    SolveBins(out);
  }
  return Status::kOk;
}

void Mrcc::SolveHarmonics(bool with_phases, RrInput& out) {
  for (i32 i = 0; i < solved_count_; ++i) {
    const Complex sum = SumSeries(cepstrum(), warped_[i]);
    out.amplitudes[i] = Saturate32(ShiftRounded(sum.re, kQ12 - fraction_bits_));
    if (!with_phases) continue;
    const i32 cycles = -MulQ15(sum.im, kCyclesPerLog2);
    // Whole cycles do not matter in a phase, so an overflow may wrap; saturating would give a
    // wrong angle.
    out.phases[i] = Wrap32(ShiftRounded(cycles, kPhaseBits - fraction_bits_));
  }
}

// With this many frequencies one FFT is cheaper: each takes the bin nearest to its warped place.
void Mrcc::SolveBins(RrInput& out) {
  std::array<i32, kMaxFftSize> buffer{};
  // Slot 0 stays 0 because the series starts at n = 1.
  std::copy_n(cepstrum_.begin(), cepstrum_size_, buffer.begin() + 1);
  CallCfsv fft({buffer.begin(), buffer.begin() + props_.fft_size}, fraction_bits_);
  fft.rfft();

  const int bin_shift = kQ15 - PositiveShortLog2(static_cast<i16>(props_.fft_size));
  const int shift = kQ12 - fft.scale();
  for (i32 i = 0; i < solved_count_; ++i) {
    // With an FFT size of 512 the shift is 6, so a warped frequency of 1000 reads bin 16.
    const i64 real_part = buffer[ShiftRound(warped_[i], bin_shift)];
    // The extra bit of shift supplies the factor 2 that SumSeries applies to its own sums.
    out.amplitudes[i] = Saturate32(ShiftRounded(real_part, shift + 1));
  }
}

}  // namespace kx::harmonic
