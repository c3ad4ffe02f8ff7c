// The API's end of the engine object's sink. It asks the application for buffers and hands them
// back filled: through the callback, or through the record of a cooperative call.
#pragma once

#include "core/api/public_markers.h"
#include "interfaces/ttseg.h"

namespace kx {

class ApiInstanceRecord;

// What an analysis request writes ahead of the text, so that no language is taken for granted.
inline constexpr std::string_view langUnknown_UTF8 = "\x1b\\lang=ins_unknown\\";

// One cooperative call: the buffers that it offers, and what it has to tell its caller.
struct CooperativeStep {
  KX_OUTDATA offered{};
  u32 message_id = KX_MSG_CONTINUE;
  u32 pcm_size = 0;
  u32 marker_count = 0;
};

class OutputHandler {
 public:
  // Its user data is an OutputHandler.
  static const TtsEgSink kSink;

  OutputHandler(ApiInstanceRecord& instance, Heap heap, void* callback_context)
      : instance_(instance), callback_context_(callback_context), markers_(heap) {}

  void set_device(const KX_OUTDEVINFO& device) { device_ = device; }
  bool has_callback() const { return device_.callback != nullptr; }
  // `prefix_length` bytes of the request's input are not the caller's.
  void BeginRequest(u32 prefix_length) {
    markers_.set_prefix_length(prefix_length);
    failure_ = kOk;
    last_delivered_ = false;
  }
  // While a step is set, the output goes there and not to the callback.
  void set_step(CooperativeStep* step) { step_ = step; }

  // Sends a message without data, if there is a callback.
  ErrorCode PcmNotify(u32 message_id) const { return Send({.id = message_id}); }
  // Sends the last KX_MSG_OUTBUFDONE of a request's speech, empty, unless the engine has had it
  // sent: a stop or a failure leaves the engine no buffer to end with.
  ErrorCode EndSpeech();

 private:
  ErrorCode Send(KX_CALLBACKMSG message) const;

  ErrorCode ProcessPcmStream(OutputMessage message, OutputBuffer& buffer,
                             std::span<const MarkerT> markers);
  ErrorCode DeliverToStep(const OutputBuffer& buffer, std::span<const MarkerT> markers);
  ErrorCode DeliverToCallback(const OutputBuffer& buffer, std::span<const MarkerT> markers,
                              bool is_last);
  ErrorCode RequestBuffer(OutputBuffer& buffer);
  OutputBuffer Accept(const KX_OUTDATA& offered);
  ErrorCode ConvertMarkers(std::span<const MarkerT> markers, u32& count);

  ErrorCode ProcessTaInfoStream(AnalysisMessage message, const AnalysisBatch& batch);
  ErrorCode RequestAnalysisBuffers(const KX_TAIDATA& needed);
  ErrorCode CheckAnalysisBuffers(const KX_TAIDATA& needed) const;
  ErrorCode SendAnalysis(u32 message_id, KX_TAIDATA& data);

  ApiInstanceRecord& instance_;
  void* callback_context_;
  KX_OUTDEVINFO device_{};
  CooperativeStep* step_ = nullptr;
  ErrorCode failure_;  // what has ended the request's output
  bool last_delivered_ = false;
  i16 no_sample_ = 0;
  u32 next_done_value_ = 0;
  std::span<KX_MARKINFO> client_markers_;
  PublicMarkers markers_;
  KX_TAIDATA analysis_buffers_{};
};

}  // namespace kx
