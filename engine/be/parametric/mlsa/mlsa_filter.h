// The mel log spectrum approximation filter: it gives an excitation the spectrum of a mel cepstrum.
//
// The response is exp(b[0] + F1(z) + F2(z)), where F1 holds the coefficient b[1] and F2 the rest.
// Each of the two exponentials is a stage: a Pade approximation, whose powers of F are a chain of
// equal sections. The coefficients glide from frame to frame, a step for each sample.
#pragma once

#include <utility>

#include "be/parametric/mlsa/filter_config.h"
#include "be/parametric/mlsa/units.h"

namespace kx::mlsa {

inline constexpr int kQ22 = 22;
inline constexpr size_t kMinOrder = 4;
inline constexpr size_t kMaxOrder = 255;

// A filter output, which has twice a sample's scale, to a sample. Loud ones are compressed.
i16 SoftClip(i32 value);

struct GlidingCoefficient {
  // Its value for this sample, cut to 16 bits with so many fraction bits. Asked once a sample.
  i16 Next(int bits) { return Wrap16(std::exchange(value, WrapAdd(value, step)) >> (kQ22 - bits)); }

  i32 value;  // both Q22
  i32 step;
};

class MlsaFilter {
 public:
  ErrorCode mlsa_filter_init(u32 rate, size_t order, const FilterConfig& config);
  // Back to silence, and to coefficients of 0.
  void Reset();

  size_t order() const { return order_; }
  // From kMinOrder to kMaxOrder.
  void set_order(size_t order) { order_ = order; }

  // A mel cepstrum to filter coefficients, both Q22; they may be the same array. The gain b[0] and
  // the tilt b[1] are limited to what the filter can bear.
  void mc2mlsa(std::span<const i32> cepstrum, std::span<i32> b) const;

  // Filters one frame, of at least one sample, while the coefficients move from the previous
  // frame's to those of `cepstrum`, which has order + 1 values.
  void mlsa_filter(std::span<const i32> cepstrum, std::span<const i16> excitation,
                   std::span<i16> out);

 private:
  struct Stage {
    PadeRow pade{};
    size_t order = 0;
    std::array<i32, kMaxPadeOrder + 1> outputs{};  // the chain's input, then that of each section
  };

  void StartGlide(std::span<const i32> cepstrum, size_t length);

  template <size_t kSections>
  void FilterSamples(std::span<const i16> excitation, std::span<i16> out);
  template <size_t kSections>
  i32 mlsadf_fxd(i32 input);
  i32 FirstStage(i32 input);
  template <size_t kSections>
  i32 SecondStage(i32 input);
  i32 WarpedDelay(i32 input, i32 state) const;

  size_t order_ = 0;
  i16 alpha_q16_ = 0;
  i16 alpha_ = 0;  // Q14
  i16 beta_ = 0;   // 1 - alpha^2, Q14

  std::array<i32, kMaxOrder + 1> target_{};  // Q22
  std::array<GlidingCoefficient, kMaxOrder + 1> b_{};

  Stage first_;
  Stage second_;
  std::array<i32, kMaxPadeOrder> first_delays_{};
  // Tap after tap, with a word for each section.
  std::array<i32, (kMaxOrder + 2) * kMaxPadeOrder> second_delays_{};
};

}  // namespace kx::mlsa
