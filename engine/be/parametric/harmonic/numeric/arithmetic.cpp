/*
 * Holds the fixed-point helpers that work from tables built at compile time, for powers of two and
 * square roots, and a parser that reads a decimal number into fixed point.
 */
#include "be/parametric/harmonic/numeric/arithmetic.h"

#include "common/base/ascii.h"
#include "common/base/numbers.h"
#include "common/dsp/const_math.h"

namespace kx::harmonic {
namespace {

using const_math::Real;

constexpr auto MakePow2Table() {
  std::array<std::array<u16, 16>, 3> table{};
  for (int row = 0; row < 3; ++row) {
    for (int n = 0; n < 16; ++n) {
      // Each row covers four bits of a Q12 fraction, the lowest first, so one entry from each row
      // multiplies up to the whole power. Row 2, entry 8 is 2^0.5, or 46341 in Q15.
      const Real exponent = Real(n << (4 * row)) / kOneQ12;
      table[row][n] = const_math::Round(kOneQ15 * const_math::Exp(exponent * const_math::kLn2));
    }
  }
  return table;
}

// Entries lie closer together where the root is steep: x grows as the square of the index.
struct SqrtEntry {
  i32 x;
  i32 y;
};

constexpr auto MakeSqrtTable() {
  std::array<SqrtEntry, 1024> table{};
  constexpr i64 kLast = table.size() - 1;
  // `y` becomes 16 times the root of x, rounded: for x = 8 it stops at 45, as 45 * 46 is no longer
  // below 2048. It carries over between entries because x never falls.
  i64 y = 0;
  for (i64 k = 0; k <= kLast; ++k) {
    const i64 x = DivideRounded((k * k) << 23, kLast * kLast);
    while (y * (y + 1) < 16 * 16 * x) ++y;
    table[k] = {static_cast<i32>(x), static_cast<i32>(y)};
  }
  return table;
}

constexpr auto astSqrtTbl = MakeSqrtTable();

}  // namespace

constexpr std::array<std::array<u16, 16>, 3> ipow2Table = MakePow2Table();

// Gives 16 times the root, taken from the nearest entry without interpolation; a tie goes to the
// upper one. Inputs from 2^23 up give 46341, and negative ones give 0.
i32 sqroot5(i64 x) {
  if (x >= astSqrtTbl.back().x) return astSqrtTbl.back().y;
  size_t lower = 0;
  for (size_t step = astSqrtTbl.size() / 2; step > 0; step /= 2) {
    lower += astSqrtTbl[lower + step].x <= x ? step : 0;
  }
  // `lower` is not the last entry here, because the early return took every x that reaches it.
  const bool upper_is_nearer = astSqrtTbl[lower + 1].x - x <= x - astSqrtTbl[lower].x;
  return astSqrtTbl[lower + upper_is_nearer].y;
}

Status string2fixed(std::string_view text, i32 scale, i32& value) {
  constexpr std::string_view kSeparators = " \t\r\n";
  const size_t start = text.find_first_not_of(kSeparators);
  if (start == text.npos) return Status::kUnsupported;
  const std::string_view word = text.substr(start, text.find_first_of(kSeparators, start) - start);

  const size_t point = word.find('.');
  i64 fraction = 0;
  i64 denominator = 1;
  if (point != word.npos) {
    size_t end = point + 1;
    for (; end < word.size() && tts_kx_cstdlib_isdigit(word[end]); ++end) {
      // Digits too fine for the scale are skipped, which keeps the products small, but the scan
      // goes on to find an exponent.
      if (denominator >= i64{scale} * 10) continue;
      fraction = fraction * 10 + (word[end] - '0');
      denominator *= 10;
    }
    if (end < word.size() && (word[end] == 'e' || word[end] == 'E')) return Status::kUnsupported;
  }
  fraction = DivideRounded(fraction * scale, denominator);
  const i64 whole = i64{tts_kx_cstdlib_atoi(word.substr(0, point))} * scale;
  // The sign comes from the text because "-0" parses to 0: "-0.5" at scale 32768 gives 0 - 16384.
  value = Saturate32(word.front() == '-' ? whole - fraction : whole + fraction);
  return Status::kOk;
}

}  // namespace kx::harmonic
