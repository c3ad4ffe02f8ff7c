// Most of the time of a parametric voice is spent here. Products are 64 bits wide, since ordinary
// speech overflows 32; what is stored wraps around, which only an unstable filter comes to.
#include "be/parametric/mlsa/mlsa_filter.h"

#include "common/dsp/const_math.h"

namespace kx::mlsa {
namespace {

constexpr int kQ12 = 12;
constexpr int kQ13 = 13;
constexpr int kQ24 = 24;

// Higher coefficients are smaller, so they get more fraction bits: Q12 first, then from these on.
constexpr size_t kFirstQ13 = 5;
constexpr size_t kFirstQ14 = 11;

constexpr i32 kMaxLogGain = 33135002;  // 7.9
constexpr i32 kMaxTilt = 16148070;     // 3.85

// exp(b[0]) in Q16, in steps of 1/32, for all that Q12 can hold.
constexpr int kGainStepBits = 5;
constexpr auto g_expTable = [] {
  std::array<i32, (8 << kGainStepBits)> table{};
  for (size_t k = 0; k < table.size(); ++k) {
    const const_math::Real log_gain = const_math::Real(k) / (1 << kGainStepBits);
    table[k] = i32(const_math::Round(const_math::Exp(log_gain) * kOneQ16));
  }
  return table;
}();

i32 ApplyGain(i16 excitation, i16 log_gain) {
  constexpr int kScaleBits = 26;
  return i32((i64{g_expTable[log_gain >> (kQ12 - kGainStepBits)]} * excitation) >> kScaleBits);
}

constexpr i64 ShiftDown(i64 x, int shift, bool rounded) {
  return rounded ? ShiftRound(x, shift) : x >> shift;
}

// The first two sections of either stage are treated apart where products are cut.
constexpr bool IsLateSection(size_t section) { return section >= 2; }

// Closes a stage's loop: the denominator's terms are fed back, the numerator's added to the output.
class PadeSum {
 public:
  explicit PadeSum(i32 input) : chain_input_(input) {}

  void Add(size_t section, i64 term) {
    chain_input_ += section % 2 == 0 ? term : -term;
    terms_ += term;
  }
  i32 chain_input() const { return Wrap32(chain_input_); }
  i32 output() const { return Wrap32(chain_input_ + terms_); }

 private:
  i64 chain_input_;
  i64 terms_ = 0;
};

// One sample's walk down the all-pass taps of the second stage. A tap has to wait for the one
// before it, but a section needs only what its neighbour gave for the previous sample. So all
// sections advance together, and the processor overlaps their multiplications.
template <size_t kSections>
struct TapWalk {
  // Goes on to before tap `end`, over coefficients with `kBits` fraction bits.
  template <int kBits>
  void Advance(size_t end) {
    for (; tap < end; ++tap, delays += kSections) {
      const i64 coefficient = b[tap].Next(kBits);
#pragma GCC unroll 8
      for (size_t k = 0; k < kSections; ++k) {
        const i64 change = (delays[kSections + k] - last[k]) * alpha;
        const i64 value = delays[k] + ShiftDown(change, kQ14, kBits == kQ12 && IsLateSection(k));
        sums[k] += ShiftDown(value * coefficient, kBits, kBits == kQ14 || IsLateSection(k));
        delays[k] = Wrap32(last[k]);  // which moves the delay line on by one tap
        last[k] = value;
      }
    }
  }

  size_t tap;
  i32* delays;  // of that tap
  GlidingCoefficient* b;
  i64 alpha;
  i64 last[kSections]{};  // the outputs of the tap before
  i64 sums[kSections]{};
};

}  // namespace

i16 SoftClip(i32 value) {
  constexpr i64 kFirstKnee = 59638, kSecondKnee = 62259;
  if (value > -kSecondKnee && value < kSecondKnee) [[likely]]
    return i16(value >> 1);

  // Beyond a knee, the slope is 5/4 divided by 2^shift.
  const auto flatten = [value](i64 x, i64 knee, int shift) {
    if (value < 0) knee = -knee;
    const i64 excess = x - knee;
    return knee + (((excess >> 2) + excess) >> shift);
  };
  i64 clipped = flatten(value, kFirstKnee, 1);
  if (std::abs(clipped) > kSecondKnee) clipped = flatten(clipped, kSecondKnee, 2);
  return Saturate16(clipped >> 1);
}

ErrorCode MlsaFilter::mlsa_filter_init(u32 rate, size_t order, const FilterConfig& config) {
  const i32 alpha = tts_kx_getAlpha(rate);
  const PadeRow* first = mlsa_pickPadeApproximation(config.first);
  const PadeRow* second = mlsa_pickPadeApproximation(config.second);
  if (alpha == 0 || order < kMinOrder || order > kMaxOrder) return kFailed;
  if (first == nullptr || second == nullptr) return kFailed;

  const i32 beta = (1 << kQ24) - tts_kx_fxd_S32ShMultRndS32S32(alpha, alpha, kQ24);
  alpha_q16_ = i16(alpha >> (kQ24 - kQ16));
  alpha_ = i16(alpha >> (kQ24 - kQ14));
  beta_ = i16(beta >> (kQ24 - kQ14));
  order_ = order;
  first_ = {*first, config.first.order};
  second_ = {*second, config.second.order};
  Reset();
  return kOk;
}

void MlsaFilter::Reset() {
  target_ = {};
  first_.outputs = second_.outputs = {};
  first_delays_ = {};
  second_delays_ = {};
}

void MlsaFilter::mc2mlsa(std::span<const i32> cepstrum, std::span<i32> b) const {
  b[order_] = cepstrum[order_];
  for (size_t m = order_; m-- > 0;) {
    b[m] = WrapSub(cepstrum[m], tts_kx_fxd_S32ShMultRndS32S16(b[m + 1], alpha_q16_, kQ16));
  }
  b[0] = std::clamp(b[0], 0, kMaxLogGain);
  b[1] = std::clamp(b[1], -kMaxTilt, kMaxTilt);
}

void MlsaFilter::mlsa_filter(std::span<const i32> cepstrum, std::span<const i16> excitation,
                             std::span<i16> out) {
  static constexpr std::array kByPadeOrder{
      &MlsaFilter::FilterSamples<2>, &MlsaFilter::FilterSamples<3>, &MlsaFilter::FilterSamples<4>,
      &MlsaFilter::FilterSamples<5>, &MlsaFilter::FilterSamples<6>, &MlsaFilter::FilterSamples<7>};
  static_assert(kByPadeOrder.size() == kMaxPadeOrder - kMinPadeOrder + 1);
  StartGlide(cepstrum, out.size());
  (this->*kByPadeOrder[second_.order - kMinPadeOrder])(excitation, out);
}

void MlsaFilter::StartGlide(std::span<const i32> cepstrum, size_t length) {
  for (size_t m = 0; m <= order_; ++m) b_[m].value = target_[m];
  mc2mlsa(cepstrum, target_);
  const i64 per_sample = kOneQ16 / length;
  for (size_t m = 0; m <= order_; ++m) {
    b_[m].step = Wrap32(ShiftRound((i64{target_[m]} - b_[m].value) * per_sample, kQ16));
  }
}

template <size_t kSections>
void MlsaFilter::FilterSamples(std::span<const i16> excitation, std::span<i16> out) {
  for (size_t i = 0; i < out.size(); ++i) {
    const i16 log_gain = std::max<i16>(b_[0].Next(kQ12), 0);
    out[i] = SoftClip(mlsadf_fxd<kSections>(ApplyGain(excitation[i], log_gain)));
  }
}

template <size_t kSections>
i32 MlsaFilter::mlsadf_fxd(i32 input) {
  return SecondStage<kSections>(FirstStage(input >> 1));
}

// The first tap of every section: (1 - alpha^2) / (z - alpha).
inline i32 MlsaFilter::WarpedDelay(i32 input, i32 state) const {
  return WrapAdd(tts_kx_fxd_S32ShMultRndS32S16(input, beta_, kQ14),
                 tts_kx_fxd_S32ShMultRndS32S16(state, alpha_, kQ14));
}

inline i32 MlsaFilter::FirstStage(i32 input) {
  const i16 tilt = b_[1].Next(kQ12);
  PadeSum sum(input);
  for (size_t k = first_.order; k-- > 0;) {
    first_delays_[k] = WarpedDelay(first_.outputs[k], first_delays_[k]);
    const i32 output = Wrap32((i64{first_delays_[k]} * tilt) >> kQ12);
    first_.outputs[k + 1] = output;
    sum.Add(k, ShiftDown(i64{output} * first_.pade[k], kPadeBits[k], !IsLateSection(k)));
  }
  first_.outputs[0] = sum.chain_input();
  return sum.output();
}

template <size_t kSections>
i32 MlsaFilter::SecondStage(i32 input) {
  i32* const first_tap = &second_delays_[kSections];
  TapWalk<kSections> walk{2, first_tap + kSections, b_.data(), alpha_};
  for (size_t k = 0; k < kSections; ++k) {
    walk.last[k] = first_tap[k] = WarpedDelay(second_.outputs[k], first_tap[k]);
  }
  const size_t end = order_ + 1;
  walk.template Advance<kQ12>(kFirstQ13);
  walk.template Advance<kQ13>(std::min(kFirstQ14, end));
  walk.template Advance<kQ14>(end);

  PadeSum sum(input);
  for (size_t k = 0; k < kSections; ++k) {
    walk.delays[k] = Wrap32(walk.last[k]);
    second_.outputs[k + 1] = Wrap32(walk.sums[k]);
    sum.Add(k, ShiftRound(i64{second_.outputs[k + 1]} * second_.pade[k], kPadeBits[k]));
  }
  second_.outputs[0] = sum.chain_input();
  return sum.output();
}

}  // namespace kx::mlsa
