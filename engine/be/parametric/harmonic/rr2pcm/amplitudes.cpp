#include "be/parametric/harmonic/rr2pcm/amplitudes.h"

namespace kx::harmonic {
namespace {

// The squares of 256 amplitudes up to this add up within 31 bits.
constexpr i32 kSquareSumThreshold = 2896;

// The envelope without its DC value.
std::span<const i32> Envelope(const RrInput& input) {
  return std::span(input.amplitudes).subspan(1, std::max(input.harmonic_count - 1, 0));
}

// On an FFT smaller than the nominal one, a line takes every `stride`-th bin.
void TakeBins(const Frame& frame, size_t stride, std::span<Line> lines) {
  const std::span<const i32> envelope = Envelope(frame.input);
  size_t index = stride - 1;
  for (Line& line : lines) {
    line.amplitude = index < envelope.size() ? frame.Linear(envelope[index]) : 0;
    index += stride;
  }
}

void TakeHarmonics(const Frame& frame, std::span<Line> lines) {
  i32 number = 1;
  for (Line& line : lines) {
    if (!line.harmonic) continue;
    if (number >= frame.input.harmonic_count) return;
    line.amplitude = frame.Linear(frame.input.amplitudes[number]);
    line.phase = static_cast<u32>(frame.input.phases[number]);
    ++number;
  }
}

// The Q10 factor by which a noise line follows the envelope: together, the noise lines of a gap
// carry the power that the harmonic gave up.
i32 NoiseLineGain(const NoiseBand& band, bool uniform, i32 f0, i32 frequency) {
  const i64 harmonic = band.harmonic_gain.At(frequency);
  const i64 total = band.total_gain.At(frequency);
  if (total <= harmonic) return 0;
  const i64 spacing = band.spacing.At(frequency);
  const i64 share = f0 > spacing ? spacing * kOneQ10 / (uniform ? f0 : f0 - spacing) : kOneQ10;
  const i64 power = Saturate32((total * total - harmonic * harmonic) / 4);  // Q18
  return TableSqrt(power * share / (kOneQ10 / 4));
}

void MixInNoise(const Rr2PcmProps& props, const Geometry& geometry, const Frame& frame,
                std::span<Line> lines) {
  const std::span<const i32> envelope = Envelope(frame.input);
  if (envelope.empty()) return;
  const NoiseBand band(props, frame.mvf);
  const i32 f0 = (frame.f0 * kMaxF0Hz * kOneHz) >> kQ15;
  // Most noise lines lie above the top, where nothing varies any more.
  const i32 top_gain = NoiseLineGain(band, props.syn_auxnoise_uniform, f0, Saturate32(band.top));

  for (Line& line : lines) {
    const i32 frequency = geometry.ToFrequency(line.position);
    if (frequency < band.start) continue;
    if (line.harmonic) {
      line.amplitude = Saturate32((i64{line.amplitude} * band.harmonic_gain.At(frequency)) >> kQ10);
      continue;
    }
    const i64 gain = frequency >= band.top
                         ? top_gain
                         : NoiseLineGain(band, props.syn_auxnoise_uniform, f0, frequency);
    const i32 level = GetInterpolatedValue(envelope, frequency * kOneQ12 / f0 - kOneQ12);
    line.amplitude = Saturate32((gain * frame.Linear(level)) >> kQ10);
  }
}

// What the amplitudes are multiplied by besides their normalisation; only noise frames have any.
struct NoiseGain {
  i32 factor = 1;
  int bits = 0;
};

// Multiplies the amplitudes by factor * 2^shift, and returns the largest result.
i32 Multiply(std::span<Line> lines, i64 factor, int shift) {
  const i64 bounded_factor = Saturate32(factor);
  i32 largest = 0;
  for (Line& line : lines) {
    line.amplitude = Saturate32(Shift(line.amplitude * bounded_factor, shift));
    largest = std::max(largest, line.amplitude);
  }
  return largest;
}

// For an input without an energy: the amplitudes count as they came.
void KeepAbsoluteLevel(const Frame& frame, NoiseGain noise, LineSet& set) {
  set.fraction_bits =
      frame.amplitude_shift - noise.bits +
      ScaleTo16BitSignedRangeWithSkip(set.lines(), &Line::amplitude, frame.strongest);
  Multiply(set.lines(), noise.factor, -noise.bits);
}

// Makes the root of the sum of the squared amplitudes equal to the frame's energy.
void ScaleHarmEnergy(const Frame& frame, NoiseGain noise, LineSet& set) {
  const std::span<Line> lines = set.lines();
  const SquareNorm squares =
      CalcSquareNormWthSkip(lines, &Line::amplitude, kSquareSumThreshold, frame.voiced());
  i64 norm = TableSqrt(squares.sum);
  if (norm == 0) return;

  // The power of two goes into the format, and a Q10 gain near 1 does the rest.
  const i64 energy = frame.input.energy;
  int exponent = frame.voiced() ? squares.shift : 0;
  for (; norm > energy + energy / 2; norm /= 2) ++exponent;
  if (exponent == 0) {
    for (; norm < energy / 2; norm *= 2) --exponent;
  }
  i32 largest = Multiply(lines, energy * kOneQ10 / norm, 0);
  set.fraction_bits = exponent + kQ10;
  if (noise.factor != 1) {
    constexpr int kBitsGained = 5;
    const int dropped_bits = noise.bits - kBitsGained;
    largest = Multiply(lines, noise.factor, -dropped_bits);
    set.fraction_bits -= dropped_bits;
  }
  if (!frame.voiced() || ShiftTo16BitRange(largest) > 0) {
    set.fraction_bits += ScaleTo16BitSignedRangeWithSkip(lines, &Line::amplitude, largest);
  }
}

void SetLevel(const Geometry& geometry, const Frame& frame, LineSet& set) {
  const NoiseGain noise =
      frame.voiced() ? NoiseGain{} : NoiseGain{geometry.noise_gain, geometry.noise_gain_bits};
  if (frame.input.energy > 0) {
    ScaleHarmEnergy(frame, noise, set);
  } else if (frame.input.energy < 0) {
    KeepAbsoluteLevel(frame, noise, set);
  } else {
    for (Line& line : set.lines()) line.amplitude = 0;
  }
}

// Silences the lines in the guard bands.
void FilterHarmonics(const Geometry& geometry, bool voiced, std::span<Line> lines) {
  const i32 bottom = voiced ? geometry.guards.dc_voiced : geometry.guards.dc_unvoiced;
  const i32 top = geometry.fft_size / 2 - geometry.guards.nyquist;
  auto line = lines.begin();
  for (; line != lines.end() && line->bin() <= bottom; ++line) line->amplitude = 0;
  while (line != lines.end() && line->bin() < top) ++line;
  for (; line != lines.end(); ++line) line->amplitude = 0;
}

}  // namespace

Status SetHarmonicInfo(const Rr2PcmProps& props, const Geometry& geometry, const Frame& frame,
                       LineSet& set) {
  const RrInput& input = frame.input;
  if (!input.has_amplitudes) return Status::kUnsupported;
  if (frame.voiced()) {
    if (!input.has_phases || !props.use_log2) return Status::kUnsupported;
    TakeHarmonics(frame, set.lines());
    if (set.has_noise_lines()) MixInNoise(props, geometry, frame, set.lines());
  } else {
    if (input.has_phases || !input.solved) return Status::kUnsupported;
    if (props.use_log2) TakeBins(frame, props.fft_size / geometry.fft_size, set.lines());
  }
  SetLevel(geometry, frame, set);
  FilterHarmonics(geometry, frame.voiced(), set.lines());
  return Status::kOk;
}

}  // namespace kx::harmonic
