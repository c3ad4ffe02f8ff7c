// Delivering speech, markers and text analyses to the application.
#include "core/api/output_handler.h"

#include "core/api/api_instance.h"
#include "core/api/api_params.h"

namespace kx {
namespace {

// The application counts its buffers in bytes and the engine in samples, so sizes are converted on
// the way in and on the way out: 4096 bytes offered are 2048 samples.
constexpr u32 kBytesPerSample = sizeof(i16);
// The value of a KX_MSG_OUTBUFDONE that is neither the instance's first nor a request's last.
constexpr u32 kFurtherBuffer = 2;

}  // namespace

// The lambdas capture nothing and so can serve as plain function pointers; the handler comes back
// through `user`. The cast is not checked, so whoever passes this sink must pass an OutputHandler
// with it.
const TtsEgSink OutputHandler::kSink{
    .PutOutput =
        [](void* user, OutputMessage message, OutputBuffer& buffer,
           std::span<const MarkerT> markers) {
          return static_cast<OutputHandler*>(user)->ProcessPcmStream(message, buffer, markers);
        },
    .PutAnalysis =
        [](void* user, AnalysisMessage message, const AnalysisBatch& batch) {
          return static_cast<OutputHandler*>(user)->ProcessTaInfoStream(message, batch);
        },
};

ErrorCode OutputHandler::Send(KX_CALLBACKMSG message) const {
  if (!has_callback()) return kOk;
  // The callback gets the address of this function's own copy of the message, which is gone once
  // Send returns.
  const KX_ERROR answer =
      device_.callback(instance_.handle(), device_.user_data, &message, callback_context_);
  // The application's answer becomes an API error with the same reason, which lets the callers
  // test for kStopped.
  return answer == KX_OK ? kOk : ApiError(ErrorCode(answer).reason());
}

ErrorCode OutputHandler::ProcessPcmStream(OutputMessage message, OutputBuffer& buffer,
                                          std::span<const MarkerT> markers) {
  const bool is_last = message == OutputMessage::kEndOfOutput;
  // Whatever happens now, the engine is done with this buffer.
  const OutputBuffer filled = std::exchange(buffer, {});
  // A plain buffer request has nothing to deliver, and neither has a message that comes without a
  // buffer.
  const bool has_filled = message != OutputMessage::kBufferRequest && filled.pcm != nullptr;

  if (step_ != nullptr) {
    // Delivery has to come before Accept, which replaces the client's marker array that the
    // markers are written to. The callback path below keeps the same order.
    if (has_filled) KX_TRY(DeliverToStep(filled, markers));
    if (!is_last) buffer = Accept(step_->offered);
    return kOk;
  }
  // While it cleans up the engine offers what is left, but a callback that has failed gets no more.
  if (failure_.ok() && has_filled) failure_ = DeliverToCallback(filled, markers, is_last);
  // A failure is kept until BeginRequest, so every later call of the request returns it again,
  // with `buffer` left empty by the exchange above.
  if (failure_.ok() && !is_last) failure_ = RequestBuffer(buffer);
  return failure_;
}

ErrorCode OutputHandler::DeliverToStep(const OutputBuffer& buffer,
                                       std::span<const MarkerT> markers) {
  // Nothing to tell: the step keeps its KX_MSG_CONTINUE and its sizes of 0.
  if (buffer.samples == 0 && markers.empty()) return kOk;
  step_->message_id = KX_MSG_OUTBUFDONE;
  step_->pcm_size = buffer.samples * kBytesPerSample;
  return ConvertMarkers(markers, step_->marker_count);
}

ErrorCode OutputHandler::DeliverToCallback(const OutputBuffer& buffer,
                                           std::span<const MarkerT> markers, bool is_last) {
  bool stopping = false;
  KX_TRY(instance_.state().ReadStopFlag(stopping));
  KX_OUTDATA data{.pcm = buffer.pcm, .markers = client_markers_.data()};
  // After a stop the application still gets its buffer back, but with a size of 0 and no markers.
  if (!stopping) {
    data.pcm_size = buffer.samples * kBytesPerSample;
    KX_TRY(ConvertMarkers(markers, data.marker_count));
  }
  // The first buffer of the instance carries 0 and later ones 2; BeginRequest does not start this
  // again. The exchange is made for a last buffer too, so if the very first is also the last, it
  // carries KX_LAST_BUFFER and the next request starts with 2.
  const u32 value = std::exchange(next_done_value_, kFurtherBuffer);
  // Noted before the callback is called, so that EndSpeech sends no second last buffer even when
  // this one is answered with a failure.
  last_delivered_ = last_delivered_ || is_last;
  const ErrorCode answer = Send({KX_MSG_OUTBUFDONE, is_last ? KX_LAST_BUFFER : value, &data});
  if (answer.Is(Reason::kStopped)) instance_.Interrupt().Ignore();
  return answer;
}

ErrorCode OutputHandler::EndSpeech() {
  if (last_delivered_ || !has_callback() || step_ != nullptr) return kOk;
  // The arrays of an earlier buffer belong to the application again, so they must not be passed
  // along with the empty one.
  client_markers_ = {};
  // Empty but not null, for applications that copy the speech that they are given.
  return DeliverToCallback({.pcm = &no_sample_}, {}, true);
}

// Leaving `buffer` empty stops the engine.
ErrorCode OutputHandler::RequestBuffer(OutputBuffer& buffer) {
  bool stopping = false;
  KX_TRY(instance_.state().ReadStopFlag(stopping));
  if (stopping) return kOk;

  KX_OUTDATA data{};
  ErrorCode result = Send({KX_MSG_OUTBUFREQ, 0, &data});
  const OutputBuffer offered = Accept(data);
  // Offering no usable buffer counts as a stop, even when the callback answers KX_OK.
  if (offered.pcm == nullptr || result.Is(Reason::kStopped)) {
    result.KeepFirstFailure(instance_.Interrupt());
  }
  // A buffer that comes with a failed answer is not used.
  if (result.ok()) buffer = offered;
  return result;
}

OutputBuffer OutputHandler::Accept(const KX_OUTDATA& offered) {
  client_markers_ = {};
  // Less than one sample is no buffer. An odd size is rounded down: 4097 bytes give 2048 samples.
  if (offered.pcm == nullptr || offered.pcm_size < kBytesPerSample) return {};
  if (offered.markers != nullptr) {
    // In an offer `marker_count` is the size of the array in bytes, so it is divided here, and a
    // partial entry at the end is dropped. Without an array the engine is told that there is room
    // for 0 markers.
    client_markers_ = {offered.markers, offered.marker_count / sizeof(KX_MARKINFO)};
  }
  return {offered.pcm, offered.pcm_size / kBytesPerSample, u32(client_markers_.size())};
}

ErrorCode OutputHandler::ConvertMarkers(std::span<const MarkerT> markers, u32& count) {
  // `count` is not touched, so callers must have set it to 0.
  if (markers.empty()) return kOk;
  const u32 marker_mode = instance_.params().UIntOr(api_param::kMarkerMode, 0);
  return markers_.Convert(markers, marker_mode, client_markers_, count);
}

// The engine counts in its UTF-8 text, so the prefix has this length for UTF-16 input too.
ErrorCode OutputHandler::ProcessTaInfoStream(AnalysisMessage message, const AnalysisBatch& batch) {
  const bool has_prefix = instance_.params().TextOr(api_param::kInputType) != kSsmlContentType;
  const u32 prefix_length = has_prefix ? u32(langUnknown_UTF8.size()) : 0;
  // The prefix is 19 bytes long and stands only in the first batch: 119 bytes there leave 100 for
  // the application. The minimum keeps the unsigned subtraction below from wrapping when the first
  // batch is shorter than the prefix.
  const u32 skipped = batch.first ? std::min(prefix_length, batch.text_length) : 0;
  KX_TAIDATA data{.text_size = batch.text_length - skipped, .record_count = batch.record_count};
  if (message == AnalysisMessage::kBufferRequest) return RequestAnalysisBuffers(data);

  KX_TRY(CheckAnalysisBuffers(data));
  // The buffers serve for one batch. Taking them out means that the next batch needs a request of
  // its own.
  const KX_TAIDATA buffers = std::exchange(analysis_buffers_, {});
  data.text = buffers.text;
  data.records = buffers.records;
  if (batch.text == nullptr) data.text_size = 0;
  if (data.text_size > 0) std::copy_n(batch.text + skipped, data.text_size, data.text);
  for (u32 i = 0; i < data.record_count; ++i) {
    KX_TAINFO& record = data.records[i] = batch.records[i];
    // Positions count from the start of the engine's text in later batches too, so each is moved
    // back, not just those of the first batch: 24 becomes 5. One that lies inside the prefix stays
    // as it is.
    if (record.position >= prefix_length) record.position -= prefix_length;
  }
  SendAnalysis(KX_MSG_TAIBUFDONE, data).Ignore();
  return kOk;
}

ErrorCode OutputHandler::RequestAnalysisBuffers(const KX_TAIDATA& needed) {
  analysis_buffers_ = {};
  // The application answers in a copy, which starts out with the sizes needed, so one that only
  // fills in the pointers declares an exact fit. `needed` stays unchanged for the check.
  KX_TAIDATA answer = needed;
  KX_TRY(SendAnalysis(KX_MSG_TAIBUFREQ, answer));
  analysis_buffers_ = answer;
  return CheckAnalysisBuffers(needed);
}

ErrorCode OutputHandler::CheckAnalysisBuffers(const KX_TAIDATA& needed) const {
  const KX_TAIDATA& given = analysis_buffers_;
  // A null pointer matters only if something has to be written there: a batch without records may
  // do without a record buffer.
  if ((needed.text_size > 0 && given.text == nullptr) ||
      (needed.record_count > 0 && given.records == nullptr)) {
    return ApiError(Reason::kNullArgument);
  }
  const bool fits =
      given.text_size >= needed.text_size && given.record_count >= needed.record_count;
  return fits ? kOk : ApiError(Reason::kNoRoom);
}

// The engine only logs the failure of an analysis message, so a stop has to be made known to it.
ErrorCode OutputHandler::SendAnalysis(u32 message_id, KX_TAIDATA& data) {
  const ErrorCode answer = Send({message_id, 0, &data});
  if (answer.Is(Reason::kStopped)) instance_.Interrupt().Ignore();
  return answer;
}

}  // namespace kx
