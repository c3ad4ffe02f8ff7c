// The FFT, the scalar operations and the tables, against floating point.
#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "be/parametric/harmonic/numeric/fft.h"
#include "be/parametric/harmonic/numeric/tables.h"
#include "be/parametric/harmonic/numeric/windows.h"
#include "tests/be/parametric/harmonic/model.h"
#include "tests/support/signals.h"

namespace kx::harmonic {
namespace {

using model::kTwoPi;

// Holds the integer FFT, the scalar operations and the tables to floating-point results. Noise
// supplies repeatable input and PackedDft the exact spectrum in the layout the FFT uses, so the
// transform can be checked in each direction by itself and then as a round trip. The scalar and
// table tests stand alone and compare with the standard library's functions, or with sums written
// out in place.
std::vector<i32> Noise(size_t size, i32 limit) {
  // Seeded by the size, so a second call with the same arguments gives the same values; the
  // refusal check below relies on that.
  std::mt19937 random(size);
  std::vector<i32> values(size);
  // In 64 bits, because 2 * limit + 1 overflows an i32 at INT32_MAX. A draw below limit wraps
  // round in the subtraction, and the cast brings it back as a negative value.
  for (i32& value : values) value = static_cast<i32>(random() % (2 * u64(limit) + 1) - limit);
  return values;
}

std::vector<double> PackedDft(const std::vector<i32>& x) {
  std::vector<double> packed;
  for (size_t k = 0; k < x.size() / 2; ++k) {
    const std::complex<double> bin = model::Dft(x, double(k) / x.size());
    packed.insert(packed.end(), {bin.real(), bin.imag()});
  }
  // For real input the imaginary part of bin 0 is zero, so its slot carries the real bin at half
  // the rate. That keeps the packed spectrum as long as the input.
  packed[1] = model::Dft(x, 0.5).real();
  return packed;
}

TEST(HarmonicFft, AgreesWithTheDftBothWaysAtEverySize) {
  for (size_t size = 32; size <= 512; size *= 2) {
    SCOPED_TRACE(size);
    const std::vector<i32> samples = Noise(size, 32767);
    const std::vector<double> spectrum = PackedDft(samples);

    std::vector<i32> data = samples;
    CallCfsv fft(data);
    ASSERT_TRUE(fft.rfft());
    // The transform leaves its bins in an order of its own; this brings them into that of
    // PackedDft, and changeInputSampleOrder below goes the other way before the inverse.
    fft.changeOutputSampleOrder();
    EXPECT_GT(test::SnrDb(spectrum, data), 84);

    // Starts the inverse from the exact spectrum, cut to integers, so that errors of the forward
    // transform cannot hide or add to its own.
    std::copy(spectrum.begin(), spectrum.end(), data.begin());
    fft.changeInputSampleOrder();
    ASSERT_TRUE(fft.rifft());
    for (size_t t = 0; t < size; ++t) ASSERT_NEAR(data[t], samples[t], 2) << t;
    EXPECT_EQ(fft.scale(), 15);
  }
}

TEST(HarmonicFft, ScalesDownWhatWouldOverflowAndRefusesOtherSizes) {
  // At this level the sums of 256 samples do not fit in 32 bits, so the transforms have to scale
  // down. No reordering is needed between them, as the inverse takes the order that rfft leaves.
  const std::vector<i32> samples = Noise(256, INT32_MAX);
  std::vector<i32> data = samples;
  CallCfsv fft(data);
  ASSERT_TRUE(fft.rfft());
  ASSERT_TRUE(fft.rifft());
  // Brings the data back to the level of the samples, whatever the two transforms scaled it by.
  fft.setScale(15);
  EXPECT_GT(test::SnrDb(samples, data), 90);

  // Too small, not a power of two, and too large. A refusal must also leave the data as it was.
  for (const size_t size : {16, 100, 1024}) {
    data = Noise(size, INT32_MAX);
    EXPECT_FALSE(CallCfsv(data).rfft());
    EXPECT_FALSE(CallCfsv(data).rifft());
    EXPECT_EQ(data, Noise(size, INT32_MAX));
  }
}

TEST(HarmonicArithmetic, PowersAndRootsFollowTheRealOnes) {
  for (i32 x = 0; x < 31 * 4096; x += 37) {
    const double exact = std::exp2(x / 4096.0);
    ASSERT_NEAR(ipow2(x), exact, 1 + exact * 1e-4) << x;
  }
  // Exponents have 4096 to the unit and results round to the nearest integer: -4096 is 0.5 and
  // gives 1, -4097 falls just short and gives 0. From 31 * 4096 = 126976 on, the power no longer
  // fits and is held at INT32_MAX.
  for (const auto& [x, power] : {std::pair{2048, 1},
                                 {4096, 2},
                                 {61440, 32768},
                                 {-1, 1},
                                 {-4096, 1},
                                 {-4097, 0},
                                 {126976, INT32_MAX}}) {
    EXPECT_EQ(ipow2(x), power) << x;
  }
  // The table's steps are 45.3 apart.
  for (i32 x = 0; x < 1 << 23; x += 1 + x / 50) ASSERT_NEAR(sqroot5(x), 16 * std::sqrt(x), 28) << x;
  EXPECT_EQ(sqroot5(0), 0);
  EXPECT_EQ(sqroot5(4), 45);  // halfway between the entries for 0 and 8
  EXPECT_EQ(sqroot5(1 << 23), 46341);
  // The exact products are -1.5 and 1.5. Adding a half and shifting down would give -1 for the
  // first.
  EXPECT_EQ(MulQ15(-3, 16384), -2);
  EXPECT_EQ(MulQ15(3, 16384), 2);
}

TEST(HarmonicArithmetic, ReadsDecimals) {
  // Reading stops at the blank after the first number, the sign survives a zero whole part, and a
  // long run of digits does not overflow: 0.3 * 1024 = 307.2 gives 307.
  for (const auto& [text, expected] : {std::pair{"0.8", 819},
                                       {" 3 4.5", 3072},
                                       {"-0.5", -512},
                                       {"-1.25", -1280},
                                       {".299999999999999999999", 307}}) {
    i32 value = 0;
    EXPECT_EQ(string2fixed(text, 1024, value), Status::kOk) << text;
    EXPECT_EQ(value, expected) << text;
  }
  i32 value = 0;
  EXPECT_EQ(string2fixed(" \t", 1024, value), Status::kUnsupported);
  EXPECT_EQ(string2fixed("1.5e3", 1024, value), Status::kUnsupported);
}

TEST(HarmonicTables, NoiseAndDeemphasisHaveTheirKnownValues) {
  const auto& noise = alfNormalNoise;
  EXPECT_EQ(std::vector(noise.begin(), noise.begin() + 5),
            (std::vector{12044, -6639, -10455, 14109, 835}));
  EXPECT_NEAR(std::accumulate(noise.begin(), noise.end(), 0.0) / 256, 0, 1);
  EXPECT_NEAR(std::sqrt(std::inner_product(noise.begin(), noise.end(), noise.begin(), 0.0) / 256),
              8190, 2);
  EXPECT_GE(std::ranges::min(noise), -23288);
  EXPECT_LE(std::ranges::max(noise), 23920);

  // These fit the squared response of 1 / (1 - 0.97 / z) at the bins of a 512-point FFT, scaled to
  // 32767 at bin 0. Bin 1 is 0.0009 / (0.0009 + 3.88 * sin²(pi / 512)) = 0.860, or 28191; the last
  // bin comes to 7.6, hence the 8.
  const i32 first[] = {32767, 28191, 19869, 13317, 9111};
  for (size_t k = 0; k < std::size(first); ++k) {
    EXPECT_NEAR(alDeemphFilterFreqResponse[k], first[k], 10);
  }
  EXPECT_EQ(alDeemphFilterFreqResponse.back(), 8);
}

TEST(HarmonicTables, KernelsAreTheSpectraOfTheirWindows) {
  const struct {
    i32 half_width, fft_size, frame_size, shift;
  } cases[] = {{3, 128, 40, 9},  {11, 512, 40, 9}, {2, 128, 55, 9}, {3, 256, 80, 8},
               {2, 512, 220, 7}, {8, 256, 27, 8},  {3, 256, 64, 8}, {2, 256, 121, 8}};
  for (const auto& [half_width, fft_size, n, shift] : cases) {
    SCOPED_TRACE(n);
    Kernel kernel;
    ASSERT_EQ(WindowTrans_Create_Base(half_width, fft_size, 2 * n, kernel), Status::kOk);
    EXPECT_EQ(kernel.shift, shift);
    for (i32 row = 0; row < 16; ++row) {
      for (i32 tap = 0; tap < kernel.width(); ++tap) {
        // The rows are offsets in sixteenths of a bin, from -8/16 to 7/16. In row 8 the middle tap
        // lies exactly on the peak.
        const double bins = tap - half_width - (row - 8) / 16.0;
        double sum = 0;
        for (i32 t = -n; t <= n; ++t) {
          // A Hann window of 2n samples, transformed at a fractional bin. Its peak is n, so n = 40
          // with a shift of 9 gives 20480; the shifts keep the peaks in these cases below 32768.
          sum += (1 + std::cos(kTwoPi * t / (2 * n))) / 2 * std::cos(kTwoPi * bins * t / fft_size);
        }
        ASSERT_NEAR(kernel.Row(row)[tap], sum * (1 << shift), 0.6) << row << " " << tap;
      }
    }
  }
  Kernel kernel;
  EXPECT_EQ(WindowTrans_Create_Base(5, 512, 160, kernel), Status::kNoTable);

  std::span<const i16> window;
  EXPECT_EQ(Window_Create_Base(28, window), Status::kNoTable);
  ASSERT_EQ(Window_Create_Base(40, window), Status::kOk);
  EXPECT_EQ(window[22], 16384);  // halfway up the window of 44
}

}  // namespace
}  // namespace kx::harmonic
