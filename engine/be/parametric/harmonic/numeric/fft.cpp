// Sorensen's real-valued split-radix FFT. In bit-reversed order a block holds its even samples in
// the first half and the samples 4m + 1 and 4m + 3 in the last two quarters. Each of the three is
// transformed where it lies, and L-shaped butterflies join them.
#include "be/parametric/harmonic/numeric/fft.h"

#include <array>
#include <utility>

#include "be/parametric/harmonic/numeric/arithmetic.h"
#include "common/dsp/const_math.h"

namespace kx::harmonic {
namespace {

constexpr i32 kSqrtHalf = 1518500250;  // Q31
constexpr i64 kMagnitudeLimit = i64{1} << 30;

// Cosine and sine of an angle and of three times that angle, Q31.
struct Twiddle {
  i32 cos1, sin1, cos3, sin3;
};

constexpr auto MakeTwiddles() {
  using namespace const_math;
  std::array<Twiddle, kMaxFftSize / 8> table{};
  constexpr Real kOne = i64{1} << 31;
  for (size_t k = 0; k < table.size(); ++k) {
    const Real a = 2 * kPi * k / kMaxFftSize;
    table[k] = {Saturate32(Round(kOne * Cos(a))), Saturate32(Round(kOne * Sin(a))),
                Saturate32(Round(kOne * Cos(3 * a))), Saturate32(Round(kOne * Sin(3 * a)))};
  }
  return table;
}

// Shorter transforms step through the table of the longest.
constexpr auto RFFT_table_512 = MakeTwiddles();

template <int N>
constexpr auto MakeBitReversal() {
  std::array<u16, N> reversed{};
  for (int i = 1; i < N; ++i) reversed[i] = reversed[i / 2] / 2 + (i % 2) * (N / 2);
  return reversed;
}

template <int N>
void ReverseBits(i32* x) {
  static constexpr auto kReversed = MakeBitReversal<N>();
  std::array<i32, N> copy;
  std::copy_n(x, N, copy.begin());
  for (int i = 0; i < N; ++i) x[i] = copy[kReversed[i]];
}

// In all butterflies q is a quarter of the block. These two do the bins that need no twiddle
// factor: the multiples of an eighth of the block.
void JoinEighths(i32* x, int q) {
  const i32 sum = x[2 * q] + x[3 * q];
  x[3 * q] -= x[2 * q];
  x[2 * q] = x[0] - sum;
  x[0] += sum;
  if (q == 1) return;

  x += q / 2;
  const i32 im = QMul31(x[2 * q] + x[3 * q], kSqrtHalf);
  const i32 re = QMul31(x[2 * q] - x[3 * q], kSqrtHalf);
  x[3 * q] = x[q] - im;
  x[2 * q] = -x[q] - im;
  x[q] = x[0] - re;
  x[0] += re;
}

void SplitEighths(i32* x, int q) {
  const i32 sum = x[0] - x[2 * q];
  x[0] += x[2 * q];
  x[q] *= 2;
  x[2 * q] = sum - 2 * x[3 * q];
  x[3 * q] = sum + 2 * x[3 * q];
  if (q == 1) return;

  x += q / 2;
  const i32 re = x[0] - x[q];
  const i32 im = -x[3 * q] - x[2 * q];
  x[0] += x[q];
  x[q] = x[3 * q] - x[2 * q];
  x[2 * q] = 2 * QMul31(im + re, kSqrtHalf);
  x[3 * q] = 2 * QMul31(im - re, kSqrtHalf);
}

// Makes the bins k, q - k, q + k and 2q - k from bins k and q - k of the half and bin k of each
// quarter.
inline void JoinBins(i32* x, int q, int k, const Twiddle& w) {
  const i32 a_re = QMul31(x[2 * q + k], w.cos1) + QMul31(x[3 * q - k], w.sin1);
  const i32 a_im = QMul31(x[3 * q - k], w.cos1) - QMul31(x[2 * q + k], w.sin1);
  const i32 b_re = QMul31(x[3 * q + k], w.cos3) + QMul31(x[4 * q - k], w.sin3);
  const i32 b_im = QMul31(x[4 * q - k], w.cos3) - QMul31(x[3 * q + k], w.sin3);
  const i32 u_re = x[k], u_im = x[2 * q - k];
  const i32 v_re = x[q - k], v_im = x[q + k];
  x[k] = u_re + (a_re + b_re);
  x[2 * q - k] = u_re - (a_re + b_re);
  x[4 * q - k] = (a_im + b_im) + u_im;
  x[2 * q + k] = (a_im + b_im) - u_im;
  x[q + k] = v_re + (a_im - b_im);
  x[q - k] = v_re - (a_im - b_im);
  x[3 * q + k] = v_im - (a_re - b_re);
  x[3 * q - k] = -v_im - (a_re - b_re);
}

inline void SplitBins(i32* x, int q, int k, const Twiddle& w) {
  const i32 sum_re = x[k] - x[2 * q - k];
  const i32 sum_im = x[4 * q - k] + x[2 * q + k];
  const i32 difference_re = -x[3 * q + k] - x[3 * q - k];
  const i32 difference_im = x[q + k] - x[q - k];
  x[k] += x[2 * q - k];
  x[2 * q - k] = x[4 * q - k] - x[2 * q + k];
  x[q - k] += x[q + k];
  x[q + k] = x[3 * q + k] - x[3 * q - k];
  const i32 a_re = sum_re + difference_re, a_im = sum_im + difference_im;
  const i32 b_re = sum_re - difference_re, b_im = sum_im - difference_im;
  x[2 * q + k] = QMul31(a_re, w.cos1) - QMul31(a_im, w.sin1);
  x[3 * q - k] = QMul31(a_im, w.cos1) + QMul31(a_re, w.sin1);
  x[3 * q + k] = QMul31(b_re, w.cos3) - QMul31(b_im, w.sin3);
  x[4 * q - k] = QMul31(b_im, w.cos3) + QMul31(b_re, w.sin3);
}

void TransformPair(i32* x) {
  const i32 first = x[0];
  x[0] = first + x[1];
  x[1] = first - x[1];
}

template <int N>
void Forward(i32* x) {
  if constexpr (N == 2) {
    TransformPair(x);
  } else if constexpr (N > 2) {
    constexpr int q = N / 4;
    Forward<2 * q>(x);
    Forward<q>(x + 2 * q);
    Forward<q>(x + 3 * q);
    JoinEighths(x, q);
    for (int k = 1; k < q / 2; ++k) JoinBins(x, q, k, RFFT_table_512[k * (kMaxFftSize / N)]);
  }
}

template <int N>
void Inverse(i32* x) {
  if constexpr (N == 2) {
    TransformPair(x);
  } else if constexpr (N > 2) {
    constexpr int q = N / 4;
    SplitEighths(x, q);
    for (int k = 1; k < q / 2; ++k) SplitBins(x, q, k, RFFT_table_512[k * (kMaxFftSize / N)]);
    Inverse<2 * q>(x);
    Inverse<q>(x + 2 * q);
    Inverse<q>(x + 3 * q);
  }
}

// Calls `transform` with `size` as a compile-time constant, if it is one of the FFT's sizes.
template <int N = kMinFftSize, class Transform>
void WithFftSize(size_t size, Transform transform) {
  if (size == N) return transform(std::integral_constant<int, N>());
  if constexpr (N < kMaxFftSize) WithFftSize<2 * N>(size, transform);
}

}  // namespace

void FixedRFFT(std::span<i32> data) {
  WithFftSize(data.size(), [x = data.data()](auto n) {
    ReverseBits<n>(x);
    Forward<n>(x);
  });
}

void FixedIRFFT(std::span<i32> data) {
  WithFftSize(data.size(), [x = data.data()](auto n) {
    Inverse<n>(x);
    ReverseBits<n>(x);
    for (int i = 0; i < n; ++i) x[i] >>= PositiveShortLog2(n);
  });
}

bool CallCfsv::rfft() {
  if (!MakeHeadroom()) return false;
  FixedRFFT(data_);
  return true;
}

bool CallCfsv::rifft() {
  if (!MakeHeadroom()) return false;
  FixedIRFFT(data_);
  return true;
}

bool CallCfsv::MakeHeadroom() {
  if (!IsFftSize(std::ssize(data_))) return false;
  i64 sum = 0;
  for (const i64 value : data_) sum += std::abs(value);
  // Shifting rounds down, which can add one to the magnitude of each value.
  int shift = 0;
  while ((sum >> shift) + std::ssize(data_) >= kMagnitudeLimit) ++shift;
  if (shift > 0) setScale(scale_ - shift);
  return true;
}

void CallCfsv::setScale(int scale) {
  const int shift = scale - std::exchange(scale_, scale);
  for (i32& value : data_) value = Saturate32(Shift(value, shift));
}

void CallCfsv::changeOutputSampleOrder() {
  const size_t n = data_.size();
  std::array<i32, kMaxFftSize> native;
  std::copy(data_.begin(), data_.end(), native.begin());
  data_[1] = native[n / 2];
  for (size_t k = 1; k < n / 2; ++k) {
    data_[2 * k] = native[k];
    data_[2 * k + 1] = native[n - k];
  }
}

void CallCfsv::changeInputSampleOrder() {
  const size_t n = data_.size();
  std::array<i32, kMaxFftSize> packed;
  std::copy(data_.begin(), data_.end(), packed.begin());
  data_[n / 2] = packed[1];
  for (size_t k = 1; k < n / 2; ++k) {
    data_[k] = packed[2 * k];
    data_[n - k] = packed[2 * k + 1];
  }
}

}  // namespace kx::harmonic
