// The filters of linear prediction and their helpers, in fixed point.
//
// Coefficients are a1..an of A(z) = 1 + a1 z^-1 + ... + an z^-n, with `shift` fraction bits. A
// filter's `out` has the length of its `in`, and may be the same vector unless it says otherwise.
// A `history` holds one past value for each coefficient, oldest first, and starts as zeros. The
// "Fast" filters take a `memory` instead: the history, followed by room for a block, which spares
// them moving it for every sample.
#pragma once

#include <span>

#include "common/dsp/fxd.h"

namespace kx {

inline constexpr int kLpcShift = 12;
inline constexpr int kHighPrecisionLpcShift = 28;

// ---- Coefficients ----

// Scales a_k by gamma^k (Q15), and gives the result `extra_bits` more fraction bits.
void tts_kx_fxd_ExpandLpcBandwidth(std::span<const i16> in, std::span<i16> out, i16 gamma,
                                   int extra_bits);
void tts_kx_fxd_HighPrecisionExpandLpcBandwidth(std::span<const i32> in, std::span<i32> out,
                                                i16 gamma, int extra_bits);

// Q15 reflection coefficients of at most kMaxLpcOrder Q12 coefficients.
void tts_kx_fxd_AiToParCor(std::span<const i16> lpc, std::span<i16> reflection);

// ---- All-pole filters, 1 / A(z) ----

// The filter of the speech decoders. Its state has `state_bits` more fraction bits than the
// samples; `shift` is 16..31, and the order at most kMaxLpcOrder.
void tts_kx_fxd_HighPrecisionFastSynthesisFilter(std::span<const i16> in, std::span<i16> out,
                                                 std::span<const i32> lpc, int shift,
                                                 std::span<i32> memory, int state_bits);

void tts_kx_fxd_SynthesisFilter(std::span<const i16> in, std::span<i16> out,
                                std::span<const i16> lpc, std::span<i32> history);
void tts_kx_fxd_FastSynthesisFilter(std::span<const i16> in, std::span<i16> out,
                                    std::span<const i16> lpc, int shift, std::span<i32> memory);
// The history is a ring whose oldest value is at `oldest`.
void tts_kx_fxd_FastSynthesisFilterModuloBuffer(std::span<const i16> in, std::span<i16> out,
                                                std::span<const i16> lpc, int shift,
                                                std::span<i32> history, size_t& oldest);

// ---- All-zero filters, A(z) ----

void tts_kx_fxd_InverseSynthesisFilter(std::span<const i16> in, std::span<i16> out,
                                       std::span<const i16> lpc, std::span<i32> history);
void tts_kx_fxd_FastInverseSynthesisFilter(std::span<const i16> in, std::span<i16> out,
                                           std::span<const i16> lpc, int shift,
                                           std::span<i32> memory);

// Convolves in place with taps b0..bn. The first n samples are the past, and stay as they are.
void tts_kx_fxd_OptAllZeroFilter(std::span<i16> samples, std::span<const i16> taps, int shift);

// ---- Other filters ----

// numerator(z) / denominator(z), both with a leading 1 implied.
void tts_kx_fxd_FastIirFilter(std::span<const i16> in, std::span<i16> out,
                              std::span<const i16> denominator, std::span<const i16> numerator,
                              int shift, std::span<i32> denominator_memory,
                              std::span<i32> numerator_memory);

// One sample through 1 / A(z) or A(z), given by an even number n of Q14 cosine LSPs. The state has
// 2n + 2 values.
i16 tts_kx_fxd_LspSynthesisFilter(i16 x, std::span<const i16> cosines, std::span<i32> state);
i16 tts_kx_fxd_LspInverseSynthesisFilter(i16 x, std::span<const i16> cosines, std::span<i32> state);

// y[i] = x[i] - x[i - 1] + pole * y[i - 1], with a Q15 pole.
void tts_kx_fxd_HighPassInputFilter(std::span<const i16> in, std::span<i16> out, i16 pole,
                                    i16& last_in, i16& last_out);
// The same with a Q24 pole and a Q8 state; input peaks near full scale are compressed first.
void tts_kx_fxd_HighPrecisionHighPassInputFilter(std::span<const i16> in, std::span<i16> out,
                                                 i32 pole, i32& last_in, i32& last_out);

// ---- Scalars ----

// The Q31 sum of squares of Q15 samples; it wraps around.
i32 tts_kx_fxd_Energy(std::span<const i16> x);

// The line from (x0, y0) to (x1, y1) at x, flat outside them, with q fraction bits.
i16 tts_kx_fxd_BoundedLinearInterpolation(i16 x, i16 x0, i16 x1, i16 y0, i16 y1, int q);
// The same with its slope given, with 15 + slope_q fraction bits.
i16 tts_kx_fxd_BoundedConstantLinearInterpolation(i16 x, i16 x0, i16 x1, i16 y0, i16 y1, i16 slope,
                                                  int q, int slope_q);

// Level `index` of a uniform quantiser with `levels` levels from `low` to `high`.
i16 tts_kx_fxd_ScalarDecodeWithBounds(i16 index, i16 low, i16 high, i16 levels, bool use_low);

}  // namespace kx
