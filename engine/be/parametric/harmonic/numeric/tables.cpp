#include "be/parametric/harmonic/numeric/tables.h"

#include "common/dsp/const_math.h"

namespace kx::harmonic {
namespace {

using namespace const_math;

constexpr SinTable MakeSinTable(i64 one) {
  SinTable table{};
  for (int i = 0; i < kPhaseCycle / 2; ++i) {
    const Real angle = 2 * kPi * i / kPhaseCycle;
    const auto re = static_cast<i32>(std::min(one, Round(kOneQ15 * Cos(angle))));
    const auto im = static_cast<i32>(std::min(one, Round(kOneQ15 * Sin(angle))));
    table[i] = {re, im};
    table[i + kPhaseCycle / 2] = {-re, -im};
  }
  return table;
}

// The sum of twelve uniform values: as good as Gaussian, with a deviation of 1.
constexpr Real NextGaussian(Random& random) {
  Real sum = 0;
  for (int i = 0; i < 12; ++i) sum += random.Next() / 4294967296.0L - 0.5L;
  return sum;
}

// The first entries are fixed. The others are drawn, then moved and stretched so that the whole
// table has exactly the mean and the deviation that it should.
constexpr auto MakeNormalNoise() {
  constexpr Real kDeviation = 8190;
  constexpr Real kLargestDraw = 2.7;  // deviations
  constexpr size_t kFixedCount = 5;
  std::array<i32, 256> table{12044, -6639, -10455, 14109, 835};
  std::array<Real, table.size() - kFixedCount> draws{};

  Random random;
  Real draw_mean = 0;
  for (Real& draw : draws) {
    do draw = NextGaussian(random);
    while (draw < -kLargestDraw || draw > kLargestDraw);
    draw_mean += draw / draws.size();
  }
  Real draw_power = 0;
  for (const Real draw : draws) draw_power += (draw - draw_mean) * (draw - draw_mean);

  Real mean = 0;
  Real power = table.size() * kDeviation * kDeviation;
  for (const Real fixed : table) {
    mean -= fixed / draws.size();
    power -= fixed * fixed;
  }
  const Real stretch = Exp(Log(power / draw_power) / 2);
  for (size_t i = 0; i < draws.size(); ++i) {
    table[kFixedCount + i] = Round(mean + stretch * (draws[i] - draw_mean));
  }
  return table;
}

constexpr auto MakeDeemphasisResponse() {
  constexpr Real a = 0.97L;
  std::array<i32, 256> table{};
  for (size_t k = 0; k < table.size(); ++k) {
    const Real power = (1 - a) * (1 - a) / (1 + a * a - 2 * a * Cos(kPi * k / table.size()));
    table[k] = Saturate16(Round(kOneQ15 * power));
  }
  return table;
}

}  // namespace

constexpr SinTable kSinTable = MakeSinTable(kOneQ15 - 1);
constexpr SinTable kExactSinTable = MakeSinTable(kOneQ15);
constexpr std::array<i32, 256> alfNormalNoise = MakeNormalNoise();
constexpr std::array<i32, 256> alDeemphFilterFreqResponse = MakeDeemphasisResponse();

}  // namespace kx::harmonic
