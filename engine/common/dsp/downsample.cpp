/*
 * Takes every other sample from `first` on with its tag, adds filtered pairs of the samples
 * between, and halves the sums. Vector sets the output length, which VectorNC then fills.
 * CascadeVector repeats this for each stage on a slice with margins, and cuts the margins off at
 * the end. Source and output must be different vectors, as the output is overwritten while the
 * source is still needed.
 */
#include "common/dsp/downsample.h"

#include "common/dsp/fxd.h"
#include "common/dsp/synth_module.h"

namespace kx {
namespace {

constexpr i16 tts_kx_CoeffCorrFast2[] = {-1461, 2736, -6009, 20531};
constexpr i16 tts_kx_CoeffStage1Fast[] = {603,   -361, 470,   -603, 767,   -970, 1229,
                                          -1570, 2045, -2764, 4015, -6858, 20828};
constexpr i16 tts_kx_CoeffStage2[] = {855, -4185, 19766};
constexpr i16 tts_kx_CoeffStage3[] = {-2301, 18666};

// The order is that of Type, whose value Generate uses as an index. CascadeVector takes entry n
// for stage n, and so never entry 0.
constexpr std::span<const i16> kFilters[] = {tts_kx_CoeffCorrFast2, tts_kx_CoeffStage1Fast,
                                             tts_kx_CoeffStage2, tts_kx_CoeffStage3};

bool IsRangeOf(const Vect& source, size_t first, size_t last) {
  return first <= last && last < source.size();
}

}  // namespace

Downsample Downsample::Generate(Type type) { return Downsample(kFilters[static_cast<u8>(type)]); }

void Downsample::VectorNC(const Vect& source, Vect& out, size_t first) const {
  constexpr i32 kLowest = -65536, kHighest = 65534;
  const std::span<i32> values = out.values();
  const std::span<u8> tags = out.tags();
  for (size_t k = 0; k < values.size(); ++k) {
    const ESmpl even = first + 2 * k < source.size() ? source[first + 2 * k] : ESmpl{};
    values[k] = even.value;
    tags[k] = even.tag;
  }
  AddFilteredOddSamples(source.values(), first, values);

  // The bounds halve to -32768 and 32767. As many values as there are taps are left unclamped at
  // the end: of 10 values with 4 taps, the first 6 are clamped. The minimum keeps the difference
  // from wrapping for short outputs.
  const size_t clipped = values.size() - std::min(values.size(), coefficients_.size());
  for (i32& value : values.first(clipped)) value = std::clamp(value, kLowest, kHighest);
  for (i32& value : values) value /= 2;
}

void Downsample::AddFilteredOddSamples(std::span<const i32> source, size_t first,
                                       std::span<i32> out) const {
  // An index before the start wraps around, and so is beyond the end too.
  const auto at = [&](size_t index) { return index < source.size() ? source[index] : 0; };
  // The taps lie at odd distances, from the outside in: two taps are 3 and 1 samples from the
  // centre.
  size_t distance = 2 * coefficients_.size() - 1;
  for (const i16 coefficient : coefficients_) {
    for (size_t k = 0, centre = first; k < out.size(); ++k, centre += 2) {
      const i32 pair = WrapAdd(at(centre - distance), at(centre + distance));
      out[k] = WrapAdd(out[k], tts_kx_fxd_S32MultIntS32FractS16(pair, coefficient));
    }
    distance -= 2;
  }
}

ErrorCode Downsample::Vector(const Vect& source, size_t first, size_t last, Vect& out) const {
  KX_TRY(out.SetLength(IsRangeOf(source, first, last) ? (last - first + 1) / 2 : 0));
  VectorNC(source, out, first);
  return kOk;
}

ErrorCode Downsample::CascadeVector(u32 stages, const Vect& source, size_t first, size_t last,
                                    Vect& out) {
  if (stages == 0 || stages >= std::size(kFilters)) return kSynthModule.Error(Reason::kBadArgument);
  out.Clear();
  const size_t length = IsRangeOf(source, first, last) ? (last - first + 1) >> stages : 0;
  if (length == 0) return kOk;

  // The filters reach into the samples on both sides. The front margin is whole output samples.
  size_t reach = 0;
  // A stage of n taps reaches 2n - 1 samples of its own input, fewer than n << stage source
  // samples. Two stages give 26 + 12 = 38, and so a front margin of at most 10 outputs, or 40
  // samples.
  for (u32 stage = 1; stage <= stages; ++stage) reach += kFilters[stage].size() << stage;
  const size_t front = std::min((reach >> stages) + 1, first >> stages);
  Vect signal(out.heap());
  // Starting a multiple of 2^stages before `first` puts output number `front` exactly on
  // source[first].
  KX_TRY(signal.GetSlice(source, first - (front << stages),
                         std::min(last + reach, source.size() - 1), 1));
  for (u32 stage = 1; stage <= stages; ++stage) {
    KX_TRY(Downsample(kFilters[stage]).Vector(signal, 0, signal.size() - 1, out));
    std::swap(signal, out);
  }
  return out.GetSlice(signal, front, front + length - 1, 1);
}

}  // namespace kx
