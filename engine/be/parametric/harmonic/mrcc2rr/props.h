// The settings of the cepstrum-to-harmonics stage, named after the voice's configuration keys.
#pragma once

#include <string_view>

#include "be/parametric/harmonic/units.h"

namespace kx::harmonic {

// Which energy terms come before the cepstrum. Only the first is used: the log2 of the energy.
enum class EnergyMode : i32 {
  kNone = 0,
  kRr = 1,          // one term
  kC0 = 2,          // one term; such frames cannot be solved
  kRrEnvelope = 3,  // two terms
};

struct Mrcc2RrProps {
  // An `fft_size` of 0 or less stands for the rate's own. An unknown rate changes nothing.
  Status SetSampleRateDependentParams(i32 rate, i32 new_fft_size);

  // "PROD_CODE" is a sample rate, "SIZE" is AMPPAR_SIZE, and "ENERGY_MODE" is "EN_RR", "EN_C0" or
  // "EN_RR_ENV". Other keys are ignored.
  Status SetProperty(std::string_view key, std::string_view value);

  i32 bin_count() const { return fft_size / 2 + 1; }

  i32 sample_rate = 0;
  i32 fft_size = 0;
  i32 amppar_size = -1;  // energy terms and coefficients in a frame
  i32 amppar_bits = 24;  // their fraction bits
  bool phspar_use = true;
  bool amppar_use = true;
  EnergyMode amppar_energy = EnergyMode::kRr;
  bool spcpar_freqwarp = true;

  // Q15 factors.
  i32 amppar_enhance_alpha = kOneQ15;  // coefficient n is multiplied by its n-th power
  i32 amppar_enhance_alpha_unvoiced = kOneQ15;
  i32 amppar_enhance_powspc = kOneQ15;  // on every coefficient
  i32 amppar_attenuate_uv = kOneQ15;    // on unvoiced frames, fading out into a voiced run
};

}  // namespace kx::harmonic
