// The number formats, limits, sample rates and results that all of the harmonic vocoder shares.
#pragma once

#include <optional>

#include "common/base/types.h"

namespace kx::harmonic {

inline constexpr int kQ10 = 10;  // factors
inline constexpr int kQ12 = 12;  // base-2 logarithms
inline constexpr int kQ15 = 15;  // gains, sines, and frequencies as fractions of the sample rate
inline constexpr i32 kOneQ10 = 1 << kQ10;
inline constexpr i32 kOneQ12 = 1 << kQ12;
inline constexpr i32 kOneQ15 = 1 << kQ15;

inline constexpr i32 kOneHz = 32;   // in Q5 Hz, the unit of line frequencies
inline constexpr i32 kOneBin = 16;  // lines are placed in sixteenths of an FFT bin
inline constexpr int kPhaseBits = 9;
inline constexpr i32 kPhaseCycle = 1 << kPhaseBits;

inline constexpr i32 kMinFftSize = 32;
inline constexpr i32 kMaxFftSize = 512;
inline constexpr i32 kMaxBinCount = kMaxFftSize / 2 + 1;
inline constexpr i32 kMaxFrameSize = 220;  // the longest window there is

// The stages' results. They never log, and the driver turns any failure into one result code.
enum class [[nodiscard]] Status{
    kOk = 0,
    kUnsupported = 1,  // or inconsistent
    kNoMemory = 2,
    kWrongCoefficientCount = 5,
    kNoCoefficients = 6,
    kNoTable = 7,  // for this sample rate, window length or FFT size
    kNoCepstrumSize = 8,
};

// What a sample rate implies. All zero for the rate 0, which stands for "not known yet".
struct RateDefaults {
  i32 sample_rate = 0;  // 11025 and 22050 Hz are computed as 11000 and 22000
  i32 fft_size = 0;
  i32 frame_size = 0;  // 5 ms
};

constexpr std::optional<RateDefaults> FindRateDefaults(i32 sample_rate) {
  switch (sample_rate) {
    case 0:
      return RateDefaults{};
    case 8000:
      return RateDefaults{8000, 256, 40};
    case 11000:
    case 11025:
      return RateDefaults{11000, 256, 55};
    case 16000:
      return RateDefaults{16000, 512, 80};
    case 22000:
    case 22050:
      return RateDefaults{22000, 512, 110};
    default:
      return std::nullopt;
  }
}

// Sets the `sample_rate` and `fft_size` of either stage's settings for `rate`; an `fft_size` of 0
// or less stands for the rate's own. Gives the rate's defaults; an unknown rate changes nothing.
template <class Props>
constexpr std::optional<RateDefaults> SetRateAndFftSize(Props& props, i32 rate, i32 fft_size) {
  const std::optional<RateDefaults> defaults = FindRateDefaults(rate);
  if (defaults) {
    props.sample_rate = defaults->sample_rate;
    props.fft_size = fft_size > 0 ? fft_size : defaults->fft_size;
  }
  return defaults;
}

}  // namespace kx::harmonic

// Returns from the calling function when the expression gives a Status other than kOk.
#define KX_TRY_STATUS(...)                                      \
  do {                                                          \
    if (const ::kx::harmonic::Status kx_status = (__VA_ARGS__); \
        kx_status != ::kx::harmonic::Status::kOk)               \
      return kx_status;                                         \
  } while (false)
