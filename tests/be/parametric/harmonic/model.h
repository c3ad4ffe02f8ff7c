// The harmonic vocoder's mathematics in floating point, and a vowel to try it on.
#pragma once

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "be/parametric/harmonic/frames.h"
#include "tests/support/signals.h"

namespace kx::harmonic::model {

inline constexpr double kTwoPi = 2 * std::numbers::pi;
inline constexpr int kRate = 22000;

using test::Dft;

struct Cepstrum {
  // The base-2 logarithm of the minimum-phase filter's response.
  std::complex<double> Log2Response(double hz, int rate = kRate, bool warp = true) const {
    const double place = warp ? std::log1p(hz / 700) / std::log1p(rate / 1400.0) : 2 * hz / rate;
    std::vector<double> series{0};
    series.insert(series.end(), c.begin(), c.end());
    return 2.0 * Dft(series, place / 2);
  }
  double Amplitude(double hz) const { return std::exp2(Log2Response(hz).real()); }
  double Cycles(double hz, int rate = kRate, bool warp = true) const {
    return Log2Response(hz, rate, warp).imag() * std::numbers::ln2 / kTwoPi;
  }

  // A frame's values in Q24, for an energy given as an amplitude.
  std::vector<i32> Coefficients(double energy) const {
    std::vector<i32> values{static_cast<i32>(2 * std::log2(energy) * (1 << 24))};
    for (const double value : c) values.push_back(static_cast<i32>(value * (1 << 24)));
    return values;
  }

  std::vector<double> c;  // from c1 on
};

inline constexpr int kOrder = 24;

// A falling spectrum with two formants, at these places on the mel axis (0 to 1).
inline Cepstrum Vowel(double first = 0.24, double second = 0.42) {
  Cepstrum vowel;
  for (int n = 1; n <= kOrder; ++n) {
    const double poles = std::cos(n * kTwoPi * first / 2) + std::cos(n * kTwoPi * second / 2);
    vowel.c.push_back(0.7 * (std::pow(0.9, n) * poles + std::pow(0.7, n)) / n);
  }
  return vowel;
}

// The peak amplitudes of harmonics 1, 2, ... below the guard band, in a frame of this energy.
inline std::vector<double> HarmonicAmplitudes(const Cepstrum& cepstrum, double f0, double energy) {
  std::vector<double> amplitudes;
  double power = 0;
  for (int h = 1; h * f0 < kRate / 2 - 130; ++h) {
    amplitudes.push_back(cepstrum.Amplitude(h * f0));
    power += amplitudes.back() * amplitudes.back();
  }
  for (double& amplitude : amplitudes) amplitude *= 2 * energy / std::sqrt(power);
  return amplitudes;
}

// A steady vowel without noise, whose first pulse comes at sample 0.
inline std::vector<double> SteadyWave(const Cepstrum& cepstrum, double f0, double energy,
                                      size_t length) {
  std::vector<double> wave(length);
  double hz = 0;
  for (const double amplitude : HarmonicAmplitudes(cepstrum, f0, energy)) {
    hz += f0;
    const double cycles = cepstrum.Cycles(hz);
    for (size_t t = 0; t < length; ++t) {
      wave[t] += amplitude * std::cos(kTwoPi * (hz * t / kRate + cycles));
    }
  }
  return wave;
}

inline MrccInput Input(std::span<const i32> coefficients, double f0, i32 mvf = 4000) {
  return {.coefficients = coefficients,
          .pitch = static_cast<i32>(std::lround(f0 * 128)),
          .pitch_form = PitchForm::kFrequency,
          .max_voiced_frequency = f0 > 0 ? mvf : 0};
}

}  // namespace kx::harmonic::model
