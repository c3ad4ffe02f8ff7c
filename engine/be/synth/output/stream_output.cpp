/*
 * Shifts markers from block to stream positions, writes them, commits the audio they belong to,
 * and then reports to the engine, which names the size of the next buffer.
 */
#include "be/synth/output/stream_output.h"

namespace kx::synth {

ErrorCode StreamOutput::Process(ChainMode mode, std::span<i16>& buffer,
                                std::span<MarkerT> markers) {
  // Emptied up front, so that a failure on the way, or the last block, gives back no buffer.
  const size_t samples = std::exchange(buffer, {}).size();
  const u32 block_start = streams_.audio_out.position();
  for (MarkerT& marker : markers) marker.cur_pos += block_start;
  KX_TRY(streams_.markers_out.Write(markers));
  if (mode != ChainMode::kGetBuffer) KX_TRY(streams_.audio_out.Commit(samples));

  u32 next_size = 0;
  // The engine delivers the last block when the stage returns.
  if (mode == ChainMode::kLastBlock) return streams_.ProcessResults(SinkMode::kNothing, next_size);
  const bool has_written = samples > 0 || !markers.empty();
  KX_TRY(streams_.ProcessResults(has_written ? SinkMode::kBlockWritten : SinkMode::kGetBuffer,
                                 next_size));
  return streams_.audio_out.Reserve(next_size, buffer);
}

}  // namespace kx::synth
