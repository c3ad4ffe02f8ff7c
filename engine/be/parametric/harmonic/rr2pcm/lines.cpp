/*
 * Places a frame's spectral lines, and copies finished lines to a layout of the same frame for
 * another FFT size. PrepareHarmonicInfo empties the set, then lays out harmonics with noise lines
 * in their gaps for a voiced frame, or one noise line per bin for an unvoiced one. CarryOver
 * copies only sound, not positions, so the receiving set must have been laid out first.
 */
#include "be/parametric/harmonic/rr2pcm/lines.h"

#include <optional>

namespace kx::harmonic {
namespace {

// Two neighbours that each move 501/1024 of F0 towards the other still keep 22/1024 of F0 between
// them.
constexpr i32 kMaxJitter = 501;  // Q10 of F0, so that neighbours never cross
// Unvoiced lines start from this level, and SetHarmonicInfo replaces it with the envelope only
// under use_log2.
constexpr i32 kFlatAmplitude = 32767;

void TakeSound(Line& line, const Line& source) {
  line.amplitude = source.amplitude;
  line.phase = source.phase;
}

}  // namespace

// The curves read top, jitter_start and start, so those three must stay declared first in the
// struct. Without the MVF flags the noise starts at top, and the curves go straight to their hi
// values.
NoiseBand::NoiseBand(const Rr2PcmProps& props, i32 mvf)
    : top(i64{props.syn_noise_freq_th} * kOneHz),
      jitter_start(props.syn_freqnoise_mvf_use ? i64{mvf} * kOneHz : top),
      start(props.syn_auxnoise_mvf_use ? i64{mvf} * kOneHz : top),
      jitter_depth(props.syn_freqnoise, jitter_start, top, 0),
      spacing(props.syn_auxnoise_res, start, top, 0),
      harmonic_gain(props.syn_auxnoise_mixharm, start, top, 1),
      total_gain(props.syn_auxnoise_attenuate, start, top, 1) {}

class LineSet::VoicedLayout {
 public:
  VoicedLayout(LineSet& set, const Rr2PcmProps& props, const Geometry& geometry, const Frame& frame)
      : set_(set), props_(props), geometry_(geometry), f0_(frame.f0), band_(props, frame.mvf) {}

  void Run(Random& random) {
    const i32 half = geometry_.fft_size / 2;
    const i32 end = (half - 1) * kOneBin - kOneBin / 2;  // rounds to the last bin before Nyquist
    const i32 fundamental = HarmonicPosition(1);
    i32 position = fundamental;
    for (i32 number = 1; number <= half && position < end && !set_.full(); ++number) {
      set_.Add(position, true, 0);
      i32 next = HarmonicPosition(number + 1);
      // Jitter is added to the exact harmonic position, so it does not build up from one harmonic
      // to the next. It comes before the noise lines, which then fill the gap as it really is.
      next += (Jitter(next, random) * fundamental) >> kQ10;
      AddNoiseLines(geometry_.ToFrequency(position), geometry_.ToFrequency(next));
      position = next;
    }
  }

 private:
  // Each is rounded on its own, so that no error adds up.
  i32 HarmonicPosition(u32 number) const {
    // The position is number * F0 * FFT size * 16 / sample rate. The FFT size enters as a right
    // shift from kMaxFftSize, and the constants are gathered in kUnit. Harmonic 3 of 200 Hz, at
    // 16000 Hz with 512 points, comes to 307.2 and is rounded to 307, which lies in bin 19.
    constexpr int kLog2MaxFftSize = PositiveShortLog2(kMaxFftSize);
    constexpr u32 kUnit = kOneQ15 / (kMaxFftSize * kOneBin);
    const u32 scaled = (number * f0_ * kMaxF0Hz) >> (kLog2MaxFftSize - geometry_.log2_fft_size);
    const u32 divisor = kUnit * props_.sample_rate;
    return static_cast<i32>((scaled + divisor / 2) / divisor);
  }

  // Q10 of F0.
  i32 Jitter(i32 position, Random& random) const {
    const i32 frequency = geometry_.ToFrequency(position);
    if (!props_.syn_freqnoise_use || frequency < band_.jitter_start) return 0;
    const i64 depth = band_.jitter_depth.At(frequency);
    if (depth == 0) return 0;
    const i64 jitter = (depth * random.RandNorm()) >> (kQ15 - 1);
    return static_cast<i32>(std::clamp<i64>(jitter, -kMaxJitter, kMaxJitter));
  }

  // Fills the gap between two harmonics, given in Q5 Hz.
  void AddNoiseLines(i32 lower, i32 upper) {
    if (!props_.syn_auxnoise_use || lower < band_.start) return;
    const i64 spacing = band_.spacing.At(upper);
    // A spacing of 0 would keep the loop below from advancing.
    if (spacing <= 0) return;
    const bool uniform = props_.syn_auxnoise_uniform;
    // Between harmonics at 3000 and 3200 Hz with a spacing of 50 Hz, the end is 3156.25 Hz and
    // lines go to 3050, 3100 and 3150 Hz. The last one thus stays over 7/8 of a spacing clear of
    // the upper harmonic. In uniform mode the grid runs on from the last noise line, whatever
    // harmonics lie between.
    const i64 end = uniform ? upper : upper - 7 * spacing / 8;
    i64 frequency = (uniform ? last_noise_.value_or(lower) : lower) + spacing;
    for (; frequency < end && !set_.full(); frequency += spacing) {
      last_noise_ = static_cast<i32>(frequency);
      set_.Add(geometry_.ToPosition(*last_noise_), false, 0);
    }
  }

  LineSet& set_;
  const Rr2PcmProps& props_;
  const Geometry& geometry_;
  const u32 f0_;
  const NoiseBand band_;
  std::optional<i32> last_noise_;
};

// There is room for a harmonic in every bin and for noise lines at their top spacing throughout.
Status LineSet::Init(const Rr2PcmProps& props) {
  const i32 noise_lines = props.sample_rate / 2 * kOneHz / props.syn_auxnoise_res.hi;
  const i32 capacity = std::max(props.fft_size, noise_lines + props.fft_size / 2);
  count_ = harmonic_count_ = 0;
  return storage_.Resize(capacity).ok() ? Status::kOk : Status::kNoMemory;
}

// Does not check for room: the voiced layout tests full() before each call, and the unvoiced one
// needs fewer than fft_size / 2 lines.
void LineSet::Add(i32 position, bool harmonic, i32 amplitude) {
  storage_[count_++] = {amplitude, 0, static_cast<u16>(position), harmonic};
  harmonic_count_ += harmonic;
}

void LineSet::PrepareHarmonicInfo(const Rr2PcmProps& props, const Geometry& geometry,
                                  const Frame& frame, Random& random) {
  count_ = harmonic_count_ = 0;
  fraction_bits = 0;
  if (frame.voiced()) return VoicedLayout(*this, props, geometry, frame).Run(random);
  // DC and Nyquist get no line, so index i holds bin i + 1, which CarryOverBins relies on.
  for (i32 bin = 1; bin < geometry.fft_size / 2; ++bin) Add(bin * kOneBin, false, kFlatAmplitude);
}

void LineSet::CarryOver(const LineSet& source, bool voiced) {
  fraction_bits = source.fraction_bits;
  if (!voiced) return CarryOverBins(source.lines());
  // Rounding and fresh jitter can give the two layouts different numbers of lines, and then an
  // index no longer names the same line in both.
  if (count_ != source.count_ || harmonic_count_ != source.harmonic_count_) {
    return CarryOverByKind(source.lines());
  }
  for (size_t i = 0; i < count_; ++i) TakeSound(storage_[i], source.storage_[i]);
}

// Lines at the same frequency pair up; those that only the finer grid has are silent.
void LineSet::CarryOverBins(std::span<const Line> source) {
  // Adding 1 counts the missing DC bin, which makes the step a plain ratio of FFT sizes. From 127
  // lines to 255 the bins are 128 and 256, so own_step is 2 and bin 2 here takes bin 1 of the
  // source.
  const size_t own_bins = count_ + 1;
  const size_t source_bins = source.size() + 1;
  const size_t own_step = std::max<size_t>(1, own_bins / source_bins);
  const size_t source_step = std::max<size_t>(1, source_bins / own_bins);
  for (Line& line : lines()) line.amplitude = 0;
  for (size_t pair = 1; pair < std::min(own_bins, source_bins); ++pair) {
    TakeSound(storage_[pair * own_step - 1], source[pair * source_step - 1]);
  }
}

// Harmonics pair up in order. A noise line that finds none in its gap stays silent.
void LineSet::CarryOverByKind(std::span<const Line> source) {
  auto next = source.begin();
  for (Line& line : lines()) {
    while (line.harmonic && next != source.end() && !next->harmonic) ++next;
    // A source noise line is used up only by a noise line. Surplus ones are skipped at the next
    // harmonic here, which keeps the harmonics in step.
    if (next != source.end() && next->harmonic == line.harmonic) TakeSound(line, *next++);
  }
}

}  // namespace kx::harmonic
