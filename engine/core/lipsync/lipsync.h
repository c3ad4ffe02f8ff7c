// The mouth position that belongs to a phoneme, for animation.
#pragma once

#include <array>

#include "common/base/result.h"

namespace kx {

// Each value lies between 0 and 256.
using MouthPosition = std::array<u16, 8>;

// `symbol` is in the alphabet "Q&Z+". Only its first character and the one behind its first "&"
// count, and an unknown second one is passed over. kValueRefused for a symbol without a position.
ErrorCode tts_kx_lipsync_GetSyncInfo(std::string_view symbol, MouthPosition& position);

}  // namespace kx
