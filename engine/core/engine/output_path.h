// Hands what the last stages write, samples and markers, to the application, buffer by buffer.
#pragma once

#include "core/engine/buffer_plan.h"
#include "core/engine/engine_context.h"
#include "core/streams/stream.h"
#include "interfaces/synth_output_sink.h"

namespace kx {

// One for each request.
class OutputPath {
 public:
  explicit OutputPath(EngineContext& engine);

  // `site` lies behind the last stage. A pipeline that writes no audio is no failure.
  ErrorCode OpenOutputStreams(const StreamSite& site);
  // Delivers what is pending first.
  ErrorCode CloseOutputStreams();
  bool is_open() const { return pcm_.is_open(); }

  // Asks for a buffer unless one is held, and delivers all that is pending.
  ErrorCode PutOutput();
  ErrorCode SendEndOfOutput();

  // Begins a cooperative call, in which at most one buffer is delivered. The buffer of an earlier
  // call is forgotten: the application may have taken it back.
  void AllowOneBuffer();
  bool is_cooperative() const { return allowance_ != Allowance::kUnlimited; }
  bool allowance_used() const { return allowance_ == Allowance::kUsed; }

  bool holds_buffer() const { return buffer_.pcm != nullptr; }
  bool has_asked_for_buffer() const { return has_asked_; }
  u64 buffers_delivered() const { return buffers_delivered_; }
  BlockSizes block_sizes() const { return block_sizes_; }
  void set_block_samples(u32 samples) { block_sizes_.samples = samples; }
  u32 sample_rate() const { return sample_rate_; }
  // Of the audio delivered so far; 0 when the rate is unknown.
  u32 Milliseconds() const;

 private:
  enum class Allowance { kUnlimited, kOneBuffer, kUsed };

  ErrorCode CallSink(OutputMessage message, std::span<const MarkerT> markers);
  ErrorCode Exchange(OutputMessage message, std::span<const MarkerT> markers);
  ErrorCode DeliverPending(ByteSpan& pcm, std::span<const MarkerT>& markers);
  ErrorCode CopyMarkers(std::span<const MarkerT> consumed, size_t count);
  ErrorCode Deliver(OutputMessage message, ByteSpan pcm);

  EngineContext& engine_;
  const u32 sample_rate_;
  const u32 sample_bytes_;
  StreamReader<u8> pcm_;
  MarkerReader markers_;
  u32 stream_samples_ = 0;  // delivered from the open stream
  u32 closed_samples_ = 0;  // delivered from the streams of earlier pipelines

  OutputBuffer buffer_;
  BlockSizes block_sizes_;
  Vector<MarkerT> buffer_markers_;
  Allowance allowance_ = Allowance::kUnlimited;
  bool has_asked_ = false;
  u64 buffers_delivered_ = 0;
};

}  // namespace kx
