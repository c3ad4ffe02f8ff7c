// The harmonic vocoder's settings as a parametric voice gives them. The voice fills the record from
// its configuration; the synthesis stage receives its address in "mrcc_synthparam_ref_ptr".
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "common/base/types.h"

namespace kx {

// The values in order. A KEY is set by the configuration key of its name, a SLOT by none: the five
// that map the third stream's code to a maximum voiced frequency belong to the synthesis stage.
#define KX_MRCC_VALUES(KEY, SLOT)            \
  KEY(FFTSZ)                                 \
  KEY(EN_MEAN)                               \
  KEY(COUNT_UV_DISTANCE)                     \
  KEY(FEED_EN_MEAN_LOOKAHEAD)                \
  KEY(SAMPLE_RATE)                           \
  KEY(AMPPAR_ENERGY)                         \
  KEY(AMPPAR_SIZE)                           \
  KEY(SPCPAR_FREQWARP)                       \
  KEY(AMPPAR_ENHANCE_ALPHA)                  \
  KEY(AMPPAR_ENHANCE_ALPHA_UNVOICED)         \
  KEY(FRAME_SIZE_MRCC)                       \
  KEY(SYN_PHS_EXTRAP_USE)                    \
  KEY(SYN_NOISE_FREQ_TH)                     \
  KEY(SYN_FREQNOISE_USE)                     \
  KEY(SYN_FREQNOISE_MVF_USE)                 \
  KEY(SYN_FREQNOISE_LO)                      \
  KEY(SYN_FREQNOISE_HI)                      \
  KEY(SYN_AUXNOISE_UNIFORM)                  \
  KEY(SYN_AUXNOISE_USE)                      \
  KEY(SYN_AUXNOISE_MVF_USE)                  \
  KEY(SYN_AUXNOISE_MIXHARM_LO)               \
  KEY(SYN_AUXNOISE_MIXHARM_HI)               \
  KEY(SYN_AUXNOISE_RES_LO)                   \
  KEY(SYN_AUXNOISE_RES_HI)                   \
  KEY(SYN_ALIGN_CUTOFF_FREQ)                 \
  KEY(SYN_DEBUZZ_PROCESS_MVF)                \
  KEY(AMPPAR_ATTENUATE_UV)                   \
  KEY(SYN_SKIP_WEAK_HARM_RATIO)              \
  SLOT(kMvfSlope)                            \
  SLOT(kMvfLowerBound)                       \
  SLOT(kMvfUpperBound)                       \
  SLOT(kMvfLowerValue)                       \
  SLOT(kMvfUpperValue)                       \
  KEY(SYN_DEBUZZ_PROCESS_MVF_SMOOTH_WIN)     \
  KEY(SYN_DEBUZZ_PROCESS_MVF_LOW_EN_THR)     \
  KEY(SYN_DEBUZZ_PROCESS_MVF_RATIO_EN_THR)   \
  KEY(SYN_DEBUZZ_PROCESS_MVF_LOW_EN_MVF_THR) \
  KEY(SYN_DEBUZZ_PROCESS_MVF_BY_LOW_EN)      \
  KEY(SYN_DEBUZZ_PROCESS_MVF_BY_RATIO_EN)    \
  KEY(SYN_DEBUZZ_PROCESS_MVF_0)              \
  KEY(SYN_DEBUZZ_PROCESS_MVF_1)              \
  KEY(SYN_DEBUZZ_PROCESS_MVF_2)              \
  KEY(SYN_DEBUZZ_PROCESS_MVF_3)              \
  KEY(AMPPAR_BITS)                           \
  KEY(PHSPAR_USE)                            \
  KEY(AMPPAR_USE)                            \
  KEY(USE_LOG2)                              \
  KEY(AMPPAR_ENHANCE_POWSPC)                 \
  KEY(SYN_AUXNOISE_ATTENUATE)                \
  KEY(SYN_AUXNOISE_ATTENUATE_LO)             \
  KEY(SYN_AUXNOISE_ATTENUATE_HI)             \
  KEY(SYN_APPLY_DEEMP)                       \
  KEY(SYN_HI_RES_ALIGN)                      \
  KEY(SYN_FAST_AUX_HARM)                     \
  KEY(SYN_FIX_OLA)                           \
  KEY(SYN_DC_GUARD_VOICED)                   \
  KEY(SYN_DC_GUARD_UNVOICED)                 \
  KEY(SYN_NYQUIST_GUARD)                     \
  KEY(PHSPAR_SIZE)                           \
  KEY(PHSPAR_FLIP)                           \
  KEY(AMPPAR_ENERGY_NORM_TH)                 \
  KEY(SPCPAR_FREQWARP_ALPHA)                 \
  KEY(SYN_PHS_ALIGN_WITH_CONST)              \
  KEY(SYN_AUXNOISE_NORM_GLOBAL)              \
  KEY(SYN_DEEMP_COEF)                        \
  KEY(SYN_USE_NOISE_MODULATION)              \
  KEY(SYN_NOISE_MODULATION_FACTOR)           \
  KEY(MAX_FRAME_SIZE)                        \
  KEY(MIN_FRAME_SIZE)                        \
  KEY(MIN_FFT_SIZE)                          \
  KEY(FRAME_SIZE_INC_NUM)                    \
  KEY(FRAME_SIZE_DEC_NUM)                    \
  KEY(ANAL_FFT_SIZE)                         \
  KEY(FFT_SIZE)                              \
  SLOT(kUnused)

#define KX_MRCC_ENUMERATOR(name) name,
#define KX_MRCC_NAME(name) #name,
#define KX_MRCC_NO_NAME(name) "",

enum class MrccKey { KX_MRCC_VALUES(KX_MRCC_ENUMERATOR, KX_MRCC_ENUMERATOR) kCount };

// The configuration key of each value; empty where there is none.
inline constexpr std::array<std::string_view, static_cast<size_t>(MrccKey::kCount)> kMrccKeyNames{
    KX_MRCC_VALUES(KX_MRCC_NAME, KX_MRCC_NO_NAME)};

#undef KX_MRCC_NO_NAME
#undef KX_MRCC_NAME
#undef KX_MRCC_ENUMERATOR
#undef KX_MRCC_VALUES

constexpr std::optional<MrccKey> FindMrccKey(std::string_view name) {
  const auto found = std::find(kMrccKeyNames.begin(), kMrccKeyNames.end(), name);
  if (name.empty() || found == kMrccKeyNames.end()) return std::nullopt;
  return static_cast<MrccKey>(found - kMrccKeyNames.begin());
}

class MRCC_Param {
 public:
  static constexpr i32 kNotSet = -1;

  constexpr MRCC_Param() { values_.fill(kNotSet); }

  constexpr i32& operator[](MrccKey key) { return values_[static_cast<size_t>(key)]; }
  constexpr i32 operator[](MrccKey key) const { return values_[static_cast<size_t>(key)]; }

  // Any negative value leaves the vocoder's default in force.
  constexpr bool IsSet(MrccKey key) const { return (*this)[key] >= 0; }

 private:
  std::array<i32, kMrccKeyNames.size()> values_{};
};

static_assert(sizeof(MRCC_Param) == 75 * sizeof(i32));

}  // namespace kx
