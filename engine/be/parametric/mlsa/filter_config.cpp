/*
 * Picks the approximation orders and ranges for the filter's two stages and turns such a choice
 * into a row of coefficients. A choice comes from the built-in switch when the settings text is
 * empty, and from the text's record for the quality level otherwise. Parsing does not look a
 * choice up, so one that no table has comes to light as a null row from
 * mlsa_pickPadeApproximation. The tables are constant and nothing is kept between calls.
 */
#include "be/parametric/mlsa/filter_config.h"

#include "be/parametric/mlsa/units.h"

namespace kx::mlsa {
namespace {

// The plain table starts at order 3, the Chebyshev rows at kMinPadeOrder, so each lookup passes
// its own first order.
constexpr size_t kMinPlainOrder = 3;
constexpr std::array<PadeRow, 3> g_pade{{
    {16384, 3264, 536},
    {16382, 3496, 767, 148},
    {16382, 3628, 898, 251, 8},
}};

struct ChebyshevFamily {
  u8 range;
  std::array<PadeRow, kMaxPadeOrder - kMinPadeOrder + 1> rows;
};

// clang-format off
constexpr ChebyshevFamily g_ChebyPade[] = {
    {2, {{{16280, 2505},
          {16383, 3245, 519},
          {16384, 3502, 772, 151},
          {16384, 3637, 907, 257, 8},
          {16384, 3722, 991, 329, 16, 0},
          {16384, 3780, 1049, 381, 23, 1, 0}}}},
    {3, {{{15913, 2233},
          {16372, 3195, 487},
          {16384, 3490, 760, 144},
          {16384, 3632, 902, 253, 8},
          {16384, 3719, 989, 327, 16, 0},
          {16384, 3778, 1048, 380, 23, 1, 0}}}},
    {4, {{{15124, 1890},
          {16325, 3105, 444},
          {16383, 3471, 742, 135},
          {16384, 3625, 895, 248, 8},
          {16384, 3716, 985, 324, 16, 0},
          {16384, 3776, 1046, 378, 22, 1, 0}}}},
    {5, {{{13904, 1524},
          {16185, 2962, 392},
          {16377, 3440, 718, 124},
          {16384, 3615, 885, 241, 7},
          {16384, 3711, 980, 320, 15, 0},
          {16384, 3774, 1043, 376, 22, 1, 0}}}},
    {6, {{{12399, 1181},
          {15877, 2755, 334},
          {16357, 3390, 685, 112},
          {16383, 3601, 872, 232, 7},
          {16384, 3705, 974, 315, 15, 0},
          {16384, 3770, 1040, 373, 22, 1, 0}}}},
    {8, {{{9299, 664},
          {14528, 2175, 217},
          {16178, 3201, 591, 84},
          {16372, 3553, 832, 208, 5},
          {16384, 3687, 957, 301, 14, 0},
          {16384, 3761, 1031, 365, 21, 1, 0}}}},
};
// clang-format on

constexpr PadeChoice Plain(u8 order) { return {order, 8, PadeKind::kPlain}; }
constexpr PadeChoice Chebyshev(u8 order, u8 range) { return {order, range, PadeKind::kChebyshev}; }

// Level 1 takes the default branch, as does a level without a case. At 16000 Hz it gets order 3
// for both stages, with range 4 for the first and 5 for the second.
FilterConfig BuiltInConfig(u32 level, u32 rate) {
  const u8 range = rate == 8000 ? 4 : 5;
  switch (level) {
    case 0:
      return {Chebyshev(3, 4), Chebyshev(2, range)};
    case 2:
      return {Plain(3), Plain(4)};
    case 3:
      return {Plain(3), Plain(5)};
    case 4:
      return {Chebyshev(3, 4), Chebyshev(7, 5)};
    default:
      return {Chebyshev(3, 4), Chebyshev(3, range)};
  }
}

// Three digits with a separator between them. Any other character gives a number that no table has.
PadeChoice ReadChoice(std::string_view text) {
  // The text must have at least five characters. "3,4,1" gives order 3, range 4 and kind 1, while
  // a comma in a digit's place wraps around to 252.
  return {u8(text[0] - '0'), u8(text[2] - '0'), PadeKind(text[4] - '0')};
}

template <size_t N>
const PadeRow* RowOf(const std::array<PadeRow, N>& rows, size_t first_order, size_t order) {
  // The lower bound is tested first, because the unsigned difference would wrap for a smaller
  // order. With a first order of 3, order 5 is row 2.
  return order >= first_order && order - first_order < N ? &rows[order - first_order] : nullptr;
}

}  // namespace

std::optional<FilterConfig> mlsa_filter_consult(u32 level, u32 rate, std::string_view settings) {
  return settings.empty() ? BuiltInConfig(level, rate) : mlsa_filter_mlp_fill(level, settings);
}

std::optional<FilterConfig> mlsa_filter_mlp_fill(u32 level, std::string_view settings) {
  constexpr std::string_view kLevelLetters = "XLMHU";
  constexpr size_t kRecordSize = 16, kFirstStageAt = 3, kSecondStageAt = 9;
  // The level is checked before it indexes the letters. The exact length lets the loop remove
  // whole records until nothing is left.
  if (level >= kQualityLevelCount || settings.size() != kQualityLevelCount * kRecordSize) {
    return std::nullopt;
  }
  for (; !settings.empty(); settings.remove_prefix(kRecordSize)) {
    // Records may stand in a different order from the letters; the first with the right letter is
    // taken.
    if (settings.front() != kLevelLetters[level]) continue;
    return FilterConfig{ReadChoice(settings.substr(kFirstStageAt)),
                        ReadChoice(settings.substr(kSecondStageAt))};
  }
  return std::nullopt;
}

const PadeRow* mlsa_pickPadeApproximation(PadeChoice choice) {
  if (choice.kind == PadeKind::kPlain) return RowOf(g_pade, kMinPlainOrder, choice.order);
  // The kind may come from a character of the settings, so it can be neither of the enum's values.
  if (choice.kind != PadeKind::kChebyshev) return nullptr;
  for (const ChebyshevFamily& family : g_ChebyPade) {
    // The range has to match exactly: 7 has no family and gives null, not the row of a neighbour.
    if (family.range == choice.range) return RowOf(family.rows, kMinPadeOrder, choice.order);
  }
  return nullptr;
}

i32 tts_kx_getAlpha(u32 rate) {
  struct Warping {
    u32 rate;
    i32 alpha;
  };
  // 0.31, 0.35, 0.36, 0.37, 0.42 and 0.44
  constexpr Warping kWarpings[] = {{8000, 5200937},  {10000, 5872026}, {11025, 6039798},
                                   {12000, 6207570}, {16000, 7046431}, {22050, 7381975}};
  for (const Warping& warping : kWarpings) {
    // Rates are not interpolated. At 16000 Hz the result is 0.42 * 2^24, rounded to 7046431; the
    // filter's initialisation takes 0 as a failure.
    if (warping.rate == rate) return warping.alpha;
  }
  return 0;
}

}  // namespace kx::mlsa
