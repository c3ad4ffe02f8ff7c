// The module under which the parametric synthesis stage and its vocoders log and fail.
#pragma once

#include "common/base/result.h"

namespace kx {

inline constexpr ModuleInfo tts_kx_SynthBet3Module{"SYNTH_BET3", "5.0", 16};

}  // namespace kx
