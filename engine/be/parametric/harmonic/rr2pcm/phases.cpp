/*
 * Works out a time shift for each voiced frame and writes it into the harmonics as a linear phase
 * on top of the phase they already have. NextShift predicts the shift from the last pitch, or
 * corrects it by correlating the harmonics of both frames. F0, shift, polarity and harmonics carry
 * over from call to call, so frames must come in the order in which they sound. Correlation reads
 * the lines before the shift is added to them.
 */
#include "be/parametric/harmonic/rr2pcm/phases.h"

#include "be/parametric/harmonic/numeric/fft.h"

namespace kx::harmonic {
namespace {

constexpr int kShiftBits = 16;
constexpr i32 kPeriod = 1 << kShiftBits;

constexpr RationalFactor aiRationalFactors[] = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 1}, {2, 3},
                                                {3, 1}, {3, 2}, {3, 4}, {4, 1}, {4, 3}};

// How far the fundamental turns from the last frame's centre to this one's, by the trapezoid rule.
// The sum of two Q15 frequencies is their mean in Q16.
u16 ComparePitches(i32 previous_f0, i32 f0, RationalFactor factor, i32 max_f0_cycles) {
  // With both pitches at 8192, a factor of 1/1 and max_f0_cycles of 4096 (4 turns in Q10), the sum
  // is 16384, a quarter in Q16. The result is 65536, one whole turn, which the cast wraps to 0.
  const i64 sum = f0 * factor.q + previous_f0 * factor.p;
  return static_cast<u16>(DivideRounded(sum * max_f0_cycles, factor.q * kOneQ10));
}

i32 AlignmentCutoffBin(const Rr2PcmProps& props, const Geometry& geometry) {
  const i64 bin =
      DivideRounded(i64{props.syn_align_cutoff_freq} * props.fft_size, props.sample_rate);
  // The cutoff is found on the nominal FFT and then scaled, so it stays at the same frequency on a
  // smaller one. 3000 Hz at 16000 Hz is bin 96 of 512 points and bin 48 of 256.
  const auto nominal = static_cast<i32>(std::min<i64>(props.fft_size / 2, bin));
  return nominal * geometry.fft_size / props.fft_size;
}

// The correlation spans one period of harmonic q. Lags in its second half are negative.
u16 LagToShift(i32 lag, i32 lag_count, i32 q) {
  // For q = 2 and 64 lags, lag 16 gives 16384 / 2 = 8192, an eighth of the pitch period. Lag 48
  // means -16: 49152 + 65536, halved, is 57344, which is -8192 modulo a period.
  const i32 shift = lag * (kPeriod / lag_count);
  return static_cast<u16>((lag <= lag_count / 2 ? shift : shift + (q - 1) * kPeriod) / q);
}

// A delay turns harmonic n by n times the angle of the fundamental, hence the running sum: a shift
// of a quarter period turns harmonic 3 by three quarters. A flip adds the same half turn to all
// harmonics.
void AddLinearPhase(u16 shift, bool flipped, std::span<Line> lines) {
  const auto step = static_cast<u32>(ShiftRound(shift, kShiftBits - kPhaseBits));
  u32 phase = flipped ? kPhaseCycle / 2 : 0;
  for (Line& line : lines) {
    if (!line.harmonic) continue;
    phase += step;
    line.phase += phase;
  }
}

void AddRandomPhase(Random& random, std::span<Line> lines) {
  for (Line& line : lines) {
    if (!line.harmonic) line.phase = random.Next();
  }
}

}  // namespace

// Picks the pair for which p * previous_f0 comes closest to q * f0, relative to the former. From
// 100 to 200 the pair 2/1 fits exactly. Ties go to the earlier table entry, and previous_f0 must
// not be 0.
RationalFactor FindBestRationalFactor(i32 previous_f0, i32 f0) {
  RationalFactor best;
  i64 least_error = std::numeric_limits<i64>::max();
  for (const RationalFactor factor : aiRationalFactors) {
    const i64 target = factor.p * previous_f0;
    const i64 error = DivideRounded(std::abs(target - factor.q * f0) * (kOneQ12 / 2), target);
    if (error >= least_error) continue;
    least_error = error;
    best = factor;
  }
  return best;
}

void PhaseTracker::Harmonics::Collect(const LineSet& set, i32 cutoff_bin) {
  count = 0;
  i32 largest = 0;
  for (const Line& line : set.lines()) {
    if (!line.harmonic) continue;
    if (line.bin() > cutoff_bin) break;
    const Complex value = line.value();
    largest = std::max({largest, std::abs(value.re), std::abs(value.im)});
    bins[count] = static_cast<u16>(line.bin());
    // Harmonics arrive in order from the first, so values[h - 1] is harmonic h. Correlate indexes
    // by that.
    values[count++] = value;
  }
  const int shift = std::max(0, -ShiftTo16BitRange(largest));
  for (Complex& value : std::span(values).first(count)) {
    value = {value.re >> shift, value.im >> shift};
  }
}

void PhaseTracker::Harmonics::Negate() {
  for (Complex& value : std::span(values).first(count)) value = {-value.re, -value.im};
}

void PhaseTracker::Reset() {
  shift_ = 0;
  // The next aligned frame swaps buffers first, so this one becomes its predecessor. With no
  // harmonics in it the correlation is zero throughout and gives lag 0.
  harmonics_[current_].count = 0;
}

void PhaseTracker::ProcessPhases(const Rr2PcmProps& props, const Geometry& geometry,
                                 const Geometry& previous, i32 f0, LineSet& set, Random& random) {
  // An unvoiced frame breaks the chain: the next voiced one sees a previous F0 of 0 and starts
  // from shift 0. NextShift needs the old F0, so the update has to follow it.
  shift_ = f0 == 0 ? 0 : NextShift(props, geometry, previous, f0, set);
  previous_f0_ = f0;
  if (f0 != 0) AddLinearPhase(shift_, flipped_, set.lines());
  AddRandomPhase(random, set.lines());
}

u16 PhaseTracker::NextShift(const Rr2PcmProps& props, const Geometry& geometry,
                            const Geometry& previous, i32 f0, const LineSet& set) {
  RationalFactor factor;
  u16 advance = 0;
  if (previous_f0_ != 0) {
    factor = FindBestRationalFactor(previous_f0_, f0);
    if (props.use_pitch_ratio) {
      advance = ComparePitches(previous_f0_, f0, factor, previous.max_f0_cycles);
    }
  }
  if (props.use_phase_alignment) {
    if (const std::optional<u16> offset = FindPhaseAlignment(props, geometry, factor, set)) {
      return static_cast<u16>(shift_ + advance + *offset);
    }
  }
  // Shifts are fractions of a period, so they change with its length. For p/q = 2/1, a quarter of
  // the old period is half of the new one.
  return static_cast<u16>(advance + shift_ * factor.p / factor.q);
}

// The shift that makes this frame's waveform most like the last one's; also sets the polarity.
std::optional<u16> PhaseTracker::FindPhaseAlignment(const Rr2PcmProps& props,
                                                    const Geometry& geometry, RationalFactor factor,
                                                    const LineSet& set) {
  current_ ^= 1;
  // Collected even after an unvoiced frame, because the next frame will be compared with this one.
  harmonics_[current_].Collect(set, AlignmentCutoffBin(props, geometry));
  if (previous_f0_ == 0) {
    flipped_ = false;
    return std::nullopt;
  }
  std::array<i32, kMaxFftSize> buffer;
  const std::span<const i32> correlation = Correlate(props, factor, buffer);
  const i32 lag = ChooseLagAndPolarity(correlation, props.alignment_threshold);
  // The stored harmonics must have the polarity that is heard, or the next frame would be matched
  // to the inverse waveform.
  if (flipped_) harmonics_[current_].Negate();
  return LagToShift(lag, static_cast<i32>(correlation.size()), factor.q);
}

// The circular cross-correlation of the harmonics that the two frames share.
std::span<i32> PhaseTracker::Correlate(const Rr2PcmProps& props, RationalFactor factor,
                                       std::span<i32, kMaxFftSize> buffer) const {
  const Harmonics& now = harmonics_[current_];
  const Harmonics& before = harmonics_[current_ ^ 1];
  const i32 half = props.fft_size / 2;
  const i32 shared = std::min({now.count / factor.q, before.count / factor.p, half - 1});
  // Each bin from 0 to `shared` takes two values, so 20 shared harmonics need 42, rounded up to a
  // power of two. The limit of half - 1 keeps this within fft_size.
  const std::span<i32> spectrum =
      buffer.first(std::bit_ceil<u32>(std::max(kMinFftSize, 2 * (shared + 1))));
  std::fill(spectrum.begin(), spectrum.end(), 0);

  for (i32 m = 1; m <= shared; ++m) {
    const Complex a = before.values[m * factor.p - 1];
    const Complex b = now.values[m * factor.q - 1];
    // What counts is the waveform that is heard, after de-emphasis.
    const size_t place = now.bins[m * factor.q - 1] * (alDeemphFilterFreqResponse.size() / half);
    const i64 weight = props.syn_apply_deemp ? alDeemphFilterFreqResponse[place] : 1;
    // The product is conj(a) * b, which leaves the phase difference of two harmonics at the same
    // frequency.
    spectrum[2 * m] = Saturate32(weight * ((i64{a.re} * b.re + i64{a.im} * b.im) >> kQ15));
    spectrum[2 * m + 1] = Saturate32(weight * ((i64{a.re} * b.im - i64{a.im} * b.re) >> kQ15));
  }
  CallCfsv fft(spectrum);
  fft.changeInputSampleOrder();
  fft.rifft();
  return spectrum;
}

// The polarity changes only when the other one correlates better by more than the threshold.
i32 PhaseTracker::ChooseLagAndPolarity(std::span<const i32> correlation, i32 threshold) {
  const auto highest = std::max_element(correlation.begin(), correlation.end());
  const auto lowest = std::min_element(correlation.begin(), correlation.end());
  const i64 upright = *highest;
  const i64 inverted = -i64{*lowest};
  const i64 peak = std::max(upright, inverted);
  if (threshold == 0) {
    // With a threshold of 102, upright at 900 and inverted at 1000 flip an upright waveform, since
    // 102400 > 102000. At 990 it stays, as 92160 is below 100980.
    flipped_ = inverted >= upright;
  } else if ((peak - (flipped_ ? inverted : upright)) * kOneQ10 > threshold * peak) {
    flipped_ = !flipped_;
  }
  return static_cast<i32>((flipped_ ? lowest : highest) - correlation.begin());
}

}  // namespace kx::harmonic
