/*
 * Moves synthesized audio and markers from the pipeline's output streams into buffers that the
 * application supplies through its PutOutput callback. PutOutput asks for a buffer if none is
 * held, DeliverPending fills buffers for as long as something is pending, and Exchange trades each
 * filled one for the next. Positions are kept as the samples of closed streams plus those of the
 * current one, so that markers and durations count across the whole request. The streams must be
 * closed through CloseOutputStreams, which delivers the rest before it moves the count over.
 */
#include "core/engine/output_path.h"
#include "common/runtime/voice_parameters.h"

namespace kx {
namespace {

constexpr u32 kBitsPerByte = 8;
constexpr u32 kMillisecondsPerSecond = 1000;

// 16 bits give 2 bytes and 8 bits give 1. A missing setting, or one below 8, gives 2, so the
// divisions by the sample size elsewhere cannot meet a zero.
u32 SampleBytes(const ParamContainer& params) {
  const u32 bytes = params.UIntOr("audiooutputsamplebits", 0) / kBitsPerByte;
  return bytes != 0 ? bytes : sizeof(i16);
}

}  // namespace

OutputPath::OutputPath(EngineContext& engine)
    : engine_(engine),
      sample_rate_(engine.params().UIntOr(kSampleRateParameter, 0)),
      sample_bytes_(SampleBytes(engine.params())),
      buffer_markers_(engine.rsrc.heap) {}

ErrorCode OutputPath::OpenOutputStreams(const StreamSite& site) {
  const std::string_view type = engine_.params().TextOr(kAudioOutputTypeParameter);
  if (engine_.sink.PutOutput == nullptr || type.empty()) return kOk;
  ErrorCode result = pcm_.Open(site, type);
  if (result.ok()) result = markers_.Open(site);
  stream_samples_ = pcm_.position() / sample_bytes_;
  // Lack of memory is the one failure passed on; after another the request continues without open
  // output.
  return result.Is(Reason::kOutOfMemory) ? result : kOk;
}

ErrorCode OutputPath::CloseOutputStreams() {
  // Delivery comes before the count is moved, because marker positions add both counts and would
  // be off otherwise.
  ErrorCode result = is_open() ? PutOutput() : kOk;
  closed_samples_ += std::exchange(stream_samples_, 0);
  result.KeepFirstFailure(pcm_.Close());
  result.KeepFirstFailure(markers_.Close());
  return result;
}

ErrorCode OutputPath::PutOutput() {
  if (engine_.sink.PutOutput == nullptr || engine_.kind == RequestKind::kAnalysis ||
      allowance_used()) {
    return kOk;
  }
  // Asking for a buffer does not use up an allowance of one buffer; Deliver does that.
  if (!holds_buffer()) {
    KX_LOG(engine_.log, kLogCalls, "Send TTSEG_OUT_BUFREQ message");
    has_asked_ = true;
    buffer_ = {};
    KX_TRY(Exchange(OutputMessage::kBufferRequest, {}));
  }

  // The markers are consumed only afterwards, since the application is shown their strings.
  ByteSpan pcm = pcm_.Peek();
  std::span<const MarkerT> markers = markers_.Peek();
  ErrorCode result = DeliverPending(pcm, markers);
  // `pcm` has shrunk to what was not taken, so the difference is what to consume: of 8000 bytes
  // with 2000 left, 6000 go. This is done after a failure too, so output already handed over is
  // not sent again.
  result.KeepFirstFailure(pcm_.Consume(pcm_.remaining() - pcm.size()));
  result.KeepFirstFailure(markers_.Consume(markers_.remaining() - markers.size()));
  return result;
}

// Takes what it delivers, or drops, off the front of both.
ErrorCode OutputPath::DeliverPending(ByteSpan& pcm, std::span<const MarkerT>& markers) {
  const bool ended = pcm_.ended();
  MessageChoice messages(markers, ended);
  while (!allowance_used()) {
    // Whatever the width of a sample, the buffer has room for only 16 bits of each.
    const u64 fitting =
        std::min<u64>(buffer_.samples, buffer_.samples * sizeof(i16) / sample_bytes_);
    // For a buffer of 1000 samples, `fitting` is 1000 with 2-byte samples and 500 with 4-byte
    // ones.
    const PendingOutput pending{stream_samples_, u32(pcm.size() / sample_bytes_), ended, markers};
    const BufferPlan plan =
        PlanBuffer(pending, u32(fitting), buffer_.marker_capacity, engine_.marker_mode);
    const OutputMessage message = messages.Next(markers.size(), plan.samples == pending.samples);

    KX_TRY(CopyMarkers(markers.first(plan.markers_consumed), plan.markers_taken));
    const ByteSpan chunk = pcm.first(plan.samples * sample_bytes_);
    markers = markers.subspan(plan.markers_consumed);
    pcm = pcm.subspan(chunk.size());
    // Markers that were consumed but are not deliverable have been taken off by now, so nothing is
    // lost by stopping without a message.
    if (chunk.empty() && buffer_markers_.empty()) break;
    KX_TRY(Deliver(message, chunk));
  }
  return kOk;
}

// Gives the markers positions that count from the start of the request and never go back.
ErrorCode OutputPath::CopyMarkers(std::span<const MarkerT> consumed, size_t count) {
  buffer_markers_.Clear();
  // Starts at the first sample of the coming chunk, as Deliver has not yet advanced the count.
  // With 48000 samples closed and 4096 sent, a marker at 1200 in the stream becomes 49200 and is
  // then raised to 52096.
  PositionFloor floor(closed_samples_ + stream_samples_);
  for (MarkerT marker : consumed) {
    if (buffer_markers_.size() == count) break;
    if (!IsDeliverable(marker, engine_.marker_mode)) continue;
    marker.cur_pos += closed_samples_;
    if (floor.IsBelow(marker.cur_pos)) {
      KX_LOG(engine_.log, kLogWarning, "Marker current position is too small: %ul<%ul",
             marker.cur_pos, floor.floor());
    }
    marker.cur_pos = floor.Raise(marker.cur_pos);
    KX_TRY(buffer_markers_.Add(marker));
  }
  return kOk;
}

ErrorCode OutputPath::Deliver(OutputMessage message, ByteSpan pcm) {
  std::copy(pcm.begin(), pcm.end(), static_cast<u8*>(buffer_.pcm));
  // The field held the buffer's capacity and now tells the application how much is filled; its
  // callback puts the next capacity there.
  const u32 samples = buffer_.samples = u32(pcm.size() / sample_bytes_);
  stream_samples_ += samples;
  const bool is_first = buffers_delivered_++ == 0;
  if (CompStats* statistics = engine_.pipeline->statistics(); statistics != nullptr && is_first) {
    statistics->Notify(CompStats::kOutputBufferRequest);
  }

  const Log& log = engine_.log;
  const u32 marker_count = u32(buffer_markers_.size());
  KX_LOG(log, kLogCalls, "Send %u message PCM Length: %u Marker No: %u", u32(message), samples,
         marker_count);
  KX_LOG(log, kLogTimeline, "PUT OUTPUT %u samples %u markers", samples, marker_count);
  if (samples != 0) {
    log.OutEvent(is_first ? RequestEvent::kFirstAudio : RequestEvent::kAudio,
                 {"SAMP", samples, "FREQ", sample_rate_ / kHzPerKhz});
  }
  const ErrorCode result = Exchange(message, buffer_markers_);
  // Dropping the buffer and marking the allowance as used ends the loop in DeliverPending and
  // makes later PutOutput calls return at once.
  if (allowance_ == Allowance::kOneBuffer) {
    allowance_ = Allowance::kUsed;
    buffer_ = {};
  }
  return result;
}

// Gives the application the buffer and takes the next one.
ErrorCode OutputPath::Exchange(OutputMessage message, std::span<const MarkerT> markers) {
  ErrorCode result = CallSink(message, markers);
  // An application stops the request by succeeding without a usable buffer, which becomes kStopped
  // here.
  if (result.ok() && (buffer_.pcm == nullptr || buffer_.samples == 0)) {
    KX_LOG(engine_.log, kLogNotice, "Stopping, user PutOutput returned 0 length samples buffer");
    result = kTtsEgModule.Error(Reason::kStopped);
  }
  if (result.failed()) {
    buffer_ = {};
    return result;
  }
  // The stages follow this parameter; one that refuses the size keeps its own.
  engine_.params().ParamSetUInt("audiooutputbufsamples", buffer_.samples).Ignore();
  // Updated after the parameter, so that both sizes match the buffer now held.
  block_sizes_ = {buffer_.samples, buffer_.marker_capacity};
  return kOk;
}

ErrorCode OutputPath::CallSink(OutputMessage message, std::span<const MarkerT> markers) {
  const TimedScope timed(engine_.pipeline->statistics(), engine_.pipeline->output_entry());
  const ErrorCode result = engine_.sink.PutOutput(engine_.user, message, buffer_, markers);
  if (result.failed()) {
    KX_LOG(engine_.log, kLogNotice, "User PutOutput returned error %x", result.value());
  } else {
    KX_LOG(engine_.log, kLogCalls, "User PutOutput returned %p %u %u", buffer_.pcm, buffer_.samples,
           buffer_.marker_capacity);
  }
  return result;
}

ErrorCode OutputPath::SendEndOfOutput() {
  if (engine_.sink.PutOutput == nullptr) return kOk;
  KX_LOG(engine_.log, kLogCalls, "Send TTS_OUT_DONE message");
  // Keeps the buffer's address but reports no samples or markers. Exchange is bypassed because an
  // application need not return another buffer at this point.
  buffer_ = {.pcm = buffer_.pcm};
  const ErrorCode result = CallSink(OutputMessage::kEndOfOutput, {});
  buffer_ = {};
  return result;
}

void OutputPath::AllowOneBuffer() {
  allowance_ = Allowance::kOneBuffer;
  // The next PutOutput must ask for a fresh buffer, whatever was held before.
  buffer_ = {};
}

u32 OutputPath::Milliseconds() const {
  constexpr u32 kMostExactSamples = 4294966;
  if (sample_rate_ == 0) return 0;
  const u32 samples = closed_samples_ + stream_samples_;
  // Multiplying first keeps the fraction of a second, and 4294966 samples give 4294966000, which
  // still fits in 32 bits. Above that the division comes first and the result is in whole seconds:
  // 4300000 samples at 22050 Hz give 195000.
  return samples > kMostExactSamples ? samples / sample_rate_ * kMillisecondsPerSecond
                                     : samples * kMillisecondsPerSecond / sample_rate_;
}

}  // namespace kx
