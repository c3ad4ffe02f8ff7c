// Converts the source's spectral densities to a vocoder's sample rate, frequency axis and order.
#pragma once

#include <functional>

#include "datakit/parametric/model_writer.h"
#include "samples/data/parametric/source_model.h"

namespace kx::samples {

// Where a first-order all-pass filter moves an angular frequency.
double Warp(double angle, double warping);

struct SpectrumForm {
  enum class Kind {
    kFilter,     // the log amplitude is the sum of c(n) cos(nw)
    kHarmonics,  // it is twice that sum, and c(0) is the log of the frame's energy
  };

  Kind kind;
  std::size_t order;
  double hertz;
  std::function<double(double)> hertz_at;  // of an angle from 0 to pi on the cepstrum's axis
  double log_gain;                         // low enough that even the highest volume seldom clips
};

// The densities of each state.
std::vector<std::vector<datakit::SpectrumPdf>> ConvertSpectra(const SourceModel& model,
                                                              const SpectrumForm& form);

}  // namespace kx::samples
