// A vowel for the MLSA vocoder, and the spectrum that it should have.
#pragma once

#include "datakit/excitation/excitation_writer.h"
#include "tests/support/signals.h"

namespace kx::mlsa::model {

struct MelCepstrum {
  // The filter's gain at a frequency given as a fraction of the sample rate.
  double Amplitude(double frequency, double alpha) const {
    const double w = 2 * std::numbers::pi * frequency;
    const double warped = w + 2 * std::atan2(alpha * std::sin(w), 1 - alpha * std::cos(w));
    return std::exp(test::Dft(c, warped / (2 * std::numbers::pi)).real());
  }

  std::vector<i32> Fixed(int fraction_bits = 22) const {
    std::vector<i32> values;
    for (const double value : c) values.push_back(i32(std::ldexp(value, fraction_bits)));
    return values;
  }

  std::vector<double> c;
};

// A falling spectrum with two formants. `depth` 1 spans about 50 dB.
inline MelCepstrum Vowel(double depth = 1, int order = 24, double c0 = 7) {
  MelCepstrum vowel{{c0}};
  for (int n = 1; n <= order; ++n) {
    const double poles = std::cos(n * 0.55) + std::cos(n * 1.45);
    vowel.c.push_back(depth * (1.4 * std::pow(0.9, n) * poles + 0.6 * std::pow(0.6, n)) / n);
  }
  return vowel;
}

inline MelCepstrum Flat(double c0 = 7) { return Vowel(0, 24, c0); }

// Excitation data whose voiced periods are a bare impulse.
inline datakit::Bytes ImpulseExcitation() {
  return datakit::WriteExcitation({{.pulse = {1}, .noise_filter = {0}}});
}

}  // namespace kx::mlsa::model
