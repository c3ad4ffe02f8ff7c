/*
 * Runs samples through a prediction filter A(z), its inverse or a quotient of two, and converts
 * coefficients. The all-pole filters feed back a state that has more fraction bits than the
 * samples, so the rounding and clipping of the 16-bit output never enter the recursion. The past
 * lives in the caller's buffers, which must be passed on unchanged from block to block. Filters
 * with 16-bit coefficients share Predict, and those with a block memory finish by moving the
 * newest values to its front.
 */
#include "common/dsp/lpc_filters.h"

#include <array>
#include <utility>

#include "common/dsp/lsp.h"

namespace kx {
namespace {

// Fraction bits of the state of the filters with 16-bit coefficients.
constexpr int kStateBits = 8;

i32 ToState(i16 sample) { return sample << kStateBits; }
i16 ToSample(i64 state) { return Saturate16(ShiftRound(state, kStateBits)); }

// The sum of a_k times the k-th newest value of the history.
i64 Predict(std::span<const i16> lpc, int shift, std::span<const i32> history) {
  // The history may be longer than the filter, so its newest value is at lpc.size() - 1 and not at
  // the end; the Fast filters pass a sliding window this way. A shift of 0 gives the plain sum.
  i64 sum = 0;
  for (size_t k = 0; k < lpc.size(); ++k) sum += i64{lpc[k]} * history[lpc.size() - 1 - k];
  return ShiftRound(sum, shift);
}

void Remember(std::span<i32> history, i32 newest) {
  // A filter of order 0 has no history, and back() needs at least one value.
  if (history.empty()) return;
  std::shift_left(history.begin(), history.end(), 1);
  history.back() = newest;
}

// After a block, moves the newest `order` values back to the front of the memory.
void KeepHistory(std::span<i32> memory, size_t order, size_t block) {
  // With order 2 and a block of 3, the values at 3 and 4 move to 0 and 1, where the next block
  // expects its history.
  std::shift_left(memory.begin(), memory.begin() + static_cast<i64>(order + block),
                  static_cast<i64>(block));
}

// A(z) x, as the mean of two chains of sections (1 - 2 c z^-1 + z^-2), which end in (1 + z^-1) and
// (1 - z^-1). The state moves on only when `advance` is set.
i64 RunLspSections(i32 x, std::span<const i16> cosines, std::span<i32> state, bool advance) {
  // Even-numbered cosines go to the first chain and odd ones to the second, so an even count makes
  // the chains equally long. Each section keeps its last two inputs, and the final pair of the
  // state keeps the last output of each chain. The shift of 13 instead of 14 supplies the factor 2
  // of 2c.
  std::array<i32, 2> chains{x, x};
  for (size_t k = 0; k < cosines.size(); ++k) {
    const i32 input = chains[k % 2];
    i32& once_delayed = state[2 * k];
    i32& twice_delayed = state[2 * k + 1];
    const i64 middle = ShiftRound(i64{cosines[k]} * once_delayed, 13);
    chains[k % 2] = Saturate32(input - middle + twice_delayed);
    if (advance) twice_delayed = std::exchange(once_delayed, input);
  }
  const std::span<i32> ends = state.subspan(2 * cosines.size(), 2);
  const i64 sum = i64{chains[0]} + ends[0] + chains[1] - ends[1];
  if (advance) std::ranges::copy(chains, ends.begin());
  return ShiftRound(sum, 1);
}

}  // namespace

void tts_kx_fxd_ExpandLpcBandwidth(std::span<const i16> in, std::span<i16> out, i16 gamma,
                                   int extra_bits) {
  // The weight starts at gamma, not 1, because in[0] is a1. With gamma 16384, or 0.5, two
  // coefficients of 4096 become 2048 and 1024. Products are cut off, not rounded, and wrap if the
  // extra bits do not fit.
  i16 weight = gamma;
  for (size_t k = 0; k < in.size(); ++k) {
    out[k] = Wrap16((in[k] * weight) >> (15 - extra_bits));
    weight = Wrap16((weight * gamma) >> 15);
  }
}

void tts_kx_fxd_HighPrecisionExpandLpcBandwidth(std::span<const i32> in, std::span<i32> out,
                                                i16 gamma, int extra_bits) {
  i16 weight = gamma;
  for (size_t k = 0; k < in.size(); ++k) {
    // Rounded, unlike in the 16-bit version. The shift must stay in 1..16, so extra_bits in
    // -1..14.
    out[k] = tts_kx_fxd_S32ShMultRndS32S16(in[k], weight, 15 - extra_bits);
    weight = Wrap16((weight * gamma) >> 15);
  }
}

void tts_kx_fxd_AiToParCor(std::span<const i16> lpc, std::span<i16> reflection) {
  constexpr i32 kLimit = 32767;
  std::array<i32, kMaxLpcOrder> a{};  // Q15
  std::ranges::transform(lpc, a.begin(), [](i16 value) { return value << (15 - kLpcShift); });
  // Lowers the order by one in each round: the last coefficient is the reflection k, and the
  // others become (a_i - k * mirrored a) / (1 - k * k). Coefficients {2048, 2048}, 0.5 each, give
  // {10922, 16384}, or 1/3 and 0.5.
  for (size_t last = lpc.size(); last-- > 0;) {
    // The limit keeps k * k >> 15 at 32766 or less, so the divisor below is at least 2.
    const i16 k = Wrap16(std::clamp(a[last], -kLimit, kLimit));
    reflection[last] = k;
    const i16 one_minus_square = Saturate16(32768 - ((k * k) >> 15));
    // The mirrored terms must be the values from before this round, which the loop overwrites.
    const auto higher = a;
    for (size_t i = 0; i < last; ++i) {
      const i32 mirrored = tts_kx_fxd_S32ShMultRndS32S16(higher[last - 1 - i], k, 15);
      a[i] = tts_kx_fxd_S32FractDivS32S16(WrapSub(higher[i], mirrored), one_minus_square);
    }
  }
}

void tts_kx_fxd_HighPrecisionFastSynthesisFilter(std::span<const i16> in, std::span<i16> out,
                                                 std::span<const i32> lpc, int shift,
                                                 std::span<i32> memory, int state_bits) {
  const size_t order = lpc.size();
  std::array<i32, kMaxLpcOrder> oldest_first{};
  // Reversed, so that coefficients and memory are walked in the same direction, oldest value
  // first.
  std::ranges::reverse_copy(lpc, oldest_first.begin());
  for (size_t i = 0; i < in.size(); ++i) {
    i32 state = WrapShl(in[i], state_bits);
    for (size_t k = 0; k < order; ++k) {
      // Each product is rounded by itself and the difference wraps; one 64-bit sum rounded at the
      // end would give other bits.
      state = WrapSub(state, tts_kx_fxd_S32ShMultRndS32S32(memory[i + k], oldest_first[k], shift));
    }
    memory[i + order] = state;
    out[i] = Saturate16(WrapAdd(state, (1 << state_bits) >> 1) >> state_bits);
  }
  KeepHistory(memory, order, in.size());
}

void tts_kx_fxd_SynthesisFilter(std::span<const i16> in, std::span<i16> out,
                                std::span<const i16> lpc, std::span<i32> history) {
  for (size_t i = 0; i < in.size(); ++i) {
    // The prediction uses the Q8 state, which has room far beyond 16 bits, so a clipped output
    // sample does not disturb the ones after it.
    const i32 state = Saturate32(ToState(in[i]) - Predict(lpc, kLpcShift, history));
    Remember(history, state);
    out[i] = ToSample(state);
  }
}

void tts_kx_fxd_FastSynthesisFilter(std::span<const i16> in, std::span<i16> out,
                                    std::span<const i16> lpc, int shift, std::span<i32> memory) {
  for (size_t i = 0; i < in.size(); ++i) {
    // The window from i on holds the last lpc.size() states, the newest written by the previous
    // round. The memory therefore needs lpc.size() + in.size() places.
    const i32 state = Saturate32(ToState(in[i]) - Predict(lpc, shift, memory.subspan(i)));
    memory[i + lpc.size()] = state;
    out[i] = ToSample(state);
  }
  KeepHistory(memory, lpc.size(), in.size());
}

void tts_kx_fxd_FastSynthesisFilterModuloBuffer(std::span<const i16> in, std::span<i16> out,
                                                std::span<const i16> lpc, int shift,
                                                std::span<i32> history, size_t& oldest) {
  for (size_t i = 0; i < in.size(); ++i) {
    // The newest values lie below `oldest` and the older ones from there to the end. With order 4
    // and oldest = 1, a1 meets place 0, and a2, a3 and a4 meet places 3, 2 and 1. Both parts are
    // summed unshifted, so that rounding happens once, as in the linear filters.
    const i64 sum = Predict(lpc.first(oldest), 0, history.first(oldest)) +
                    Predict(lpc.subspan(oldest), 0, history.subspan(oldest));
    // The new state replaces the value that has just been used for the last time. `oldest` must be
    // kept with the history between calls.
    history[oldest] = Saturate32(ToState(in[i]) - ShiftRound(sum, shift));
    out[i] = ToSample(history[oldest]);
    if (++oldest == lpc.size()) oldest = 0;
  }
}

void tts_kx_fxd_InverseSynthesisFilter(std::span<const i16> in, std::span<i16> out,
                                       std::span<const i16> lpc, std::span<i32> history) {
  for (size_t i = 0; i < in.size(); ++i) {
    // Read before out[i] is written, as both may be the same vector, and remembered only after the
    // prediction, which covers past inputs alone.
    const i32 state = ToState(in[i]);
    out[i] = ToSample(state + Predict(lpc, kLpcShift, history));
    Remember(history, state);
  }
}

void tts_kx_fxd_FastInverseSynthesisFilter(std::span<const i16> in, std::span<i16> out,
                                           std::span<const i16> lpc, int shift,
                                           std::span<i32> memory) {
  for (size_t i = 0; i < in.size(); ++i) {
    // Stored just past the window that Predict reads for this sample, so it counts from the next
    // one on.
    memory[i + lpc.size()] = ToState(in[i]);
    out[i] = ToSample(ToState(in[i]) + Predict(lpc, shift, memory.subspan(i)));
  }
  KeepHistory(memory, lpc.size(), in.size());
}

void tts_kx_fxd_OptAllZeroFilter(std::span<i16> samples, std::span<const i16> taps, int shift) {
  // Backwards, so that no sample is replaced while it is still needed.
  for (size_t end = samples.size(); end >= taps.size() && end > 0; --end) {
    // taps[0] weighs the sample being replaced. With 3 taps and 5 samples, samples 4, 3 and 2 are
    // replaced, and 0 and 1 stay; fewer samples than taps are all left alone.
    i64 sum = 0;
    for (size_t k = 0; k < taps.size(); ++k) sum += taps[k] * samples[end - 1 - k];
    samples[end - 1] = Saturate16(ShiftRound(sum, shift));
  }
}

void tts_kx_fxd_FastIirFilter(std::span<const i16> in, std::span<i16> out,
                              std::span<const i16> denominator, std::span<const i16> numerator,
                              int shift, std::span<i32> denominator_memory,
                              std::span<i32> numerator_memory) {
  // The zeros come first, and their output is rounded and clipped to 16 bits before the poles
  // filter it in place. The other order would give different bits.
  tts_kx_fxd_FastInverseSynthesisFilter(in, out, numerator, shift, numerator_memory);
  tts_kx_fxd_FastSynthesisFilter(out, out, denominator, shift, denominator_memory);
}

i16 tts_kx_fxd_LspSynthesisFilter(i16 x, std::span<const i16> cosines, std::span<i32> state) {
  // The output is the value that A(z) would turn into x.
  const i32 y = Saturate32(ToState(x) - RunLspSections(0, cosines, state, /*advance=*/false));
  // The first run, with an input of 0 and a frozen state, gave the share of the past alone; as
  // A(z) has a leading 1, subtracting it yields y. This run only records y in the delays.
  RunLspSections(y, cosines, state, /*advance=*/true);
  return ToSample(y);
}

i16 tts_kx_fxd_LspInverseSynthesisFilter(i16 x, std::span<const i16> cosines,
                                         std::span<i32> state) {
  return ToSample(RunLspSections(ToState(x), cosines, state, /*advance=*/true));
}

void tts_kx_fxd_HighPassInputFilter(std::span<const i16> in, std::span<i16> out, i16 pole,
                                    i16& last_in, i16& last_out) {
  for (size_t i = 0; i < in.size(); ++i) {
    // A constant input dies away: with a pole of 16384, a step from 0 to 1000 gives 1000, 500,
    // 250. The clipped output is what feeds back.
    last_out = Saturate16(in[i] - last_in + ShiftRound(last_out * pole, 15));
    last_in = in[i];
    out[i] = last_out;
  }
}

void tts_kx_fxd_HighPrecisionHighPassInputFilter(std::span<const i16> in, std::span<i16> out,
                                                 i32 pole, i32& last_in, i32& last_out) {
  constexpr i16 kLowKnee = -32256, kHighKnee = 32255;
  constexpr i32 kPeakCompression = 128;
  for (size_t i = 0; i < in.size(); ++i) {
    const i32 body = ToState(std::clamp(in[i], kLowKnee, kHighKnee));
    // Only the part beyond a knee is divided by 128: 32767 becomes 32255 + 512 / 128 = 32259.
    // last_in keeps this compressed value, so that the difference is between like values.
    const i32 x = body + (ToState(in[i]) - body) / kPeakCompression;
    last_out = Saturate32(i64{x} - last_in + ShiftRound(i64{last_out} * pole, 24));
    last_in = x;
    out[i] = ToSample(last_out);
  }
}

i32 tts_kx_fxd_Energy(std::span<const i16> x) {
  i32 sum = 0;
  // The doubled square of -32768 would be 2^31, and saturates to 2^31 - 1 before it is added.
  for (const i16 value : x) sum = WrapAdd(sum, tts_kx_fxd_S32FractMultS32S32(value, value));
  return sum;
}

i16 tts_kx_fxd_BoundedLinearInterpolation(i16 x, i16 x0, i16 x1, i16 y0, i16 y1, int q) {
  // This also catches x0 == x1, so the division below never has a zero divisor. Between (0, 100)
  // and (10, 200) with q = 4, x = 3 gives 1600 + 480 = 2080, or 130.
  if (x <= x0 || x >= x1) return Saturate16(i64{x <= x0 ? y0 : y1} << q);
  return Saturate16((i64{y0} << q) + (i64{y1 - y0} << q) * (x - x0) / (x1 - x0));
}

i16 tts_kx_fxd_BoundedConstantLinearInterpolation(i16 x, i16 x0, i16 x1, i16 y0, i16 y1, i16 slope,
                                                  int q, int slope_q) {
  if (x <= x0 || x >= x1) return tts_kx_fxd_BoundedLinearInterpolation(x, x0, x1, y0, y1, q);
  // The shift takes the slope's 15 + slope_q fraction bits down to q, which must not be larger. A
  // slope of 16384 with slope_q = 0 is 0.5: 10 steps at q = 2 add 163840 >> 13 = 20, or 5.
  return Saturate16((i64{y0} << q) + ((i64{slope} * (x - x0)) >> (slope_q + 15 - q)));
}

i16 tts_kx_fxd_ScalarDecodeWithBounds(i16 index, i16 low, i16 high, i16 levels, bool use_low) {
  // Fewer than two levels have no step, and one level would make the divisor 0. Otherwise index 0
  // gives `low` and levels - 1 gives `high`: index 2 of 4 levels from 100 to 400 gives 300.
  if (use_low || levels < 2) return low;
  return Wrap16(i64{index} * (high - low) / (levels - 1) + low);
}

}  // namespace kx
