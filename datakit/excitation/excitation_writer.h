// Writes the MLSA vocoder's excitation data, a RIFF file of the form "HMEX".
//
//   Bytes file = WriteExcitation(DesignExcitation(16, 41));
//   install it under ExcitationName(16000)
#pragma once

#include <string>

#include "datakit/riff_writer.h"

namespace kx::datakit {

// What the vocoder uses while the maximum voiced frequency is in one band. With a pulse and a noise
// filter of {1}, the output has an RMS of 0.5 exp(c0) from the pulses and 0.58 exp(c0) from the
// noise. Such a pulse clips in periods of over 256 samples.
struct ExcitationBand {
  double upper_edge = 0.5;           // as a fraction of the sample rate
  std::vector<double> pulse;         // each value below 2 in size
  std::vector<double> noise_filter;  // each value up to 1 in size
};

// Bands of equal width up to half the sample rate, each a pair of linear-phase filters of `length`
// taps (odd) that sum to one: the pulse is the low pass at the band's edge, the noise gets the
// rest.
std::vector<ExcitationBand> DesignExcitation(int band_count, int length);

// The bands are in rising order. Throws std::invalid_argument unless there is one, all pulses have
// one length and all filters another, and std::out_of_range for a value that is too large.
Bytes WriteExcitation(const std::vector<ExcitationBand>& bands, const RiffOptions& options = {});

// The broker string under which the vocoder looks for the file.
std::string ExcitationName(int sample_rate, const std::string& quality = "med");

}  // namespace kx::datakit
