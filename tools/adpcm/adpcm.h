// IMA ADPCM: the one-sample codec, the rate reducer, and the conversion of whole streams.
//
// A PCM stream holds 16-bit little-endian samples; an ADPCM stream holds two 4-bit codes a byte,
// the first in the high nibble. Neither has a header.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

namespace adpcm {

// The state of one direction. The encoder tracks the decoder, so both are the same machine.
class Codec {
 public:
  std::uint8_t ADPCMEncoder(std::int16_t sample);
  std::int16_t ADPCMDecoder(std::uint8_t code);

 private:
  int predicted_ = 0;
  int step_index_ = 0;
};

// Thins 22050 Hz to about 8 kHz by keeping 9 samples of every 25, without filtering.
class RateReducer {
 public:
  // Whether to keep the next sample of the input.
  bool reduceFrequency8000();

 private:
  std::uint64_t seen_ = 0;
  std::uint64_t dropped_ = 0;
};

// Both work block by block until the input ends or a stream fails; the streams' states tell which.
// Thins and encodes. A trailing odd byte is ignored, and an odd last code is not written.
void codePcm(std::istream& pcm, std::ostream& codes);
void decodeAdpcm(std::istream& codes, std::ostream& pcm);

}  // namespace adpcm
