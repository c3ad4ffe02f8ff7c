// A request writes the text into a message, gives the engine object the pipeline for its kind, and
// runs it: to its end, or one step for each cooperative call.
#include "core/api/requests.h"

#include "core/api/api_params.h"
#include "core/api/input_message.h"
#include "core/api/start_settings.h"

namespace kx {
namespace {

using enum ApiInstanceState;

constexpr char kPhonemeBorder = '#';

// After a failure the instance is still set for its earlier kind of request.
ErrorCode PreparePipeline(ApiInstanceRecord& instance, RequestKind kind) {
  InstanceSettings& settings = instance.settings();
  const bool kind_changes = kind != settings.voice.kind;
  if (!kind_changes && settings.keeps_pipeline()) return kOk;
  VoiceRecord voice = settings.voice;
  voice.kind = kind;
  if (kind_changes) KX_TRY(voice.ComposePipelineName(*instance.rsrc().broker));
  KX_TRY(instance.engine().Call(&ITtsEg::PipelineSetEx, voice.pipeline, kind));
  settings.voice = voice;
  return kOk;
}

// What follows every request, whose result so far is `result`.
ErrorCode Conclude(ApiInstanceRecord& instance, RequestKind kind, ErrorCode result) {
  if (!instance.settings().keeps_pipeline()) {
    result.KeepFirstFailure(instance.engine().Call(&ITtsEg::PipelineSetEx, "", kind));
  }
  KX_TRY(result);
  bool stopping = false;
  KX_TRY(instance.state().ReadStopFlag(stopping));
  return stopping ? ApiError(Reason::kStopped) : kOk;
}

ErrorCode SynthesizeUnlessStopped(ApiInstanceRecord& instance, const InputMessage& message) {
  bool stopping = false;
  KX_TRY(instance.state().ReadStopFlag(stopping));
  if (stopping) return kOk;
  return instance.engine().Call(&ITtsEg::Synthesize, message.handle(), kNullHandle);
}

ErrorCode ProcessMessage2Speech(ApiInstanceRecord& instance, RequestKind kind,
                                InputMessage& message) {
  KX_TRY(PreparePipeline(instance, kind));
  const bool analyses = kind == RequestKind::kAnalysis;
  OutputHandler& output = instance.output();
  ErrorCode result = output.PcmNotify(analyses ? KX_MSG_TAIBEGIN : KX_MSG_BEGINPROCESS);
  if (result.ok()) result = SynthesizeUnlessStopped(instance, message);
  result.KeepFirstFailure(message.Close());
  if (!analyses) result.KeepFirstFailure(output.EndSpeech());
  result.KeepFirstFailure(output.PcmNotify(analyses ? KX_MSG_TAIEND : KX_MSG_ENDPROCESS));
  return result;
}

ErrorCode RequireCallback(ApiInstanceRecord& instance) {
  return instance.output().has_callback() ? kOk : ApiError(kNoCallback);
}

ErrorCode Run(ApiInstanceRecord& instance, std::string_view text, RequestKind kind) {
  InputMessage message;
  KX_TRY(CreateMessageWithText(instance, text, kind, message));
  return Conclude(instance, kind, ProcessMessage2Speech(instance, kind, message));
}

ErrorCode RequireAnalysableInput(ApiInstanceRecord& instance) {
  const std::string_view type = instance.params().TextOr(api_param::kInputType);
  if (type == kUtf16TextContentType || type == kUtf8TextContentType || type == kSsmlContentType) {
    return kOk;
  }
  return instance.log().Report(ApiError(Reason::kBadArgument), ApiEvent::kUnknownInputType,
                               {"typeOfChar", type});
}

// One call of kx_ttsProcessText2SpeechCooperatively: it begins the request, runs one step of it, or
// has it stop; and it may finish it. What it tells its caller is in `step()`, where the output
// handler also puts what the engine delivers during the step.
class CooperativeCall {
 public:
  explicit CooperativeCall(ApiInstanceRecord& instance)
      : instance_(instance), message_(instance.cooperative_input()) {}

  const CooperativeStep& step() const { return step_; }
  // The request has ended with this call, and the instance is to be given back.
  bool finished() const { return finished_; }

  ErrorCode Begin(const KX_INTEXT* input) {
    step_.message_id = KX_MSG_BEGINPROCESS;
    const ErrorCode result = Prepare(input);
    return result.ok() ? result : Finish(result);
  }

  // Ends the request without a step, after `failure`.
  ErrorCode Abandon(ErrorCode failure) { return Finish(failure); }

  ErrorCode Continue(const KX_OUTDATA& offered, bool stopping) {
    if (stopping || offered.pcm == nullptr || offered.pcm_size == 0) {
      step_.message_id = KX_MSG_STOP;
      // The engine ends its request in a step without buffers; until then it needs the message.
      if (stopping) return RunStep();
      // An engine that cannot be told to stop would never end the request.
      const ErrorCode broken = instance_.Interrupt();
      return broken.ok() ? broken : Finish(broken);
    }
    step_.offered = offered;
    // The engine sets this itself when it takes the buffer; here the stages learn it before that.
    instance_.params()
        .ParamSetUInt("audiooutputbufsamples", offered.pcm_size / sizeof(i16))
        .Ignore();
    return RunStep();
  }

 private:
  ErrorCode Prepare(const KX_INTEXT* input) {
    std::string_view text;
    KX_TRY(CheckInput(input, text));
    KX_TRY(SetMimeTypeAccordingToTextFormat(instance_));
    KX_TRY(CreateMessageWithText(instance_, text, RequestKind::kText, message_));
    return PreparePipeline(instance_, RequestKind::kText);
  }

  ErrorCode RunStep() {
    CooperativeStatus status = CooperativeStatus::kFinished;
    const ErrorCode result = CallEngine(status);
    if (result.failed()) step_.pcm_size = step_.marker_count = 0;
    if (result.Is(Reason::kStopped)) instance_.state().SetStateInterrupted().Ignore();
    const bool goes_on =
        status == CooperativeStatus::kCallAgain && (result.ok() || result.Is(Reason::kStopped));
    return goes_on ? result : Finish(result);
  }

  // A step in which the engine finishes also ends its request.
  ErrorCode CallEngine(CooperativeStatus& status) {
    instance_.output().set_step(&step_);
    const ErrorCode result = instance_.engine().Call(&ITtsEg::SynthesizeCooperatively,
                                                     message_.handle(), kNullHandle, status);
    instance_.output().set_step(nullptr);
    instance_.engine_cooperates() = status == CooperativeStatus::kCallAgain;
    return result;
  }

  ErrorCode Finish(ErrorCode result) {
    step_.message_id = KX_MSG_ENDPROCESS;
    finished_ = true;
    // Without a buffer the engine stops, and ends its request in the same step.
    if (instance_.engine_cooperates()) {
      step_.offered = {};
      CooperativeStatus status = CooperativeStatus::kFinished;
      CallEngine(status).Ignore();
      step_.pcm_size = step_.marker_count = 0;
    }
    result.KeepFirstFailure(message_.Close());
    return Conclude(instance_, RequestKind::kText, result);
  }

  ApiInstanceRecord& instance_;
  InputMessage& message_;
  CooperativeStep step_;
  bool finished_ = false;
};

}  // namespace

ErrorCode ProcessText2Speech(ApiInstanceRecord& instance, const KX_INTEXT* input) {
  return instance.state().Guarded("kx_ttsProcessText2Speech", kSynchronous, [&] {
    std::string_view text;
    KX_TRY(CheckInput(input, text));
    KX_TRY(SetMimeTypeAccordingToTextFormat(instance));
    KX_TRY(RequireCallback(instance));
    return Run(instance, text, RequestKind::kText);
  });
}

ErrorCode ProcessPhon2Speech(ApiInstanceRecord& instance, const KX_INTEXT* input) {
  return instance.state().Guarded("kx_ttsProcessPhon2Speech", kSynchronous, [&] {
    std::string_view text;
    KX_TRY(CheckInput(input, text));
    KX_TRY(RequireCallback(instance));
    if (!text.starts_with(kPhonemeBorder) || !text.ends_with(kPhonemeBorder)) {
      return ApiError(Reason::kBadArgument);
    }
    return Run(instance, text, RequestKind::kPhonemes);
  });
}

ErrorCode ProcessText2SpeechStartingAt(ApiInstanceRecord& instance, const KX_INTEXT* input,
                                       const KX_TAINFO& start) {
  return instance.state().Guarded("kx_ttsProcessText2SpeechStartingAt", kSynchronous, [&] {
    std::string_view text;
    KX_TRY(CheckInput(input, text));
    KX_TRY(RequireCallback(instance));
    if (start.position > text.size()) {
      KX_LOG(instance.log(), kLogCalls,
             "kx_ttsProcessText2SpeechStartingAt : TA Index is out of boundary");
      return ApiError(Reason::kBadArgument);
    }
    const bool is_ours = start.settings != nullptr &&
                         instance.engine().Call(&ITtsEg::validateTaInfo, start.settings);
    StartSettings settings(instance.rsrc());
    ErrorCode result = settings.Apply(is_ours ? start.settings : nullptr);
    if (result.ok()) result = Run(instance, text.substr(start.position), RequestKind::kText);
    result.KeepFirstFailure(settings.Restore());
    return result;
  });
}

ErrorCode ProcessText2SpeechCooperatively(ApiInstanceRecord& instance, const KX_INTEXT* input,
                                          u32& message_id, KX_OUTDATA& output) {
  constexpr char kFunction[] = "kx_ttsProcessText2SpeechCooperatively";
  const auto answer = [&](const CooperativeStep& step) {
    message_id = step.message_id;
    output.pcm_size = step.pcm_size;
    output.marker_count = step.marker_count;
  };
  // A lock that fails ends the call, and the request that it would continue: the caller is told so,
  // and is not left the message of an earlier call.
  constexpr CooperativeStep kEnded{.message_id = KX_MSG_ENDPROCESS};
  ApiInstanceState state = kIdle;
  const ErrorCode read = instance.state().GetFor(kFunction, state);
  // A synchronous request can be stopping too, but it has no cooperative input.
  const bool continues = (state == kCooperative || state == kStopping) && input == nullptr &&
                         instance.cooperative_input();
  if (read.failed()) {
    ErrorCode result = read;
    if (continues) {
      result = CooperativeCall(instance).Abandon(read);
      instance.state().Unlock();
    }
    answer(kEnded);
    return result;
  }
  // The instance stays taken from the call that begins a request to the call that finishes it.
  if (!continues) {
    const ErrorCode taken = instance.state().LockFromIdle(kFunction, kCooperative);
    if (taken.failed() && !taken.Is(Reason::kWrongState)) answer(kEnded);
    KX_TRY(taken);
  }
  CooperativeCall call(instance);
  const ErrorCode result =
      continues ? call.Continue(output, state == kStopping) : call.Begin(input);
  if (call.finished()) instance.state().Unlock();
  answer(call.step());
  return result;
}

ErrorCode AnalyzeText(ApiInstanceRecord& instance, const KX_INTEXT* input) {
  return instance.state().Guarded("kx_ttsAnalyzeText", kSynchronous, [&] {
    std::string_view text;
    KX_TRY(CheckInput(input, text));
    KX_TRY(SetMimeTypeAccordingToTextFormat(instance));
    KX_TRY(RequireAnalysableInput(instance));
    KX_TRY(RequireCallback(instance));
    return Run(instance, text, RequestKind::kAnalysis);
  });
}

ErrorCode NotifyRunning(ApiInstanceRecord& instance, u32 message_id) {
  KX_TRY(instance.state().RequireRunning());
  return instance.output().PcmNotify(message_id);
}

ErrorCode Stop(ApiInstanceRecord& instance) {
  KX_TRY(NotifyRunning(instance, KX_MSG_STOP));
  return instance.Interrupt();
}

}  // namespace kx
