// The vssq5 speech decoder. A frame is the predictor's state (u8 step index, i16 value) and groups
// of coded samples, so every frame decodes on its own and the decoder has no memory.
#pragma once

#include "be/synth/decoders/adpcm.h"
#include "be/synth/decoders/coder_info.h"

namespace kx {

class Smcadpcmf5 {
 public:
  static constexpr ModuleInfo kModule{"SMCADPCMF5", "5.0", 172};
  static constexpr u32 kCoderId = 0x2102;
  static constexpr u16 kVersion = 10000;
  static constexpr u32 kMaxFrameSamples = 8184;

  static constexpr bool IsFrameLength(size_t samples) {
    return samples > 0 && samples <= kMaxFrameSamples && samples % AdpcmState::kGroupSamples == 0;
  }
  static constexpr size_t FrameBytes(size_t samples) {
    return sizeof(u8) + sizeof(i16) + samples / AdpcmState::kGroupSamples * AdpcmState::kGroupBytes;
  }

  // The query's mode is the number of samples in a frame.
  static ErrorCode GetInfo(const CoderQuery& query, CoderInfo& info);

  // `coded` is exactly the frame that gives `out`, else the result is kNoRoom.
  static ErrorCode DecoderProcess(ByteSpan coded, std::span<i16> out);
};

}  // namespace kx
