// The end of the output chain: its buffers are room in the audio stream, of the size that the
// engine's sink asks for.
#pragma once

#include "be/synth/output/output_target.h"
#include "be/synth/support/unit_streams.h"

namespace kx::synth {

class StreamOutput final : public OutputTarget {
 public:
  explicit StreamOutput(UnitStreams& streams) : streams_(streams) {}

  ErrorCode Process(ChainMode mode, std::span<i16>& buffer, std::span<MarkerT> markers) override;

 private:
  UnitStreams& streams_;
};

}  // namespace kx::synth
