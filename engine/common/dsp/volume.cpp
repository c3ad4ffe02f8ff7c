#include "common/dsp/volume.h"

#include <algorithm>

namespace kx {

void tts_kx_vol_ScaleToLevel(std::span<i16> samples, u32 level) {
  constexpr i32 kPeak = 32767;
  if (level == kUnityVolumeLevel) return;
  const i32 gain = aVolPar2Amplif[std::min(level, kMaxVolumeLevel)];
  for (i16& sample : samples) {
    sample = static_cast<i16>(std::clamp((sample * gain) >> 15, -kPeak, kPeak));
  }
}

}  // namespace kx
