/*
 * Builds a mel curve for each supported sample rate at compile time and lets Init choose the one
 * that the header's lookups interpolate.
 */
#include "be/parametric/harmonic/mrcc2rr/mel_table.h"

#include "common/dsp/const_math.h"

namespace kx::harmonic {
namespace {

// Entry k is the warped place of frequency 16k. At 16000 Hz entry 1 stands for 7.8125 Hz and holds
// 16384 ln(1.01116) / ln(12.4286) = 72. The last entry is 16384, which still fits an i16.
constexpr auto MakeMelValues(i32 sample_rate) {
  using namespace const_math;
  constexpr Real kCornerHz = 700;
  std::array<i16, kNyquist / MelTable::kGridStep + 1> values{};
  const Real top = Log(1 + sample_rate / 2 / kCornerHz);
  for (size_t k = 0; k < values.size(); ++k) {
    const Real hz = Real(k) * MelTable::kGridStep * sample_rate / kOneQ15;
    values[k] = static_cast<i16>(Round(kNyquist * Log(1 + hz / kCornerHz) / top));
  }
  return values;
}

template <i32 kSampleRate>
constexpr auto kMelValues = MakeMelValues(kSampleRate);

struct RateValues {
  i32 sample_rate;
  std::span<const i16> values;
};

constexpr RateValues kRates[] = {{8000, kMelValues<8000>},
                                 {11000, kMelValues<11000>},
                                 {16000, kMelValues<16000>},
                                 {22000, kMelValues<22000>}};

}  // namespace

// An unlisted rate leaves the earlier table in place.
Status MelTable::Init(i32 sample_rate) {
  for (const RateValues& rate : kRates) {
    if (rate.sample_rate != sample_rate) continue;
    values_ = rate.values;
    return Status::kOk;
  }
  return Status::kNoTable;
}

}  // namespace kx::harmonic
