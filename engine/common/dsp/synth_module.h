// The module under which waveform synthesis and its libraries report.
#pragma once

#include "common/base/result.h"

namespace kx {

inline constexpr ModuleInfo kSynthModule{"SYNTH", "5.0", 16};

}  // namespace kx
