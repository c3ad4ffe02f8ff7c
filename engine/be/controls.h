// The numeric parameters through which the application and markers steer the back ends.
#pragma once

#include "common/dsp/volume.h"
#include "common/runtime/param_container.h"

namespace kx {

struct Control {
  constexpr bool Accepts(i64 value) const { return value >= minimum && value <= maximum; }
  constexpr u32 Clamp(i64 value) const { return u32(std::clamp<i64>(value, minimum, maximum)); }

  u32 Get(const ParamContainer& params) const { return Clamp(params.IntOr(name, standard)); }
  ErrorCode Reset(ParamContainer& params) const { return params.ParamSetInt(name, standard); }

  // For a marker's value: one that a listener refuses changes nothing, and is no failure.
  ErrorCode Propose(ParamContainer& params, u32 value) const {
    const ErrorCode result = params.ParamSetUInt(name, value);
    return result.Is(Reason::kOutOfMemory) ? result : kOk;
  }

  std::string_view name;
  i32 minimum;
  i32 maximum;
  i32 standard;
};

namespace control {

inline constexpr Control kVolume{"volume", 0, kMaxVolumeLevel, kUnityVolumeLevel};
inline constexpr Control kRate{"rate", 50, 400, 100};
inline constexpr Control kPitch{"pitch", 50, 200, 100};
// The silence behind a sentence, in steps of 200 ms.
inline constexpr Control kWaitFactor{"waitfactor", 0, 9, 2};

}  // namespace control
}  // namespace kx
