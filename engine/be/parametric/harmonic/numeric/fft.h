// The fixed-point real FFT and its inverse, in place, for 32 to 512 points.
//
// A spectrum of n points lies in one of two orders:
//   native: Re X(0) .. Re X(n/2), then Im X(n/2 - 1) down to Im X(1)
//   packed: Re X(0), Re X(n/2), then Re X(k) and Im X(k) for k = 1 .. n/2 - 1
#pragma once

#include <bit>
#include <span>

#include "be/parametric/harmonic/units.h"

namespace kx::harmonic {

constexpr bool IsFftSize(i64 size) {
  return size >= kMinFftSize && size <= kMaxFftSize && std::has_single_bit(static_cast<u64>(size));
}

// Samples to native order without scaling, and back with a division by the size. The magnitudes of
// the input must add up to less than 2^30. Data of any other size is left as it is.
void FixedRFFT(std::span<i32> data);
void FixedIRFFT(std::span<i32> data);

// The transforms for data of any magnitude: what would overflow is scaled down first.
class CallCfsv {
 public:
  // `data` has at most kMaxFftSize values, with `scale` fraction bits.
  explicit CallCfsv(std::span<i32> data, int scale = kQ15) : data_(data), scale_(scale) {}

  // False, with nothing done, unless the data has one of the FFT's sizes.
  bool rfft();
  bool rifft();

  int scale() const { return scale_; }
  void setScale(int scale);

  void changeOutputSampleOrder();  // native to packed
  void changeInputSampleOrder();   // packed to native

 private:
  bool MakeHeadroom();

  std::span<i32> data_;
  int scale_;
};

}  // namespace kx::harmonic
