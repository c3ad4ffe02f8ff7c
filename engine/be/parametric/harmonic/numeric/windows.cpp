/*
 * Builds two sets of Hann tables at compile time, rising halves for the time domain and main lobes
 * for the frequency domain, and hands out spans of them. An index sequence expands each parameter
 * list into one table per entry, so a list and its array of spans share an index. The two lookups
 * search a list for an exact match and return the span at that index, which refers to static
 * storage.
 */
#include "be/parametric/harmonic/numeric/windows.h"

#include <array>
#include <utility>

#include "common/dsp/const_math.h"
#include "common/dsp/fxd.h"

namespace kx::harmonic {
namespace {

using namespace const_math;

// ---- Windows ----

constexpr auto kFrameSizes = std::to_array<i32>(
    {27, 31, 35, 39,  40,  44,  48,  52,  55,  56,  60,  64,  69,  73,  77,  80,  81, 85,
     89, 93, 98, 102, 106, 110, 121, 132, 143, 154, 160, 165, 176, 187, 198, 209, 220});
static_assert(kFrameSizes.back() == kMaxFrameSize);

template <i32 N>
constexpr auto MakeWindow() {
  // 40 samples have no window of their own and take the start of that for 44.
  constexpr i32 kPeakAt = N == 40 ? 44 : N;
  constexpr bool kNominal = N == 55 || N == 80 || N == 110 || N == 160 || N == 220;
  // Where the cosine reaches its peak both scales give 32767, since Saturate16 clips 32768.
  // Elsewhere the choice moves a sample by one step at most.
  constexpr Real kPeak = kNominal ? kOneQ15 - 1 : kOneQ15;
  std::array<i16, N + 1> window{};
  for (i32 i = 0; i <= N; ++i) {
    window[i] = Saturate16(Round(kPeak * (1 - Cos(kPi * i / kPeakAt)) / 2));
  }
  return window;
}

template <i32 N>
constexpr auto kWindow = MakeWindow<N>();

constexpr auto kWindows = []<size_t... I>(std::index_sequence<I...>) {
  return std::array{std::span<const i16>(kWindow<kFrameSizes[I]>)...};
}
(std::make_index_sequence<kFrameSizes.size()>());

// ---- Kernels ----

struct KernelShape {
  i32 half_width;
  i32 fft_size;
  i32 window_length;
  // A lobe peaks at half the window length, and the tap is narrowed without saturation, so
  // window_length / 2 * 2^shift must fit 16 bits. A length of 242 gives 121 * 256 = 30976, but 264
  // would give 33792 and therefore takes 7.
  int shift;
  // The spectrum is that of a window this many times as long, on an FFT as many times as long.
  i32 stretch_numerator = 1;
  i32 stretch_denominator = 1;
};

// clang-format off
constexpr auto kKernelShapes = std::to_array<KernelShape>({
    // The nominal frames of 5 and 10 ms.
    {3, 128, 80, 9, 4},  {6, 256, 80, 9, 2},  {11, 512, 80, 9},
    {2, 128, 110, 9, 2}, {4, 256, 110, 9, 2}, {8, 512, 110, 9},
    {3, 256, 160, 8, 2}, {6, 512, 160, 8},    {3, 512, 320, 7},
    {2, 256, 220, 8},    {4, 512, 220, 8},    {2, 512, 440, 7, 1, 2},
    // The rest of the window set at 22 kHz.
    {8, 256, 54, 8},  {7, 256, 62, 8},  {6, 256, 70, 8},  {6, 256, 78, 8},  {5, 256, 88, 8},
    {5, 256, 96, 8},  {4, 256, 104, 8}, {4, 256, 112, 8}, {4, 256, 120, 8}, {3, 256, 128, 8},
    {3, 256, 138, 8}, {3, 256, 146, 8}, {3, 256, 154, 8}, {3, 256, 162, 8}, {3, 256, 170, 8},
    {2, 256, 178, 8}, {2, 256, 186, 8}, {2, 256, 196, 8}, {2, 256, 204, 8}, {2, 256, 212, 8},
    {2, 256, 242, 8}, {3, 512, 264, 7}, {3, 512, 286, 7}, {3, 512, 308, 7}, {3, 512, 330, 7},
    {3, 512, 352, 7}, {2, 512, 374, 7}, {2, 512, 396, 7}, {2, 512, 418, 7},
});
// clang-format on

// The sum of cos(angle * t) for t from -n to n.
constexpr Real Dirichlet(Real n, Real angle) {
  // The quotient is 0 / 0 at angle 0, where the sum is its number of terms. The test has a
  // tolerance because angle - kPi / n can miss zero by rounding.
  return angle * angle < 1e-20L ? 2 * n + 1 : Sin((n + 0.5L) * angle) / Sin(angle / 2);
}

// The spectrum of the Hann window of 2n + 1 samples.
constexpr Real HannSpectrum(Real n, Real angle) {
  // The window is 1/2 + cos(pi t / n) / 2, and its cosine splits into two sums shifted by pi / n.
  // At angle 0 the three parts give (2n + 1) / 2 - 1/2 = n.
  return Dirichlet(n, angle) / 2 +
         (Dirichlet(n, angle - kPi / n) + Dirichlet(n, angle + kPi / n)) / 4;
}

template <size_t Index>
constexpr auto MakeKernel() {
  constexpr KernelShape kShape = kKernelShapes[Index];
  static_assert(kShape.half_width <= kMaxKernelHalfWidth);
  constexpr Real kStretch = Real(kShape.stretch_numerator) / kShape.stretch_denominator;

  // By distance from the line, in sixteenths of a bin.
  std::array<i16, kShape.half_width * kOneBin + kOneBin / 2 + 1> lobe{};
  for (size_t distance = 0; distance < lobe.size(); ++distance) {
    const Real angle = 2 * kPi * distance / (kOneBin * kShape.fft_size * kStretch);
    // The division undoes the height gained by stretching. {3, 128, 80, 9, 4} takes 321 samples on
    // 512 points at 512 / 4 = 128 per unit, the same taps as {3, 512, 320, 7}.
    const Real value = HannSpectrum(kShape.window_length / 2 * kStretch, angle) / kStretch;
    lobe[distance] = static_cast<i16>(Round(value * (1 << kShape.shift)));
  }

  std::array<i16, kOneBin*(2 * kShape.half_width + 1)> taps{};
  auto tap = taps.begin();
  // Rows follow the order that Kernel::Row indexes: fraction 0 is offset -8, fraction 8 a line
  // centred on its bin.
  for (i32 offset = -kOneBin / 2; offset < kOneBin / 2; ++offset) {
    // The lobe is even, so distance is enough. With a half width of 2 the farthest is 2 * 16 + 8 =
    // 40, the last of 41 entries.
    for (i32 bin = -kShape.half_width; bin <= kShape.half_width; ++bin) {
      *tap++ = lobe[std::max(bin * kOneBin - offset, offset - bin * kOneBin)];
    }
  }
  return taps;
}

template <size_t Index>
constexpr auto kKernel = MakeKernel<Index>();

constexpr auto kKernels = []<size_t... I>(std::index_sequence<I...>) {
  return std::array{std::span<const i16>(kKernel<I>)...};
}
(std::make_index_sequence<kKernelShapes.size()>());

}  // namespace

Status Window_Create_Base(i32 frame_size, std::span<const i16>& window) {
  const auto found = std::find(kFrameSizes.begin(), kFrameSizes.end(), frame_size);
  // There is no fallback to a neighbouring size, and `window` keeps its old value.
  if (found == kFrameSizes.end()) return Status::kNoTable;
  window = kWindows[found - kFrameSizes.begin()];
  return Status::kOk;
}

Status WindowTrans_Create_Base(i32 half_width, i32 fft_size, i32 window_length, Kernel& kernel) {
  for (size_t i = 0; i < kKernelShapes.size(); ++i) {
    const KernelShape& shape = kKernelShapes[i];
    if (shape.half_width == half_width && shape.fft_size == fft_size &&
        shape.window_length == window_length) {
      kernel = {half_width, shape.shift, kKernels[i]};
      return Status::kOk;
    }
  }
  return Status::kNoTable;
}

}  // namespace kx::harmonic
