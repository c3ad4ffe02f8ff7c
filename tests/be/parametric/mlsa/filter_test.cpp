// The MLSA filter, its configurations and its arithmetic.
#include <random>

#include "be/parametric/mlsa/exp.h"
#include "be/parametric/mlsa/mlsa_filter.h"
#include "tests/be/parametric/mlsa/model.h"
#include "tests/support/results.h"

namespace kx::mlsa {
namespace {

using enum PadeKind;

// Holds the fixed-point MLSA filter against an independent model and against the mathematics
// behind its tables. PlainFilter computes the same filter in 64-bit arithmetic, one section at a
// time, and must agree sample for sample, so it repeats each rounding and not just the formula.
// The other tests take the parts singly: the coefficient limits, the soft clipping, the Padé
// tables, the choice of a configuration and the exponential. This function lists the table choices
// that have to exist, for the test that checks them against the exponential.
std::vector<PadeChoice> AllChoices() {
  std::vector<PadeChoice> choices{{3, 0, kPlain}, {4, 0, kPlain}, {5, 0, kPlain}};
  for (const u8 range : {2, 3, 4, 5, 6, 8}) {
    for (u8 order = 2; order <= 7; ++order) choices.push_back({order, range, kChebyshev});
  }
  return choices;
}

// The filter at 16 kHz as the textbook has it, one section after the other, with the same
// roundings.
class PlainFilter {
 public:
  // Sections are numbered from 1 to at most 7, hence eight delay lines. Each has order + 2 entries
  // because Second reads d[j + 1] up to j = order. `previous_` starts at zero, so the first frame
  // glides in from there.
  PlainFilter(int order, FilterConfig config)
      : order_(order), config_(config), previous_(order + 1), d_(8, Words(order + 2)) {}

  test::Pcm Frame(const std::vector<i32>& c, const test::Pcm& excitation) {
    Words b(c.begin(), c.end());
    // Runs downwards because each value needs the finished one above it. 27525 / 65536 is the
    // warping factor 0.42.
    for (int m = order_ - 1; m >= 0; --m) b[m] -= Round(b[m + 1] * 27525, 16);
    // With 22 fraction bits these limits are 7.9 for the gain and 3.85 for the tilt. They come
    // after the conversion, so b[0] was worked out from the unlimited b[1].
    b[0] = std::clamp<i64>(b[0], 0, 33135002);
    b[1] = std::clamp<i64>(b[1], -16148070, 16148070);

    test::Pcm out;
    const i64 length = std::ssize(excitation);
    for (i64 t = 0; t < length; ++t) {
      Words now;
      for (int m = 0; m <= order_; ++m) {
        // 65536 / length is cut to a whole number, 1191 for 55 samples, and this is kept since the
        // outputs must match exactly.
        const i64 step = Round((b[m] - previous_[m]) * (65536 / length), 16);
        // Sample 0 still uses the previous frame's values; the new ones are reached only as the
        // next frame begins.
        now.push_back((previous_[m] + t * step) >> (22 - Bits(m)));
      }
      // `now[0]` has 12 fraction bits, and dropping 7 of them makes the gain move in steps of 1/32
      // in the exponent.
      const i64 gain = std::llround(std::exp((std::max<i64>(now[0], 0) >> 7) / 32.0) * 65536);
      // The gain has 16 fraction bits. Shifting by 27 leaves twice the sample value, which
      // SoftClip halves: at gain 1 an excitation of 4096 gives 2 and then 1.
      out.push_back(SoftClip(i32(Second(First(gain * excitation[t] >> 27, now[1]), now))));
    }
    previous_ = b;
    return out;
  }

 private:
  using Words = std::vector<i64>;
  static constexpr i64 kAlpha = 6881, kBeta = 13493;

  static i64 Round(i64 x, int bits, bool round = true) {
    return (x + (round ? 1 << (bits - 1) : 0)) >> bits;
  }
  static int Bits(int m) { return m <= 4 ? 12 : m <= 10 ? 13 : 14; }

  // Closes the loop for P(F) / P(-F). Adding odd terms and subtracting even ones solves for the
  // input of the section chain, stored in outputs[0] for the next sample; adding the plain sum
  // then applies P(F). Only the first `rounded_terms` products are rounded, the rest are cut.
  static i64 Close(i64 x, Words& outputs, PadeChoice pade, int rounded_terms) {
    i64 sum = 0;
    for (int i = 1; i <= pade.order; ++i) {
      const i64 product = outputs[i] * (*mlsa_pickPadeApproximation(pade))[i - 1];
      const i64 term = Round(product, i <= 2 ? 15 : i == 3 ? 16 : 18, i <= rounded_terms);
      x += i % 2 == 1 ? term : -term;
      sum += term;
    }
    outputs[0] = x;
    return x + sum;
  }

  i64 First(i64 x, i64 b1) {
    // Counts down so that p_[i - 1] still holds the value of the previous sample.
    for (int i = config_.first.order; i >= 1; --i) {
      s_[i] = Round(p_[i - 1] * kBeta, 14) + Round(s_[i] * kAlpha, 14);
      p_[i] = s_[i] * b1 >> 12;
    }
    return Close(x, p_, config_.first, 2);
  }

  i64 Second(i64 x, const Words& b) {
    for (int k = config_.second.order; k >= 1; --k) {
      Words& d = d_[k];
      d[1] = Round(q_[k - 1] * kBeta, 14) + Round(d[1] * kAlpha, 14);
      q_[k] = 0;
      for (int j = 2; j <= order_; ++j) {
        // d[j - 1] is already updated here while d[j + 1] is still old, so the direction of this
        // loop matters. The conditions on k and j select which products are rounded.
        d[j] += Round((d[j + 1] - d[j - 1]) * kAlpha, 14, k >= 3 && j <= 4);
        q_[k] += Round(d[j] * b[j], Bits(j), k >= 3 || j >= 11);
      }
      // Moves the delay line up by one, from the top so that nothing is overwritten before it is
      // copied.
      for (int j = order_ + 1; j >= 2; --j) d[j] = d[j - 1];
    }
    return Close(x, q_, config_.second, 7);
  }

  int order_;
  FilterConfig config_;
  Words previous_;
  Words s_ = Words(8), p_ = Words(8), q_ = Words(8);
  std::vector<Words> d_;
};

TEST(MlsaFilter, GivesThePlainFiltersSamplesAtEveryOrder) {
  std::mt19937 random(1);
  for (u8 sections = 2; sections <= 7; ++sections) {
    // The orders lie on both sides of the steps in Bits, where the precision of the coefficients
    // changes after 4 and after 10.
    for (const int order : {4, 10, 11, 39}) {
      // The two stages get opposite orders, 7 and 2 up to 2 and 7, so each stage passes through
      // all of them.
      const FilterConfig config{{u8(9 - sections), 4, kChebyshev}, {sections, 5, kChebyshev}};
      MlsaFilter filter;
      ASSERT_OK(filter.mlsa_filter_init(16000, order, config));
      PlainFilter plain(order, config);
      // The gain runs into both of its limits.
      for (const auto& [length, c0] : {std::pair{80, 7.0}, {2, 6.0}, {55, -1.0}, {80, 9.0}}) {
        const std::vector<i32> c = model::Vowel(0.5 + random() % 50 / 100.0, order, c0).Fixed();
        test::Pcm excitation(length), out(length);
        for (i16& sample : excitation) sample = i16(random() % 8192 - 4096);
        filter.mlsa_filter(c, excitation, out);
        ASSERT_EQ(out, plain.Frame(c, excitation)) << +sections << " sections, order " << order;
      }
    }
  }
}

TEST(MlsaFilter, LimitsGainAndTilt) {
  MlsaFilter filter;
  ASSERT_OK(filter.mlsa_filter_init(8000, 4, *mlsa_filter_consult(1, 8000, "")));
  std::vector<i32> high{12 << 22, 5 << 22, 0, 0, 0}, low{-(3 << 22), -(5 << 22), 0, 0, 0};
  filter.mc2mlsa(high, high);
  filter.mc2mlsa(low, low);
  EXPECT_EQ(high, (std::vector<i32>{33135002, 16148070, 0, 0, 0}));
  EXPECT_EQ(low, (std::vector<i32>{0, -16148070, 0, 0, 0}));
}

TEST(MlsaFilter, CompressesLoudSamples) {
  // Up to 62258 the value is just halved, rounding down, so -3 gives -2. Beyond that a flatter
  // curve leads to full scale.
  const std::pair<i32, i16> cases[] = {{-3, -2},           {62258, 31129},     {62259, 30638},
                                       {70000, 31731},     {200000, 32767},    {-62258, -31129},
                                       {-62259, -30639},   {-70000, -31732},   {-200000, -32768},
                                       {INT32_MAX, 32767}, {INT32_MIN, -32768}};
  for (const auto& [value, sample] : cases) EXPECT_EQ(SoftClip(value), sample) << value;
}

TEST(PadeTables, ApproximateTheExponentialOnTheImaginaryAxis) {
  for (const PadeChoice choice : AllChoices()) {
    const PadeRow* row = mlsa_pickPadeApproximation(choice);
    ASSERT_NE(row, nullptr);
    // The ratio P(x) / P(-x) is e^x there if the phase of P is half of x.
    std::complex<double> sum = 1, x(0, 1);
    for (int i = 0; i < choice.order; ++i) {
      // Coefficient i belongs to the power i + 1 and has its own number of fraction bits; the
      // constant term 1 is not stored.
      sum += std::ldexp((*row)[i], -kPadeBits[i]) * std::pow(x, i + 1);
    }
    // Low orders approximate less closely, so they get more room.
    const double tolerance = choice.order >= 5 ? 0.001 : choice.order >= 3 ? 0.07 : 0.25;
    EXPECT_NEAR(std::arg(sum), 0.5, tolerance) << +choice.order << " " << +choice.range;
  }
  for (const PadeChoice choice : {PadeChoice{2, 4, kPlain},
                                  {6, 4, kPlain},
                                  {1, 4, kChebyshev},
                                  {8, 4, kChebyshev},
                                  {3, 7, kChebyshev},
                                  {3, 4, PadeKind(2)}}) {
    EXPECT_EQ(mlsa_pickPadeApproximation(choice), nullptr);
  }
}

TEST(FilterConfig, ComesFromTheVoiceOrTheQualityLevel) {
  const std::string settings =
      "U:{4,6,1,5,8,0};H:{3,4,1,4,5,1};M:{3,4,1,3,5,1};L:{5,0,0,2,3,1};X:{2,4,1,2,5,1};";
  // Each group holds order, range and kind of the first stage, then of the second. Level 4 reads
  // group U and level 1 group L.
  EXPECT_EQ(mlsa_filter_consult(4, 16000, settings),
            (FilterConfig{{4, 6, kChebyshev}, {5, 8, kPlain}}));
  EXPECT_EQ(mlsa_filter_consult(1, 16000, settings),
            (FilterConfig{{5, 0, kPlain}, {2, 3, kChebyshev}}));
  // The whole string has to parse: a trailing space or an unknown group letter gives no
  // configuration at all.
  EXPECT_FALSE(mlsa_filter_consult(1, 16000, settings + " "));
  EXPECT_FALSE(mlsa_filter_consult(4, 16000, "?" + settings.substr(1)));

  EXPECT_EQ(mlsa_filter_consult(0, 8000, "")->second, (PadeChoice{2, 4, kChebyshev}));
  EXPECT_EQ(mlsa_filter_consult(1, 22050, "")->second, (PadeChoice{3, 5, kChebyshev}));
  EXPECT_EQ(mlsa_filter_consult(4, 8000, "")->second, (PadeChoice{7, 5, kChebyshev}));
}

TEST(Exponential, FollowsTheRealFunctionOverItsWholeRange) {
  EXPECT_EQ(tts_kx_exp_S7_25(0).mantissa, 1 << 30);
  // e is 1.359 x 2, and the mantissa holds 1.359 with 30 fraction bits.
  EXPECT_EQ(tts_kx_exp_S7_25(1 << 25).mantissa, 1459355648);
  // The counter is 64 bits wide because the last step goes past INT32_MAX.
  for (i64 x = INT32_MIN; x <= INT32_MAX; x += 1000003) {
    const Normalised result = tts_kx_exp_S7_25(i32(x));
    ASSERT_GE(result.mantissa, 1 << 30);
    ASSERT_NEAR(std::log(std::ldexp(result.mantissa, result.exponent - 31)), std::ldexp(x, -25),
                0.0005);
  }
  // e x 64 is 173.97, cut to 173. The largest input, almost 64, would overflow and saturates
  // instead.
  EXPECT_EQ(tts_kx_exp_S7_25(1 << 25).ToFixed(6), 173);
  EXPECT_EQ(tts_kx_exp_S7_25(INT32_MAX).ToFixed(6), INT32_MAX);
  EXPECT_EQ(tts_kx_exp_S7_25(INT32_MIN).ToFixed(0), 0);
}

}  // namespace
}  // namespace kx::mlsa
