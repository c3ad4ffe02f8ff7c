/*
 * Solves one trajectory in 64-bit fixed point, with the intermediate results kept in the frames'
 * own rows. mlpg2 builds the banded system from the densities, factorises it, then substitutes
 * forward and backward. Each step reads what the one before it left in the rows, so their order is
 * fixed. The shifts in the helpers rely on means in Q24 and inverse variances in Q12.
 */
#include "be/parametric/select/mlpg.h"

#include "be/parametric/models/fixed_point.h"

namespace kx {
namespace {

enum Window { kStatic, kSlope, kCurvature };

// The window coefficients (Q32) and their products (Q24). Each falls just short of its value.
constexpr i64 kHalfQ32 = 0x7fffff00;
constexpr i64 kMinusTwoQ32 = -0x1fffffe00;
constexpr i64 kQuarter = 0x3fffff;
constexpr i64 kOne = 0xffffff;
constexpr i64 kTwo = 0x1fffffe;
constexpr i64 kFour = 0x3fffffc;
constexpr i64 kExactlyOne = 1 << 24;

// Sharp densities of large values need more than 64 bits in between.
using i128 = __int128;
using u128 = unsigned __int128;

// The factors are sign-extended to 128 bits, so the product is exact before the shift, which
// rounds down. Only the low 64 bits of the result are kept.
constexpr i64 Product(i64 a, i64 b, int shift) { return i64(i128(u128(a) * u128(b)) >> shift); }
constexpr i64 Minus(i64 a, i64 b) { return i64(u64(a) - u64(b)); }

constexpr i64 Weight(const Gaussian& gaussian, i64 factor_q32) {
  return Product(gaussian.inverse_variance, factor_q32, 32);
}
constexpr i64 Term(const Gaussian& gaussian, i64 factor) {
  return gaussian.inverse_variance * factor >> 12;
}
constexpr i64 Pull(const Gaussian& gaussian, i64 weight) {
  return Product(gaussian.mean, weight, 12);
}
constexpr i64 Pull(const Gaussian& gaussian) { return Pull(gaussian, gaussian.inverse_variance); }

// A Q24 quotient with twenty significant fractional bits.
constexpr i64 Divide(i64 value, i64 diagonal) {
  // The four bits taken from the divisor leave room to shift the value by 16. One by two: (1 <<
  // 40) / (2 << 20) is 1 << 19, and the last shift makes it 1 << 23, a half in Q24. A diagonal
  // from 0 to 15 would become a zero divisor, hence the 1.
  const i64 divisor = diagonal >> 4;
  return Quotient(value << 16, divisor != 0 ? divisor : 1) << 4;
}

// What a row with this diagonal and these factors takes from a later one.
constexpr i64 Eliminated(i64 diagonal, i64 a, i64 b) {
  return Product(diagonal >> 3, Product(a >> 3, b >> 3, 21), 18);
}

}  // namespace

void PStream::mlpg2() {
  assert(filled_ == frames_.size());
  // The forward step reads frames_[1] without asking, and a lone frame has no neighbours to be
  // smoothed against.
  if (frames_.size() < 2) {
    for (Frame& frame : frames_) frame.value = frame.gaussians[kStatic].mean;
    return;
  }
  ConstW_Calc_R_and_r();
  ConstW_Cholesky();
  ConstW_Cholesky_forward();
  ConstW_Cholesky_backward();
}

void PStream::ConstW_Calc_R_and_r() {
  for (size_t t = 0; t < frames_.size(); ++t) {
    Frame& frame = frames_[t];
    const WindowGaussians& own = frame.gaussians;
    // The frame's own slope density plays no part in its row, as the slope window is 0 at its
    // centre.
    const i64 own_curvature = Weight(own[kCurvature], kMinusTwoQ32);
    frame.right = Pull(own[kStatic]) + Pull(own[kCurvature], own_curvature);
    frame.diagonal = Term(own[kStatic], kExactlyOne) + Term(own[kCurvature], kFour);
    frame.first = frame.second = 0;
    if (t > 0) {
      const auto& [_, slope, curvature] = frames_[t - 1].gaussians;
      frame.right += Pull(slope, Weight(slope, kHalfQ32)) + Pull(curvature);
      frame.diagonal += Term(slope, kQuarter) + Term(curvature, kExactlyOne);
    }
    if (t + 1 < frames_.size()) {
      const auto& [_, slope, curvature] = frames_[t + 1].gaussians;
      frame.right += Pull(slope, Weight(slope, -kHalfQ32)) + Pull(curvature);
      frame.diagonal += Term(slope, kQuarter) + Term(curvature, t == 0 ? kOne : kExactlyOne);
      // Two windows cover both t and t + 1 with non-zero coefficients: the curvatures at t and at
      // t + 1, each giving 1 * -2. For t and t + 2 it is only the windows centred on t + 1: the
      // slope gives -1/2 * 1/2, the curvature 1 * 1.
      frame.first = Term(curvature, -kTwo) + (own_curvature << 12);
      frame.second = Term(slope, -kQuarter) + Term(curvature, kOne);
    }
  }
}

void PStream::ConstW_Cholesky() {
  for (size_t t = 0; t < frames_.size(); ++t) {
    Frame& row = frames_[t];
    // Rows go from first to last because each needs the finished diagonal and the already divided
    // factors of the two rows above.
    if (t >= 1) {
      const Frame& above = frames_[t - 1];
      row.diagonal = Minus(row.diagonal, Eliminated(above.diagonal, above.first, above.first));
      row.first = Minus(row.first, Eliminated(above.diagonal, above.second, above.first));
    }
    if (t >= 2) {
      const Frame& above = frames_[t - 2];
      row.diagonal = Minus(row.diagonal, Eliminated(above.diagonal, above.second, above.second));
    }
    row.first = Divide(row.first, row.diagonal);
    row.second = Divide(row.second, row.diagonal);
  }
}

void PStream::ConstW_Cholesky_forward() {
  frames_[1].right = Minus(frames_[1].right, Product(frames_[0].first, frames_[0].right, 24));
  for (size_t t = 2; t < frames_.size(); ++t) {
    const Frame &previous = frames_[t - 1], &before = frames_[t - 2];
    i64& right = frames_[t].right;
    right = Minus(right, Product(previous.right >> 3, previous.first >> 3, 18));
    right = Minus(right, Product(before.right >> 3, before.second >> 3, 18));
  }
}

void PStream::ConstW_Cholesky_backward() {
  Frame& last = frames_.back();
  last.value = i32((i128{last.right} << 24) / (last.diagonal != 0 ? last.diagonal : 1));
  // Starting with zero cancels the `second` of the last row but one, which would refer to a frame
  // behind the end.
  i32 next = last.value, after_next = 0;
  for (size_t t = frames_.size() - 1; t-- > 0;) {
    Frame& row = frames_[t];
    const i64 partial = Minus(Divide(row.right, row.diagonal), Product(next, row.first, 24));
    row.value = Wrap32(Minus(partial, Product(after_next, row.second, 24)));
    after_next = std::exchange(next, row.value);
  }
}

}  // namespace kx
