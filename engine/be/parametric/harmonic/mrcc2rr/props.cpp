/*
 * Turns text keys and values of a voice's configuration into fields of the settings; the checks on
 * how they fit together come later, in the solver's Init.
 */
#include "be/parametric/harmonic/mrcc2rr/props.h"

#include "common/base/numbers.h"

namespace kx::harmonic {
namespace {

// Names must match exactly, and none of them selects kNone.
std::optional<EnergyMode> FindEnergyMode(std::string_view name) {
  if (name == "EN_RR") return EnergyMode::kRr;
  if (name == "EN_C0") return EnergyMode::kC0;
  if (name == "EN_RR_ENV") return EnergyMode::kRrEnvelope;
  return std::nullopt;
}

}  // namespace

Status Mrcc2RrProps::SetSampleRateDependentParams(i32 rate, i32 new_fft_size) {
  return SetRateAndFftSize(*this, rate, new_fft_size) ? Status::kOk : Status::kUnsupported;
}

Status Mrcc2RrProps::SetProperty(std::string_view key, std::string_view value) {
  // Passing the current FFT size on keeps one that was set before the rate.
  if (key == "PROD_CODE") return SetSampleRateDependentParams(tts_kx_cstdlib_atoi(value), fft_size);
  if (key == "SIZE") amppar_size = tts_kx_cstdlib_atoi(value);
  if (key == "ENERGY_MODE") {
    const std::optional<EnergyMode> mode = FindEnergyMode(value);
    // An unknown name leaves the mode as it was.
    if (!mode) return Status::kUnsupported;
    amppar_energy = *mode;
  }
  return Status::kOk;
}

}  // namespace kx::harmonic
