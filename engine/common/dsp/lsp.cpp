#include "common/dsp/lsp.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/dsp/const_math.h"
#include "common/dsp/fxd.h"

namespace kx {
namespace {

constexpr i32 kOneQ23 = 1 << 23;

// cos(pi i / kSize) with kFractionBits, by rotation: a series for each entry would be more work
// than compilers allow in a constant expression.
template <typename T, size_t kSize, int kFractionBits>
consteval std::array<T, kSize> MakeCosineTable() {
  using const_math::Real;
  const Real step_cos = const_math::Cos(const_math::kPi / kSize);
  const Real step_sin = const_math::Sin(const_math::kPi / kSize);
  std::array<T, kSize> table{};
  Real x = 1 << kFractionBits;
  Real y = 0;
  for (T& entry : table) {
    entry = static_cast<T>(std::min<i64>(const_math::Round(x), std::numeric_limits<T>::max()));
    const Real next_x = x * step_cos - y * step_sin;
    y = x * step_sin + y * step_cos;
    x = next_x;
  }
  return table;
}

constexpr auto tts_kx_CosTbl = MakeCosineTable<i16, 8192, 15>();
constexpr auto tts_kx_CosTbl__32BIT = MakeCosineTable<i32, 16384, 23>();

// `angle` is scaled so that pi is kLspPi times twice the size of the table.
template <typename Table>
auto LookUpCosine(const Table& table, i32 angle) {
  const u32 index = static_cast<u32>(angle / kLspPi) >> 1;
  return table[index < table.size() ? index : 0];
}

// Adds the stage's entry `index`, scaled by 2^shift, to `sum`.
template <typename T>
bool AddEntry(const LspStage& stage, u32 index, int shift, std::span<T> sum) {
  const PackedArray<i16> entry = stage.codebook.Slice(index * sum.size(), sum.size());
  if (entry.empty()) return false;
  for (size_t k = 0; k < sum.size(); ++k) {
    sum[k] = static_cast<T>(WrapAdd(sum[k], WrapShl(entry[k], shift)));
  }
  return true;
}

template <typename T>
void SwapNeighboursIntoOrder(std::span<T> lsp, int max_passes) {
  for (int pass = 0; pass < max_passes && !std::ranges::is_sorted(lsp); ++pass) {
    for (size_t i = 1; i < lsp.size(); ++i) {
      if (lsp[i] < lsp[i - 1]) std::swap(lsp[i], lsp[i - 1]);
    }
  }
}

i32 MinimumGap(size_t order) {
  switch (order) {
    case 14:
      return 233;
    case 16:
    case 18:
      return 161;
    case 20:
      return 117;
    default:
      return 322;
  }
}

// Pushes lsp[i] and lsp[i + 1] apart, as far as the gaps on their other sides can spare.
void WidenGap(std::span<i16> lsp, size_t i, i32 min_gap) {
  const i32 half_deficit = (min_gap - (lsp[i + 1] - lsp[i])) >> 1;
  const auto toward_neighbour = [&](i32 gap) {
    if (gap < min_gap) return 0;
    return gap < 2 * min_gap ? (gap - min_gap) >> 1 : half_deficit;
  };
  const auto toward_edge = [&](i32 gap) { return gap < min_gap ? gap >> 1 : half_deficit; };

  const i32 down = i == 0 ? toward_edge(lsp[0]) : toward_neighbour(lsp[i] - lsp[i - 1]);
  const i32 up = i + 2 == lsp.size() ? toward_edge(kLspPi - lsp[i + 1])
                                     : toward_neighbour(lsp[i + 2] - lsp[i + 1]);
  lsp[i] = Wrap16(lsp[i] - down);
  lsp[i + 1] = Wrap16(lsp[i + 1] + up);
}

// Q23 coefficients, lowest power first.
using Polynomial = std::array<i32, kMaxLpcOrder + 1>;

i32 TimesCosine(i32 x, i16 cosine) { return tts_kx_fxd_S32ShMultRndS32S16(x, cosine, 15); }
i32 TimesCosine(i32 x, i32 cosine) { return tts_kx_fxd_S32ShMultRndS32S32(x, cosine, 23); }
i32 TwiceInQ23(i16 cosine) { return cosine * 512; }
i32 TwiceInQ23(i32 cosine) { return WrapShl(cosine, 1); }

// The product of (1 - 2 c z + z^2) over every second cosine from `first` on. It is palindromic, so
// each step works out the upper half and mirrors it.
template <typename Cosine>
Polynomial ExpandRoots(std::span<const Cosine> cosines, size_t first, size_t order) {
  Polynomial p{kOneQ23, WrapSub(0, TwiceInQ23(cosines[first])), kOneQ23};
  for (size_t degree = 2; degree < order; degree += 2) {
    const Cosine cosine = cosines[first + degree];
    p[degree + 2] = kOneQ23;
    p[degree + 1] = WrapSub(p[degree - 1], TwiceInQ23(cosine));
    for (size_t j = degree; j > degree / 2; --j) {
      const i32 lower_terms = WrapSub(p[j - 2], WrapShl(TimesCosine(p[j - 1], cosine), 1));
      p[j] = WrapAdd(lower_terms & ~1, p[j]) & ~1;
    }
    for (size_t i = 1; i <= degree / 2; ++i) p[i] = p[degree + 2 - i];
  }
  return p;
}

template <typename Cosine, typename Coefficient>
void CosinesToLpc(std::span<const Cosine> cosines, std::span<Coefficient> lpc) {
  const Polynomial f = ExpandRoots(cosines, 0, lpc.size());
  const Polynomial g = ExpandRoots(cosines, 1, lpc.size());
  for (size_t i = 1; i <= lpc.size(); ++i) {
    const i32 q24 = Wrap32(i64{f[i]} + f[i - 1] + g[i] - g[i - 1]);
    lpc[i - 1] = static_cast<Coefficient>(sizeof(Coefficient) == sizeof(i16) ? ShiftRound(q24, 12)
                                                                             : WrapShl(q24, 4));
  }
}

}  // namespace

bool tts_kx_fxd_MultiStageVectorDecodeLsp(std::span<const u32> indices,
                                          std::span<const LspStage> stages, std::span<i16> lsp) {
  std::ranges::fill(lsp, 0);
  for (size_t s = 1; s < stages.size(); ++s) {
    if (!AddEntry(stages[s], indices[s], 0, lsp)) return false;
  }
  for (i16& value : lsp) value >>= 2;
  return !stages.empty() && AddEntry(stages[0], indices[0], 0, lsp);
}

bool tts_kx_fxd_MultiStageVectorDecodeLsp__32BIT(std::span<const u32> indices,
                                                 std::span<const LspStage> stages,
                                                 std::span<i32> lsp) {
  std::ranges::fill(lsp, 0);
  for (size_t s = 1; s < stages.size(); ++s) {
    if (!AddEntry(stages[s], indices[s], 8 - static_cast<int>(stages[s].shift), lsp)) return false;
  }
  return !stages.empty() && AddEntry(stages[0], indices[0], kLspWideningShift, lsp);
}

bool tts_kx_fxd_SmoothLsp(std::span<i16> lsp, u32 mode) {
  constexpr int kMaxRounds = 10;
  constexpr i32 kTolerance = 32440;  // 0.99 in Q15
  if (mode != kLspMinimumGapMode) return true;

  const i32 min_gap = MinimumGap(lsp.size());
  const auto too_close = [&](i16 a, i16 b) { return b - a < (min_gap * kTolerance) >> 15; };
  for (int round = 0; round < kMaxRounds; ++round) {
    for (size_t i = 0; i + 1 < lsp.size(); ++i) {
      if (lsp[i + 1] - lsp[i] < min_gap) WidenGap(lsp, i, min_gap);
    }
    if (std::ranges::adjacent_find(lsp, too_close) == lsp.end()) return true;
  }
  return false;
}

bool tts_kx_fxd_OrderCheckLsp(std::span<i16> lsp, u32 mode) {
  SwapNeighboursIntoOrder(lsp, mode == kLspMinimumGapMode ? 5 : 2);
  return tts_kx_fxd_SmoothLsp(lsp, mode);
}

void tts_kx_fxd_OrderCheckLsp__S32(std::span<i32> lsp) { SwapNeighboursIntoOrder(lsp, 2); }

bool tts_kx_fxd_LinSpace(std::span<i16> out, i16 start, i16 end) {
  const i64 step = (2 * Wrap16(end - start) / (std::ssize(out) + 1)) >> 1;
  i64 value = start;
  for (i16& element : out) element = Wrap16(value += step);
  return !out.empty();
}

void tts_kx_fxd_InterpolateVectors(std::span<const i16> a, std::span<const i16> b,
                                   std::span<i16> out, i16 weight) {
  for (size_t k = 0; k < out.size(); ++k) {
    out[k] = Wrap16(WrapAdd(a[k] * (32767 - weight), b[k] * weight) >> 15);
  }
}

void tts_kx_fxd_InterpolateVectors_32BIT(std::span<const i32> a, std::span<const i32> b,
                                         std::span<i32> out, i32 weight) {
  for (size_t k = 0; k < out.size(); ++k) {
    out[k] = WrapAdd(tts_kx_fxd_S32ShMultRndS32S32(a[k], WrapSub(kOneQ23, weight), 23),
                     tts_kx_fxd_S32ShMultRndS32S32(b[k], weight, 23));
  }
}

void tts_kx_fxd_LspToCosLsp(std::span<const i16> lsp, std::span<i16> cosines) {
  for (size_t k = 0; k < cosines.size(); ++k)
    cosines[k] = LookUpCosine(tts_kx_CosTbl, lsp[k] << 14);
}

void tts_kx_fxd_LspToCosLsp__32BIT(std::span<const i16> lsp, std::span<i32> cosines) {
  for (size_t k = 0; k < cosines.size(); ++k) cosines[k] = lsp[k] << kLspWideningShift;
  tts_kx_fxd_LspToCosLsp__32BITX(cosines, cosines);
}

void tts_kx_fxd_LspToCosLsp__32BITX(std::span<const i32> lsp, std::span<i32> cosines) {
  for (size_t k = 0; k < cosines.size(); ++k) {
    cosines[k] = LookUpCosine(tts_kx_CosTbl__32BIT, WrapShl(lsp[k], 5));
  }
}

void tts_kx_fxd_CosLspToAi(std::span<const i16> cosines, std::span<i16> lpc) {
  CosinesToLpc(cosines, lpc);
}

void tts_kx_fxd_HighPrecisionCosLspToAi(std::span<const i16> cosines, std::span<i32> lpc) {
  CosinesToLpc(cosines, lpc);
}

void tts_kx_fxd_HighPrecisionCosLspToAi__32BIT(std::span<const i32> cosines, std::span<i32> lpc) {
  CosinesToLpc(cosines, lpc);
}

void tts_kx_fxd_LspToAi(std::span<const i16> lsp, std::span<i16> lpc) {
  tts_kx_fxd_LspToCosLsp(lsp, lpc);
  tts_kx_fxd_CosLspToAi(lpc, lpc);
}

void tts_kx_fxd_LspToSubFrameAi(std::span<const i16> current, std::span<const i16> previous,
                                std::span<i16> lpc) {
  const size_t order = current.size();
  const size_t subframes = lpc.size() / order;
  for (size_t s = 1; s < subframes; ++s) {
    const std::span<i16> set = lpc.subspan((s - 1) * order, order);
    tts_kx_fxd_InterpolateVectors(previous, current, set, static_cast<i16>((s << 15) / subframes));
    tts_kx_fxd_LspToAi(set, set);
  }
  tts_kx_fxd_LspToAi(current, lpc.last(order));
}

i16 tts_kx_fxd_LspToTilt(std::span<const i16, 5> lsp, i16 scale) {
  constexpr i64 kFlatProduct = 183251937;  // Q31
  i64 product = i64{std::max<i16>(scale, 0)} << 16;
  for (size_t i = 1; i < lsp.size(); ++i) {
    product = ShiftRound(product * std::max(lsp[i] - lsp[i - 1], 0), 13);
  }
  return product > kFlatProduct ? i16{0} : Wrap16((kFlatProduct - product) * 32767 / kFlatProduct);
}

}  // namespace kx
