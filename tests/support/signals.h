// Test signals, and the measurements that tests make on speech.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "common/base/types.h"

namespace kx::test {

using Pcm = std::vector<i16>;

// A vowel-like tone with three harmonics. Its pitch moves by `glide_hz` every second, so that with
// a glide no two stretches are alike.
inline Pcm Voiced(size_t length, double rate, double pitch_hz, double glide_hz = 0) {
  Pcm pcm(length);
  for (size_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double phase = 2 * std::numbers::pi * (pitch_hz + glide_hz * t / 2) * t;
    pcm[i] = static_cast<i16>(9000 * std::sin(phase) + 5000 * std::sin(2 * phase + 1) +
                              2000 * std::sin(3 * phase + 2));
  }
  return pcm;
}

// The ratio, in dB, of the reference's energy to that of its difference from `actual`.
template <class Reference, class Actual>
double SnrDb(const Reference& reference, const Actual& actual) {
  if (reference.size() != actual.size()) return -INFINITY;
  double signal = 0;
  double noise = 1e-9;
  for (size_t i = 0; i < reference.size(); ++i) {
    const double wanted = reference[i];
    signal += wanted * wanted;
    noise += (wanted - actual[i]) * (wanted - actual[i]);
  }
  return 10 * std::log10(signal / noise);
}

// The period in samples, from `shortest` to `longest`, after which the signal repeats best.
inline size_t PeriodOf(std::span<const i16> pcm, size_t shortest, size_t longest) {
  std::vector<double> differences;
  for (size_t lag = shortest; lag <= longest; ++lag) {
    double sum = 0;
    for (size_t i = 0; i + longest < pcm.size(); ++i) sum += std::abs(pcm[i] - pcm[i + lag]);
    differences.push_back(sum);
  }
  return shortest +
         static_cast<size_t>(std::ranges::min_element(differences) - differences.begin());
}

// The sum of x[t] e^(-2 pi i t cycles_per_sample).
template <class Samples>
std::complex<double> Dft(const Samples& x, double cycles_per_sample) {
  double re = 0, im = 0, angle = 0;
  for (const double sample : x) {
    re += sample * std::cos(angle);
    im -= sample * std::sin(angle);
    angle += 2 * std::numbers::pi * cycles_per_sample;
  }
  return {re, im};
}

inline double Db(double amplitude_ratio) { return 20 * std::log10(amplitude_ratio); }

inline double Rms(std::span<const i16> pcm) {
  double sum = 0;
  for (const double sample : pcm) sum += sample * sample;
  return std::sqrt(sum / pcm.size());
}

// Measures sinusoids in a signal, through a Hann window over all of it.
class Analyser {
 public:
  Analyser(std::span<const i16> pcm, double rate) : rate_(rate) {
    for (size_t t = 0; t < pcm.size(); ++t) {
      windowed_.push_back(pcm[t] * (1 - std::cos(2 * std::numbers::pi * t / pcm.size())) * 2 /
                          pcm.size());
    }
  }

  double Amplitude(double hz) const { return std::abs(Dft(windowed_, hz / rate_)); }

  double RmsAmplitude(double from, double to, double step) const {
    double sum = 0, count = 0;
    for (double hz = from; hz < to; hz += step, ++count) sum += std::pow(Amplitude(hz), 2);
    return std::sqrt(sum / count);
  }

 private:
  std::vector<double> windowed_;
  double rate_;
};

}  // namespace kx::test
