/*
 * Converts 16-bit PCM, low byte first, to 4-bit ADPCM codes at a reduced rate, and turns codes
 * back into PCM without restoring the rate. Coding passes each sample through RateReducer, encodes
 * the kept ones with Codec and packs two codes into a byte. Encoder and decoder share the
 * prediction and the step index, which each code changes, so a stream must be decoded in order
 * from its beginning.
 */
#include "adpcm.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace adpcm {
namespace {

constexpr std::array<int, 89> kStepSizes = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int kLastStepIndex = kStepSizes.size() - 1;
// Magnitudes 0 to 3 shrink the next step by one table entry; 4 to 7 widen it by 2 to 8 entries.
constexpr std::array<int, 8> kIndexAdjustments = {-1, -1, -1, -1, 2, 4, 6, 8};  // by magnitude

constexpr int kSignBit = 8;
constexpr int kTopMagnitudeBit = 4;
constexpr int kMagnitudeMask = 7;
constexpr int kCodeBits = 4;
constexpr int kCodeMask = 0x0F;

constexpr std::uint64_t kCycleLength = 25;
// Nine of 25 samples remain, which turns 22050 per second into 7938.
constexpr std::uint64_t kDropsPerCycle = 16;

constexpr std::size_t kBlockSize = 16384;  // even, so that no sample straddles two blocks

// Calls convert(input block, output block) for each block of the input and writes its output.
template <typename Convert>
void ConvertBlocks(std::istream& in, std::ostream& out, Convert convert) {
  std::string input(kBlockSize, '\0');
  std::string output;
  while (in && out) {
    in.read(input.data(), kBlockSize);
    output.clear();
    // The last read usually comes back short and ends the loop, yet its bytes are still converted,
    // as gcount tells how many arrived. An empty input gives one call with an empty block.
    convert(std::string_view(input.data(), static_cast<std::size_t>(in.gcount())), output);
    out << output;
  }
}

std::int16_t SampleAt(std::string_view bytes, std::size_t offset) {
  const auto low = static_cast<std::uint8_t>(bytes[offset]);
  const auto high = static_cast<std::uint8_t>(bytes[offset + 1]);
  // The bytes are made unsigned first; a negative low byte would otherwise set all the high bits.
  return static_cast<std::int16_t>(high << 8 | low);
}

void AppendSample(std::int16_t sample, std::string& bytes) {
  bytes.push_back(static_cast<char>(sample));
  bytes.push_back(static_cast<char>(sample >> 8));
}

}  // namespace

std::uint8_t Codec::ADPCMEncoder(std::int16_t sample) {
  std::uint8_t code = sample < predicted_ ? kSignBit : 0;
  int distance = std::abs(sample - predicted_);
  // Each bit is worth half the one before. From prediction 0 and step 7, sample 10 sets bit 4 and
  // leaves 3, then sets bit 2 for step 3 and leaves 0: code 6.
  for (int bit = kTopMagnitudeBit, step = kStepSizes[step_index_]; bit != 0; bit /= 2, step /= 2) {
    if (distance < step) continue;
    code |= bit;
    distance -= step;
  }
  // Moves the state just as the reader of the code will, so that the next distance is measured
  // from the decoded value and rounding errors do not pile up.
  ADPCMDecoder(code);
  return code;
}

std::int16_t Codec::ADPCMDecoder(std::uint8_t code) {
  int step = kStepSizes[step_index_];
  // Even magnitude 0 moves the prediction by an eighth of a step. Code 6 at step 7 gives 0 + 7 + 3
  // = 10.
  int delta = step / 8;
  for (int bit = kTopMagnitudeBit; bit != 0; bit /= 2, step /= 2) {
    if (code & bit) delta += step;
  }
  using Limits = std::numeric_limits<std::int16_t>;
  predicted_ += (code & kSignBit) ? -delta : delta;
  predicted_ = std::clamp<int>(predicted_, Limits::min(), Limits::max());
  step_index_ += kIndexAdjustments[code & kMagnitudeMask];
  // Keeps the table access in range: code 0 at index 0 would otherwise lead to -1.
  step_index_ = std::clamp(step_index_, 0, kLastStepIndex);
  return static_cast<std::int16_t>(predicted_);
}

// A drop falls due every 25/16 samples. Integers keep that exact for an input of any length.
bool RateReducer::reduceFrequency8000() {
  // Sample 1 is kept, as 16 > 25 is false; sample 2 is dropped, as 32 > 25.
  const bool drop = kDropsPerCycle * seen_ > kCycleLength * (dropped_ + 1);
  ++seen_;
  if (drop) ++dropped_;
  return !drop;
}

void codePcm(std::istream& pcm, std::ostream& codes) {
  RateReducer reducer;
  Codec codec;
  // Lives outside the lambda so that a pair may span two blocks. A code left alone at the end of
  // the input is not written.
  std::optional<std::uint8_t> high_nibble;
  ConvertBlocks(pcm, codes, [&](std::string_view input, std::string& output) {
    for (std::size_t i = 0; i + 1 < input.size(); i += sizeof(std::int16_t)) {
      // Asked for every sample, since the reducer counts them; dropped ones never reach the codec.
      if (!reducer.reduceFrequency8000()) continue;
      const std::uint8_t code = codec.ADPCMEncoder(SampleAt(input, i));
      if (high_nibble) {
        output.push_back(static_cast<char>(*high_nibble << kCodeBits | code));
        high_nibble.reset();
      } else {
        high_nibble = code;
      }
    }
  });
}

void decodeAdpcm(std::istream& codes, std::ostream& pcm) {
  Codec codec;
  ConvertBlocks(codes, pcm, [&](std::string_view input, std::string& output) {
    for (const char pair : input) {
      // The mask also removes the sign bits that shifting a negative char brings in.
      AppendSample(codec.ADPCMDecoder((pair >> kCodeBits) & kCodeMask), output);
      AppendSample(codec.ADPCMDecoder(pair & kCodeMask), output);
    }
  });
}

}  // namespace adpcm
