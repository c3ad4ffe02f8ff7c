#include "be/parametric/models/quantiser.h"

#include "common/dsp/fxd.h"

namespace kx {
namespace {

constexpr int kWordBits = 32;
constexpr int kCodeBits = 16;
// An unsigned value is computed at least so many bits coarser than its step.
constexpr int kUnsignedHeadroom = 2;

// Left for a positive count, right for a negative one. Formats come from the file, so the count
// may be anything.
constexpr i32 Shift(i32 value, int count) {
  if (count >= kWordBits) return 0;
  return count >= 0 ? value << count : value >> std::min(-count, kWordBits - 1);
}

constexpr i32 CodeTimesStep(u16 code, const Quantiser& quantiser, int q) {
  const int shift = quantiser.step_q - q;
  if (shift >= kWordBits) return i32(ShiftRound(i64{code} * quantiser.step, std::min(shift, 62)));
  if (shift >= kCodeBits) return tts_kx_fxd_S32ShMultRndS32S32(code, quantiser.step, shift);
  return tts_kx_fxd_S32ShMultRndS32S32(Shift(code, kCodeBits - shift), quantiser.step, kCodeBits);
}

// `Offset` decides how the offset is compared and shifted.
template <class Offset>
constexpr i32 Dequantise(u16 code, const Quantiser& quantiser, int q) {
  const Offset offset = Offset(quantiser.offset);
  const int shift = q - quantiser.offset_q;
  if (shift >= 0 && offset >= Offset(Shift(INT32_MAX, -shift))) return INT32_MAX;
  const i32 aligned =
      shift >= 0 ? Shift(quantiser.offset, shift) : i32(i64{offset} >> std::min(-shift, kWordBits));
  return WrapAdd(aligned, CodeTimesStep(code, quantiser, q));
}

}  // namespace

i32 dequantValueToS32(u16 code, const Quantiser& quantiser, int q) {
  return Dequantise<i32>(code, quantiser, q);
}

u32 dequantValueToU32(u16 code, const Quantiser& quantiser, int q) {
  const int excess = q + kUnsignedHeadroom - quantiser.step_q;
  if (excess <= 0) return u32(Dequantise<u32>(code, quantiser, q));
  const u32 coarse = u32(Dequantise<u32>(code, quantiser, q - excess));
  return coarse >= u32(Shift(INT32_MAX, -excess)) ? INT32_MAX : coarse << excess;
}

void ConvertOffset(Quantiser& quantiser, u16 q) {
  quantiser.offset = Shift(quantiser.offset, q - quantiser.offset_q);
  quantiser.offset_q = q;
}

}  // namespace kx
