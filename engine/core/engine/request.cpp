// Starting a request, feeding it and ending it.
#include "core/engine/request.h"

namespace kx {
namespace {

enum class TracePoint { kStagesStart = 400, kStagesEnd = 401 };

constexpr size_t kInputPieceBytes = 1024;
// A notice rather than a failure, so Open carries on when the input ends with the very first
// piece, while FeedOrFinish still recognises the end by its reason.
constexpr ErrorCode kNoMoreInput = kTtsEgModule.Error(kEndOfInput).AsNotice();

void Trace(const Log& log, TracePoint point) {
  log.OutTraceTuningDataBinary(point, "", "", AsBytes(""));
}

// An explicit "inputmimetype" wins. Otherwise the type is built from the native charset, so
// "utf-16" gives "text/plain;charset=utf-16". With neither, a message is logged and plain text is
// assumed.
ErrorCode ChooseInputType(const EngineContext& engine, mrblstring& type) {
  KX_TRY(type.Assign(engine.params().TextOr("inputmimetype")));
  if (!type.empty()) return kOk;
  const std::string_view charset = engine.params().TextOr("nativetypeofchar");
  if (!charset.empty()) return type.AssignAll({"text/plain;charset=", charset});
  engine.log.OutPublic(TtsEgEvent::kNoInputType);
  return type.Assign("text/plain");
}

}  // namespace

Request::Request(EngineContext& engine, const RequestSource& source)
    : engine_(engine),
      source_(source),
      output_(engine),
      stages_(engine.rsrc.heap),
      switch_target_(engine.rsrc.heap) {}

// The caller gets the error of Open; failures while cleaning up after it are dropped.
ErrorCode Request::Start() {
  const ErrorCode result = Open();
  if (result.failed()) Cleanup(true).Ignore();
  return result;
}

ErrorCode Request::Open() {
  // StartStages and EndStages index this vector by pipeline position, so it needs one entry for
  // each component before either runs.
  KX_TRY(stages_.Resize(pipeline().size()));
  LogVoice(RequestEvent::kBegin);
  KX_LOG(log(), kLogTimeline, "SYNTHESIZE START");

  if (source_.streams.is_null()) {
    KX_TRY(engine_.Report(own_streams_.Open(engine_.stream_service.table(), {}, engine_.rsrc),
                          TtsEgEvent::kStreamsNotOpened));
    // `source_` is the request's own copy, so later code can use its handle without asking who
    // owns the object.
    source_.streams = own_streams_.handle();
  }
  if (source_.lingdb.is_null()) {
    KX_TRY(engine_.Report(own_lingdb_.Open(engine_.lingdb_service.table(), {}, engine_.rsrc),
                          TtsEgEvent::kLingdbNotOpened));
    source_.lingdb = own_lingdb_.handle();
  }
  // Set before the first parameter is written below, so that Cleanup can take back this request's
  // settings.
  KX_TRY(engine_.Report(restore_point_.Open(params()), TtsEgEvent::kRestorePointNotSet));
  // A voice switch that failed may have left the voice's shared objects half reopened.
  KX_TRY(engine_.SettlePipeline());
  // Has to precede OpenInput, which reads the type back from this parameter.
  if (!source_.content_type.empty()) {
    KX_TRY(engine_.Report(params().ParamSetStr("inputmimetype", source_.content_type),
                          TtsEgEvent::kInputTypeNotSet));
  }
  if (source_.GetInput != nullptr) KX_TRY(OpenInput());
  // StartStages opens the analysis's readers stage by stage, so the analysis must exist by then.
  if (engine_.kind == RequestKind::kAnalysis) KX_TRY(analysis_.emplace(engine_).Prepare());

  KX_TRY(StartStages(0));
  if (source_.SetUpStreams != nullptr) {
    KX_TRY(source_.SetUpStreams(engine_.user, nullptr, source_.streams));
  }
  if (input_.is_open()) KX_TRY(GetInputIntoStream());
  return output_.is_open() ? output_.PutOutput() : kOk;
}

ErrorCode Request::OpenInput() {
  mrblstring type(engine_.rsrc.heap);
  KX_TRY(ChooseInputType(engine_, type));
  const ErrorCode result = input_.Open(SiteAt(0), type);
  // On streams supplied by the caller, an input that is already there is accepted. On the
  // request's own streams the same result is reported as a failure.
  const bool callers_input = !own_streams_ && result.Is(Reason::kAlreadyPresent);
  if (callers_input) return kOk;
  return log().Report(result, TtsEgEvent::kInputNotOpened,
                      {"contentType", type, "qzerror", result});
}

// The end of the input is no failure; it leaves the writer closed.
ErrorCode Request::GetInputIntoStream() {
  std::array<u8, kInputPieceBytes> piece;
  u32 count = 0;
  ErrorCode result;
  {
    const TimedScope timed(pipeline().statistics(), Pipeline::kInputEntry);
    result = source_.GetInput(engine_.user, piece, count);
  }
  KX_LOG(log(), kLogCalls, "pfGetInput returned %u bytes, %x", count, result.value());
  if (result == kOk && count != 0) {
    // The count comes from the application and is capped at the size of the piece: a reported 1500
    // passes on 1024 bytes, and `input_bytes` grows by 1024.
    const ByteSpan bytes(piece.data(), std::min<size_t>(count, piece.size()));
    volume_.input_bytes += u32(bytes.size());
    return input_.Write(AsText(bytes));
  }

  if (result == kOk) {
    log().OutPublic(TtsEgEvent::kNoInputBytes);
  } else if (result.reason() != kEndOfInput && result.reason() != kInputClosed) {
    log().OutPublic(TtsEgEvent::kInputFailed, {"qzerror", result});
  }
  // Whatever brought no bytes closes the writer. Success with a count of 0 is treated as the end
  // of the input, just like kEndOfInput; other results go back to the caller as they are.
  KX_TRY(input_.Close());
  return result == kOk || result.reason() == kEndOfInput ? kNoMoreInput : result;
}

// Starts the stages from `from` to the last, and opens the output streams behind them.
ErrorCode Request::StartStages(size_t from) {
  Trace(log(), TracePoint::kStagesStart);
  for (size_t i = from; i < pipeline().size(); ++i) {
    const PipelineComponent& stage = pipeline()[i];
    // Position 0 belongs to the input and stage i gets i + 1. With three stages, these sit at 1 to
    // 3 and the output streams open at 4.
    const StreamSite site = SiteAt(i + 1);
    if (analysis_) KX_TRY(analysis_->OpenReaders(i, site));
    KX_LOG(log(), kLogCalls, "Calling ProcessStart for %s", stage.name().CStr());
    {
      const TimedScope timed(pipeline().statistics(), Pipeline::EntryOf(i));
      const ErrorCode result = stage.ProcessStart(site.service);
      KX_TRY(log().Report(result, TtsEgEvent::kStartFailed,
                          {"component", stage.name(), "qzerror", result}));
    }
    // Set only once ProcessStart has succeeded, so a stage that failed to start gets no
    // ProcessEnd. It is set before the callback below, so a failure there still leaves the stage
    // to be ended.
    stages_[i].started = true;
    if (source_.SetUpStreams != nullptr) {
      KX_TRY(source_.SetUpStreams(engine_.user, stage.name().CStr(), site.service));
    }
  }
  return output_.OpenOutputStreams(SiteAt(pipeline().size() + 1));
}

// Ends the stages in [from, to). A failure doesn't stop the loop: the remaining stages still get
// their ProcessEnd, and the first failure is returned.
ErrorCode Request::EndStages(size_t from, size_t to) {
  ErrorCode first_failure;
  for (size_t i = from; i < to; ++i) {
    // Clearing the flag first gives each start at most one ProcessEnd, even though a switch and
    // Cleanup may both cover the same stage.
    if (!std::exchange(stages_[i].started, false)) continue;
    const PipelineComponent& stage = pipeline()[i];
    KX_LOG(log(), kLogCalls, "Calling ProcessEnd for %s", stage.name().CStr());
    const TimedScope timed(pipeline().statistics(), Pipeline::EntryOf(i));
    const ErrorCode result = stage.ProcessEnd();
    first_failure.KeepFirstFailure(log().Report(result, TtsEgEvent::kEndFailed,
                                                {"component", stage.name(), "qzerror", result}));
  }
  Trace(log(), TracePoint::kStagesEnd);
  return first_failure;
}

ErrorCode Request::End() {
  volume_.output_milliseconds = output_.Milliseconds();
  // The stages that listen learn from these that synthesis has stopped.
  params().ParamSetStr("component_stop", "yes").Ignore();
  params().ParamSetStr("component_stop_not_reset", "yes").Ignore();
  return Cleanup(false);
}

// Every step runs even if an earlier one failed, and the first failure is kept. The order matters:
// stages end while their streams are still open, and the request's own objects close after the
// readers and writers on them.
ErrorCode Request::Cleanup(bool failed) {
  // A cooperative request may end between the two halves of a switch.
  ErrorCode result = has_begun_switch() ? AbandonSwitch(kOk) : kOk;
  result.KeepFirstFailure(EndStages(0, stages_.size()));
  if (analysis_) analysis_->CloseReaders();
  result.KeepFirstFailure(input_.Close());
  result.KeepFirstFailure(output_.CloseOutputStreams());
  // If a step above failed, the end is sent only to an application that has already been asked for
  // a buffer.
  if (result.ok() || output_.has_asked_for_buffer()) {
    result.KeepFirstFailure(output_.SendEndOfOutput());
  }
  // Must follow EndStages, which finds the components to end through the current pipeline.
  result.KeepFirstFailure(ReturnToFirstPipeline());
  result.KeepFirstFailure(own_streams_.Close());
  result.KeepFirstFailure(own_lingdb_.Close());
  result.KeepFirstFailure(engine_.Report(restore_point_.Restore(), TtsEgEvent::kNotRestored));
  restore_point_.Close();

  const char* status = failed ? "error" : engine_.state == TtsEgState::kStopping ? "stop" : "ok";
  log().OutEvent(RequestEvent::kEnd, {"INPT", volume_.input_bytes, "DURS",
                                      volume_.output_milliseconds, "RSTT", status});
  return result;
}

// A bad handle from the caller shows when a stream is opened.
StreamSite Request::SiteAt(size_t position) const {
  // The position is set on the stream handle and isn't part of the returned site. Another call
  // moves it, so take a site just before using it.
  const ISynthStream* table = engine_.stream_service.table();
  table->SetPipelinePos(source_.streams, u16(position)).Ignore();
  return {table, source_.streams, kTtsEgModule.id};
}

// Reads the parameters at the time of the call, so after a switch it has to run once the new
// pipeline is in place, as CompleteSwitch does.
void Request::LogVoice(RequestEvent event) const {
  const auto text = [this](std::string_view name) { return params().TextOr(name); };
  log().OutEvent(
      event, {"LANG", text("language"), "VOIC", text("voice"), "VMDL", text("voicemodel"), "FREQ",
              output_.sample_rate(), "PVER", kEngineProduct.version, "LVER", text("langversion"),
              "VVER", text("voiceversion"), "APNM", text("applicationname")});
}

}  // namespace kx
