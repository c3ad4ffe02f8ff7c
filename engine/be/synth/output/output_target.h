// The chain through which joined speech leaves "synth/bet1":
//
//   ClientBuffer -> RateStage (not for PSOLA) -> VolumeStage -> StreamOutput
//
// Each link lends the one before it a buffer, and gets it back filled. A task runs from the request
// for the first buffer to the last block.
#pragma once

#include "common/base/result.h"
#include "interfaces/markers.h"

namespace kx::synth {

enum class ChainMode { kGetBuffer, kBlock, kLastBlock };

class OutputTarget {
 public:
  // `buffer` comes as the filled start of the buffer that was lent, and the markers, in order, with
  // positions in it. It goes back as the next buffer, which is empty when the task is over: after
  // the last block, after a failure, and when nobody takes more audio.
  virtual ErrorCode Process(ChainMode mode, std::span<i16>& buffer, std::span<MarkerT> markers) = 0;

 protected:
  ~OutputTarget() = default;
};

// Moves the markers that lie behind a block of `samples` to its last one.
inline void LimitToBlock(std::span<MarkerT> markers, size_t samples) {
  const u32 last = samples > 0 ? u32(samples - 1) : 0;
  for (MarkerT& marker : markers) marker.cur_pos = marker.cur_pos < last ? marker.cur_pos : last;
}

}  // namespace kx::synth
