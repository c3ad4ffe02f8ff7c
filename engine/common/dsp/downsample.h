// Halves the sampling rate of a Vect with a symmetric half-band filter.
//
// The filter's products are scaled down so far that, for 16-bit samples, each is 0 or -1: an output
// value is in effect half of an even input sample. The time-scaler's choice of segments, and so its
// output, depends on exactly these values.
#pragma once

#include "common/dsp/vect.h"

namespace kx {

class Downsample {
 public:
  enum class Type : u8 { kCorrelation, kStage1, kStage2, kStage3 };

  // The first half of the filter, Q15, outermost tap first. It is not copied.
  explicit constexpr Downsample(std::span<const i16> coefficients) : coefficients_(coefficients) {}
  static Downsample Generate(Type type);

  // Fills `out`, at its present length, from source[first] on. Beyond its ends the source is 0.
  void VectorNC(const Vect& source, Vect& out, size_t first = 0) const;

  // Makes `out` the decimated source[first..last]; an empty vector when that is not in the source.
  ErrorCode Vector(const Vect& source, size_t first, size_t last, Vect& out) const;

  // The same by 2^stages, through the first one to three stage filters.
  static ErrorCode CascadeVector(u32 stages, const Vect& source, size_t first, size_t last,
                                 Vect& out);

 private:
  void AddFilteredOddSamples(std::span<const i32> source, size_t first, std::span<i32> out) const;

  std::span<const i16> coefficients_;
};

}  // namespace kx
