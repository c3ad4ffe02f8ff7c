// Changing the voice in mid-text. A stage names the voice in "pipelineswitchvoice" and answers
// RESULTS_PIPELINE_RESET. The stages behind it first finish what it has written; when the scheduler
// comes back to it, the pipeline is replaced from that stage on. The request's first pipeline stays
// open all the while, and is current again when the request ends.
#include "core/engine/request.h"

#include "common/runtime/voice_parameters.h"

namespace kx {
namespace {

constexpr std::string_view kFirstVoice = "__OSTR_Normal";
constexpr size_t kPipelineNameSize = 256;
constexpr size_t kMaxVoiceLength = 30;

// Two stages can wait for a switch at the same time, so the comparator has its own parameter.
constexpr std::string_view kTargetParameter = "pipelineswitchpipeline";
constexpr std::string_view kComparatorTargetParameter = "pipelineswitchvspipeline";

// Prefers the current voice model, but does not insist on it.
ErrorCode FindPipelineOf(std::string_view voice, const EngineContext& engine,
                         std::span<char> name) {
  const ParamContainer& params = engine.params();
  VoiceRequest wanted{.frequency = params.UIntOr(kSampleRateParameter, 0)};
  CopyCut(voice, wanted.voice);
  CopyCut(params.TextOr(kVoiceModelParameter), wanted.voicemodel);
  const ErrorCode found =
      engine.query.Call(&ICompQuery::FindVoiceEx, engine.rsrc.broker, &params, wanted);
  if (found.Is(Reason::kOutOfMemory) || found.is_platform_failure()) return found;
  if (found.failed()) {
    CopyCut("", wanted.voicemodel);
    KX_TRY(engine.query.Call(&ICompQuery::FindVoice, engine.rsrc.broker, &params, wanted));
  }
  return engine.query.Call(&ICompQuery::GetPipelineName, wanted, name);
}

}  // namespace

ErrorCode Request::ConsiderSwitch() {
  ProcessResult& result = stages_[current_].result;
  result = RESULTS_FULL;
  char target[kPipelineNameSize]{};
  KX_TRY(FindSwitchTarget(target));
  if (target[0] == '\0' || EqualsNoCase(target, pipeline().name())) return kOk;

  KX_LOG(log(), kLogNotice, "Preparing for a switch to %s", target);
  const mrblstring& requester = pipeline()[current_].name();
  const bool is_comparator = requester == kVoiceSwitchComponent;
  ErrorCode noted = params().ParamSetStr("pipelineswitchcomponent", requester);
  if (noted.ok()) {
    noted =
        params().ParamSetStr(is_comparator ? kComparatorTargetParameter : kTargetParameter, target);
  }
  KX_TRY(engine_.Report(noted, TtsEgEvent::kOutOfMemory));
  KX_TRY(EndStages(current_, current_ + 1));
  result = RESULTS_PIPELINE_RESET;
  return kOk;
}

// Leaves `target` empty when no switch is due, or none is possible.
ErrorCode Request::FindSwitchTarget(std::span<char> target) const {
  const std::string_view voice = params().TextOr("pipelineswitchvoice");
  if (voice.empty()) return kOk;
  KX_LOG(log(), kLogNotice, "Consider switch to %.*s", KX_SV(voice));
  if (EqualsNoCase(voice, params().TextOr(kVoiceParameter))) return kOk;

  if (voice.size() > kMaxVoiceLength) {
    log().OutPublic(TtsEgEvent::kVoiceNameTooLong, {"voice", voice});
  } else if (!engine_.query) {
    log().OutPublic(TtsEgEvent::kNoComponentQuery, {"voice", voice});
  } else if (voice == kFirstVoice) {
    if (first_pipeline_) CopyCut(first_pipeline_->name(), target);
  } else if (const ErrorCode found = FindPipelineOf(voice, engine_, target); found.failed()) {
    if (found.Is(Reason::kOutOfMemory) || found.is_platform_failure()) return found;
    log().OutPublic(TtsEgEvent::kVoiceNotFound, {"voice", voice});
  }
  return kOk;
}

ErrorCode Request::BeginSwitch() {
  const std::string_view parameter =
      params().TextOr(kTargetParameter).empty() ? kComparatorTargetParameter : kTargetParameter;
  KX_TRY(switch_target_.Assign(params().TextOr(parameter)));
  // Whether or not it switches, the requester runs again at the next step.
  stages_[current_].result = RESULTS_NONE_NEED_MORE_INPUT;
  if (!has_begun_switch()) return kOk;

  KX_TRY(params().ParamSetStr(parameter, ""));
  KX_TRY(params().ParamSetUInt("pipelineswitchexecuting", 1));
  KX_LOG(log(), kLogNotice, "Execute switch to %s", switch_target_.CStr());
  KX_LOG(log(), kLogTimeline, "PIPELINE SWITCH %s", switch_target_.CStr());
  if (const ErrorCode ended = EndStages(current_ + 1, stages_.size()); ended.failed()) {
    return AbandonSwitch(ended);
  }
  // A cooperative request takes the next step only when all of the old pipeline's output is out.
  return output_.is_cooperative() ? kOk : CompleteSwitch();
}

// The stages that end with the request must not think that a switch still runs.
ErrorCode Request::AbandonSwitch(ErrorCode failure) {
  switch_target_.Clear();
  failure.KeepFirstFailure(params().ParamSetStr("fedatapackaging", ""));
  failure.KeepFirstFailure(params().ParamSetUInt("pipelineswitchexecuting", 0));
  return failure;
}

ErrorCode Request::CompleteSwitch() {
  const mrblstring target = std::move(switch_target_);
  ErrorCode result = ChangePipeline(target);
  if (result.ok()) {
    LogVoice(RequestEvent::kPipelineSwitch);
    result = StartStages(current_);
  }
  result.KeepFirstFailure(params().ParamSetUInt("pipelineswitchexecuting", 0));
  return result;
}

ErrorCode Request::ChangePipeline(std::string_view target) {
  ErrorCode result = output_.CloseOutputStreams();
  if (result.ok())
    result = engine_.stream_service.table()->Reset(source_.streams, u16(current_ + 1));
  result.KeepFirstFailure(params().ParamSetStr("fedatapackaging", ""));
  KX_TRY(result);

  const bool goes_back = first_pipeline_ && EqualsNoCase(first_pipeline_->name(), target);
  left_first_settings_ = true;
  Owned<Pipeline> built;
  bool reopened = false;
  KX_TRY(goes_back ? engine_.ReopenPipeline(*first_pipeline_)
                   : engine_.OpenPipeline(target, AudioFormat::kKept, built, reopened));
  Owned<Pipeline>& next = goes_back ? first_pipeline_ : built;
  if (!SharesStagesSoFar(*next)) return kTtsEgModule.Error(Reason::kBadData);
  stages_.Truncate(current_);
  KX_TRY(stages_.Resize(next->size()));

  left_first_settings_ = !goes_back;
  if (!first_pipeline_) first_pipeline_ = std::move(engine_.pipeline);
  return engine_.ReplacePipeline(std::move(next));
}

// The stages before the requester run on, so the other pipeline must have the very same ones.
bool Request::SharesStagesSoFar(const Pipeline& other) const {
  for (size_t i = 0; i <= current_; ++i) {
    if (i >= other.size() || &other[i] != &pipeline()[i]) return false;
  }
  return true;
}

// A switch that failed may also have left shared stages in the other voice's settings.
ErrorCode Request::ReturnToFirstPipeline() {
  if (!left_first_settings_) return kOk;
  ErrorCode result = first_pipeline_ ? engine_.ReplacePipeline(std::move(first_pipeline_)) : kOk;
  result.KeepFirstFailure(engine_.ReopenPipeline(*engine_.pipeline));
  return result;
}

}  // namespace kx
