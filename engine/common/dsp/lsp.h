// Line spectral pairs (LSPs): decoding, stabilising and interpolating them, and turning them into
// linear-prediction (LPC) coefficients.
//
//                16-bit form     32-bit form
//   LSPs         Q13 radians     Q23 radians
//   cosines      Q15             Q23
//   LPC a1..an   Q12             Q28            (a0 = 1 is implied)
//
// The order is the length of the output; the other vectors are at least as long. An output may be
// the same vector as an input of its type.
#pragma once

#include <span>

#include "common/base/byte_reader.h"

namespace kx {

inline constexpr i16 kLspPi = 25736;
inline constexpr int kLspWideningShift = 10;  // from Q13 to Q23
inline constexpr size_t kMaxLpcOrder = 32;

// ---- Multi-stage vector decoding ----

struct LspStage {
  PackedArray<i16> codebook;  // entries of `order` values each
  u32 shift = 0;              // 0..8; the 32-bit decoding scales by 2^(8 - shift)
};

// The entry of the first stage plus the scaled entries of the others. There is an index for every
// stage; the result is false when one lies outside its codebook.
[[nodiscard]] bool tts_kx_fxd_MultiStageVectorDecodeLsp(std::span<const u32> indices,
                                                        std::span<const LspStage> stages,
                                                        std::span<i16> lsp);
[[nodiscard]] bool tts_kx_fxd_MultiStageVectorDecodeLsp__32BIT(std::span<const u32> indices,
                                                               std::span<const LspStage> stages,
                                                               std::span<i32> lsp);

// ---- Stabilising ----

// The one stabilisation mode that does more than sort: it keeps neighbours a minimum gap apart.
inline constexpr u32 kLspMinimumGapMode = 3;

// False when ten rounds of pushing neighbours apart did not open every gap.
bool tts_kx_fxd_SmoothLsp(std::span<i16> lsp, u32 mode);
// A few passes of neighbour swaps, not a full sort. The 16-bit form then smooths.
bool tts_kx_fxd_OrderCheckLsp(std::span<i16> lsp, u32 mode);
void tts_kx_fxd_OrderCheckLsp__S32(std::span<i32> lsp);

// ---- Spacing and interpolating ----

// Equally spaced values strictly between `start` and `end`; false for an empty output.
bool tts_kx_fxd_LinSpace(std::span<i16> out, i16 start, i16 end);

// `weight` belongs to b: Q15 (the two weights add up to 32767) or Q23.
void tts_kx_fxd_InterpolateVectors(std::span<const i16> a, std::span<const i16> b,
                                   std::span<i16> out, i16 weight);
void tts_kx_fxd_InterpolateVectors_32BIT(std::span<const i32> a, std::span<const i32> b,
                                         std::span<i32> out, i32 weight);

// ---- To cosines. An angle outside [0, pi) counts as 0. ----

void tts_kx_fxd_LspToCosLsp(std::span<const i16> lsp, std::span<i16> cosines);
void tts_kx_fxd_LspToCosLsp__32BIT(std::span<const i16> lsp, std::span<i32> cosines);
void tts_kx_fxd_LspToCosLsp__32BITX(std::span<const i32> lsp, std::span<i32> cosines);

// ---- To LPC coefficients. The order is even, from 2 to kMaxLpcOrder. ----

void tts_kx_fxd_CosLspToAi(std::span<const i16> cosines, std::span<i16> lpc);
void tts_kx_fxd_HighPrecisionCosLspToAi(std::span<const i16> cosines, std::span<i32> lpc);
void tts_kx_fxd_HighPrecisionCosLspToAi__32BIT(std::span<const i32> cosines, std::span<i32> lpc);
void tts_kx_fxd_LspToAi(std::span<const i16> lsp, std::span<i16> lpc);

// One set of coefficients for each sub-frame, back to back in `lpc`, moving in equal steps from the
// previous LSPs and reaching the current ones in the last.
void tts_kx_fxd_LspToSubFrameAi(std::span<const i16> current, std::span<const i16> previous,
                                std::span<i16> lpc);

// How closely the five lowest LSPs crowd together, in Q15: 0 when the product of their gaps, times
// the Q15 `scale`, is as wide as in a flat spectrum, and towards 1 as the spectrum falls off.
i16 tts_kx_fxd_LspToTilt(std::span<const i16, 5> lsp, i16 scale);

}  // namespace kx
