/*
 * Builds pairs of pulse and noise filters for bands of rising voiced frequency and packs them into
 * a RIFF file as 16-bit fixed-point words. DesignExcitation makes the taps as doubles, and
 * WriteExcitation takes the common lengths from the first band, writes them in a header chunk and
 * then stores band after band. Each shape goes through WriteShape, which returns the gain that the
 * band's record needs, so both shapes are written before the edge and the gains.
 */
#include "datakit/excitation/excitation_writer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace kx::datakit {
namespace {

constexpr double kPulseScale = 1 << 15;
constexpr double kFilterScale = 1 << 16;
constexpr double kGainScale = 1 << 14;
// An edge of 1 becomes 2^31, which fits an unsigned 32-bit field but not a signed one.
constexpr double kEdgeScale = 1u << 31;
constexpr long kFullScale = 32767;
constexpr int kRequiredFlag = 1;

// Writes the values as running exclusive-ors, scaled down where they would not fit. Returns the Q14
// gain that makes up for that.
long WriteShape(ByteWriter& out, const std::vector<double>& values, double scale) {
  double peak = 0;
  for (const double value : values) peak = std::max(peak, std::abs(value) * scale);
  if (peak > 2.0 * (kFullScale + 1)) throw std::out_of_range("excitation value too large");
  // A pulse peak of 1.5 scales to 49152, so the gain is 49152 / 32767 in Q14, or 24577, and the
  // peak is stored as 32767. Shapes that fit keep a gain of 16384, which is one.
  const long gain =
      std::min(std::lround(std::max(peak / kFullScale, 1.0) * kGainScale), kFullScale);

  long running = 0;
  for (const double value : values) {
    // Each word is the exclusive-or of all values so far: 5 and 7 are stored as 5 and 2. The clamp
    // is needed because the gain is rounded and capped, which can leave a peak just above full
    // scale.
    running ^= std::clamp(std::lround(value * scale * kGainScale / gain), -kFullScale, kFullScale);
    out.I16(running);
  }
  return gain;
}

// A sinc under a Hann window.
std::vector<double> LowPass(double cutoff, int length) {
  using std::numbers::pi;
  std::vector<double> taps;
  for (int n = -length / 2; n <= length / 2; ++n) {
    // Dividing by length + 1 keeps the two end taps above zero; with 41 taps, n runs from -20 to
    // 20 over a period of 42.
    const double window = 0.5 + 0.5 * std::cos(2 * pi * n / (length + 1));
    // At n = 0 the sinc would divide zero by zero, so its limit is used.
    taps.push_back(n == 0 ? 2 * cutoff : window * std::sin(2 * pi * cutoff * n) / (pi * n));
  }
  return taps;
}

}  // namespace

std::vector<ExcitationBand> DesignExcitation(int band_count, int length) {
  std::vector<ExcitationBand> bands;
  for (int number = 1; number <= band_count; ++number) {
    ExcitationBand band{.upper_edge = 0.5 * number / band_count};
    band.pulse = LowPass(band.upper_edge, length);
    for (const double tap : band.pulse) band.noise_filter.push_back(-tap);
    // The noise filter is a unit impulse less the low pass. The impulse has to sit on the centre
    // tap, index 20 of 41, for the two filters to add up to it.
    band.noise_filter[length / 2] += 1;
    bands.push_back(band);
  }
  // The vocoder's measure of half the sample rate may be a little more than a half.
  if (!bands.empty()) bands.back().upper_edge = 1;
  return bands;
}

Bytes WriteExcitation(const std::vector<ExcitationBand>& bands, const RiffOptions& options) {
  if (bands.empty()) throw std::invalid_argument("an excitation needs a band");
  const std::size_t pulse_length = bands.front().pulse.size();
  const std::size_t tap_count = bands.front().noise_filter.size();

  RiffWriter riff("HMEX", options);
  riff.Chunk("EXHD", [&] {
    riff.StringZ("mixed excitation").U32(bands.size());
    riff.I16(pulse_length).U16(0).I16(tap_count).U16(0).U16(0).U16(kRequiredFlag);
  });
  riff.Chunk("EXDT", [&] {
    for (const ExcitationBand& band : bands) {
      // The header holds one length for all pulses and one for all filters, so a band that differs
      // could not be described.
      if (band.pulse.size() != pulse_length || band.noise_filter.size() != tap_count) {
        throw std::invalid_argument("the bands of an excitation differ in length");
      }
      const long pulse_gain = WriteShape(riff, band.pulse, kPulseScale);
      const long noise_gain = WriteShape(riff, band.noise_filter, kFilterScale);
      riff.U32(std::llround(band.upper_edge * kEdgeScale)).I16(pulse_gain).I16(noise_gain);
    }
  });
  return riff.Finish();
}

// The rate is cut to whole kilohertz: 22050 gives a name that ends in "bet3f22".
std::string ExcitationName(int sample_rate, const std::string& quality) {
  return "synth/" + quality + "/fxd/bet3f" + std::to_string(sample_rate / 1000);
}

}  // namespace kx::datakit
