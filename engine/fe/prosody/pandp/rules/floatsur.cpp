/*
 * Computes with decimals by turning both operands into whole multiples of a common unit and
 * splitting the result into integer and digits again. Sum and difference go back through
 * FromScaled, while product and quotient work out their digits themselves and use FromParts.
 */
#include "fe/prosody/pandp/rules/floatsur.h"

#include <limits>

namespace kx::prosody::pandp {
namespace {

constexpr u32 kMaxField = std::numeric_limits<u16>::max();

// Two numbers as multiples of 1 / unit.
struct Scaled {
  u32 unit;
  u32 a;
  u32 b;
};

// Gives up digits while both numbers exceed 16 bits.
Scaled Scale(FLOATSUR a, FLOATSUR b) {
  a = a.Normalized();
  b = b.Normalized();
  u32 unit = a.fraction != 0 || b.fraction != 0 ? 100 : 10;
  for (u32 dropped = 1;; dropped *= 10, unit /= 10) {
    // 1.25 and 1.8 become 125 and 180 at unit 100. For 700.5 and 800.25 both 70050 and 80025 are
    // too large, so unit 10 is used and gives 7005 and 8002. At unit 1 only the integers remain,
    // which fit, so the loop ends.
    const Scaled scaled{unit, unit * a.integer + a.fraction / dropped,
                        unit * b.integer + b.fraction / dropped};
    if (scaled.a <= kMaxField || scaled.b <= kMaxField) return scaled;
  }
}

FLOATSUR FromParts(u32 integer, u32 digits) {
  while (digits != 0 && digits % 10 == 0) digits /= 10;
  while (digits > kMaxField) digits /= 10;
  return {u16(integer), u16(digits)};
}

FLOATSUR FromScaled(u32 value, u32 unit) {
  const u16 integer = u16(value / unit);
  // 305 at unit 100 gives integer 3 and digits 5, which reads as 3.5.
  return FromParts(integer, value - integer * unit);
}

}  // namespace

// A single digit counts as tenths and further digits are cut: {1, 5} becomes {1, 50} and {1, 125}
// becomes {1, 12}.
FLOATSUR FLOATSUR::Normalized() const {
  u16 digits = fraction;
  while (digits > 99) digits /= 10;
  return {integer, u16(digits <= 9 ? digits * 10 : digits)};
}

FLOATSUR operator+(FLOATSUR a, FLOATSUR b) {
  const Scaled scaled = Scale(a, b);
  return FromScaled(scaled.a + scaled.b, scaled.unit);
}

FLOATSUR operator-(FLOATSUR a, FLOATSUR b) {
  const Scaled scaled = Scale(a, b);
  if (scaled.a < scaled.b) return {};
  return FromScaled(scaled.a - scaled.b, scaled.unit).Normalized();
}

FLOATSUR operator*(FLOATSUR a, FLOATSUR b) {
  // 0.2 * 0.3 leaves a rest of 600 at unit 10000; 600 * 10 / 1000 is 6, so the result is 0.1. A
  // product of 0.05 gives 5 and becomes 0.
  constexpr u32 kHundredthsRoundedUp = 6;
  const Scaled scaled = Scale(a, b);
  const u32 product = u32(u64{scaled.a} * scaled.b);
  const u32 unit = scaled.unit * scaled.unit;
  if (product / unit > kMaxField) return {kMaxField, 0};
  u32 rest = product % unit;
  // Less than a tenth cannot be written.
  if (const u32 tenth = unit / 10; rest < tenth) rest = rest * 10 / tenth >= kHundredthsRoundedUp;
  return FromParts(product / unit, rest).Normalized();
}

FLOATSUR operator/(FLOATSUR a, FLOATSUR b) {
  const Scaled scaled = Scale(a, b);
  if (scaled.b == 0) return {};
  // The factors turn the remainder into decimal digits: for 1 / 4 the numbers are 10 and 40 at
  // unit 10, and 10 * 10 * 10 / 40 gives the digits 25.
  const u32 rest = u32(u64{scaled.a % scaled.b} * scaled.unit * scaled.unit);
  return FromParts(scaled.a / scaled.b, rest / scaled.b).Normalized();
}

}  // namespace kx::prosody::pandp
