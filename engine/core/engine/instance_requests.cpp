// The ways to run a request on an instance, and to stop it.
#include "core/engine/instance.h"

namespace kx {
namespace {

constexpr Reason kNoInput{0x800};
constexpr Reason kUnknownContentType{0x1d22};
constexpr char kCooperativeCall[] = "ttseg_SynthesizeCooperatively";
// What the back ends are told when nobody takes their audio.
constexpr BlockSizes kSizesWithoutOutput{4096, 0};

// The writer is local and is gone on return, so the document is complete in the stream before a
// request starts to read it.
ErrorCode WriteDocument(const EngineContext& engine, const StreamSite& site, std::string_view type,
                        ByteSpan document) {
  TextWriter writer;
  const ErrorCode opened = writer.Open(site, type, SynthStreamOpenMode::kWriteKeepAll);
  KX_TRY(engine.log.Report(opened, TtsEgEvent::kInputNotOpened,
                           {"contentType", type, "qzerror", opened}));
  return engine.Report(writer.Write(AsText(document)), TtsEgEvent::kDocumentNotWritten);
}

}  // namespace

// Holds the instance in kSynthesizing until the request has ended. Break can change that to
// kStopping meanwhile, and Guarded then returns the instance to idle either way.
ErrorCode TtsEgInstance::Synthesize(SafeHandle streams, SafeHandle lingdb) {
  return Guarded("ttseg_Synthesize", Entry::kFromIdle, TtsEgState::kSynthesizing, [&] {
    KX_TRY(RequirePipeline(TtsEgEvent::kRequestWithoutPipeline));
    return RunRequest({streams, lingdb, {}, engine_.sink.GetInput, engine_.sink.SetUpStreams});
  });
}

// Needs a pipeline and a busy state, which the callers see to. A request that has started is ended
// even if its run fails, and the run's failure takes precedence over one from the end.
ErrorCode TtsEgInstance::RunRequest(const RequestSource& source) {
  KX_TRY(StartRequest(source));
  ErrorCode result = request_->Run();
  result.KeepFirstFailure(EndRequest());
  return result;
}

ErrorCode TtsEgInstance::StartRequest(const RequestSource& source) {
  engine_.pipeline->StartTiming();
  // The request is in place before it starts, so ProcessResults finds it if a stage calls back
  // during the start. One that fails to start is dropped without End.
  const ErrorCode result = request_.emplace(engine_, source).Start();
  if (result.failed()) ForgetRequest();
  return result;
}

ErrorCode TtsEgInstance::EndRequest() {
  const ErrorCode result = request_->End();
  ForgetRequest();
  return result;
}

void TtsEgInstance::ForgetRequest() {
  // The volume is read from the request, so the report must come before the reset.
  engine_.pipeline->ReportTiming("Synthesis", request_->volume());
  request_.reset();
}

// A call that fails ends its request, since its caller gives up on it then; even a lock that fails
// does not keep the request open.
ErrorCode TtsEgInstance::SynthesizeCooperatively(SafeHandle streams, SafeHandle lingdb,
                                                 CooperativeStatus& status) {
  // The value that refused and failing calls leave behind; kCallAgain is set at the very end, if
  // the request is still open.
  status = CooperativeStatus::kFinished;
  TtsEgState state{};
  ErrorCode refused;
  // Two results come out of this: `result` is the lock's failure, `refused` the state's answer.
  ErrorCode result = EvenUnlocked(kCooperativeCall, [&] { refused = BeginSlice(state); });
  // Returns before SettleSlice, so a refused call leaves the state and the waiting flag of a
  // running request alone.
  KX_TRY(refused);
  bool over = true;
  if (result.ok()) {
    result = RunSlice(
        state, {streams, lingdb, {}, engine_.sink.GetInput, engine_.sink.SetUpStreams}, over);
  } else if (state != TtsEgState::kIdle) {
    // The lock failed while an earlier call's request was waiting, so that request is ended here.
    // If the instance was idle, no request exists yet, and `over` still being true brings the
    // state back to idle.
    result.KeepFirstFailure(EndRequest());
  }

  const ErrorCode settled = EvenUnlocked(kCooperativeCall, [&] { SettleSlice(over); });
  // The caller will give up after this failure, so a request that would have waited is ended and
  // the state settled once more, this time as over.
  if (settled.failed() && !over) {
    result.KeepFirstFailure(EndRequest());
    over = true;
    EvenUnlocked(kCooperativeCall, [&] { SettleSlice(over); }).Ignore();
  }
  result.KeepFirstFailure(settled);
  if (!over) status = CooperativeStatus::kCallAgain;
  return result;
}

// Under the lock, after a slice.
void TtsEgInstance::SettleSlice(bool over) {
  // Tells the next BeginSlice whether a request is waiting to be continued. When `over` is true
  // the request may be gone already, so it is not looked at below.
  between_slices_ = !over;
  if (over) {
    engine_.state = TtsEgState::kIdle;
  } else if (request_->finished() && engine_.state == TtsEgState::kCooperating) {
    // Reached from kCooperating alone, so that a kStopping set by Break in the meantime is kept.
    engine_.state = TtsEgState::kDraining;
  }
}

// Under the lock. `state` becomes the one in which the call found the instance.
ErrorCode TtsEgInstance::BeginSlice(TtsEgState& state) {
  state = engine_.state;
  if (state == TtsEgState::kIdle) {
    KX_TRY(RequirePipeline(TtsEgEvent::kRequestWithoutPipeline));
    engine_.state = TtsEgState::kCooperating;
    return kOk;
  }
  // The state alone does not tell a waiting request from one that is in a callback.
  if (state == TtsEgState::kObjectOperation || !between_slices_)
    return RefuseCall(kCooperativeCall);
  // Claims the request for this call. Until SettleSlice sets the flag again, a second call, from a
  // callback or another thread, is refused.
  between_slices_ = false;
  return kOk;
}

// The first call does no more than start the request; later calls do its work. Once the request
// has finished or been stopped, slices just drain output, and the first one that delivers nothing
// ends it. If two such slices deliver and the third does not, the third is the one that reports
// kFinished.
ErrorCode TtsEgInstance::RunSlice(TtsEgState state, const RequestSource& source, bool& over) {
  if (state == TtsEgState::kIdle) {
    const ErrorCode started = StartRequest(source);
    over = started.failed();
    return started;
  }
  const bool only_drain = state != TtsEgState::kCooperating || request_->finished();
  bool delivered = false;
  ErrorCode result = request_->RunSlice(only_drain, delivered);
  over = result.failed() || (only_drain && !delivered);
  if (over) result.KeepFirstFailure(EndRequest());
  return result;
}

ErrorCode TtsEgInstance::Speak(std::string_view uri, std::string_view content_type,
                               SafeHandle fetch_properties) {
  return Guarded("ttseg_Speak", Entry::kFromIdle, TtsEgState::kSynthesizing, [&] {
    KX_TRY(RequirePipeline(TtsEgEvent::kRequestWithoutPipeline));
    // A URI takes precedence; without one the text comes from the application's GetInput.
    if (!uri.empty()) return SpeakDocument(uri, content_type, fetch_properties);
    return SpeakWithProperties({.content_type = content_type, .GetInput = engine_.sink.GetInput},
                               fetch_properties);
  });
}

ErrorCode TtsEgInstance::SpeakDocument(std::string_view uri, std::string_view content_type,
                                       SafeHandle properties) {
  if (!inet_) return log().Fail(TtsEgEvent::kNoFetchService, Reason::kNotSupported);
  FetchedData fetch;
  const ErrorCode fetched = fetch.Fetch(inet_.ref(), uri);
  KX_TRY(log().Report(fetched, TtsEgEvent::kFetchFailed, {"uri", uri, "qzerror", fetched}));
  const InetContent& document = fetch.content();
  if (document.data.empty()) return log().Fail(TtsEgEvent::kEmptyDocument, kNoInput, {"uri", uri});
  // A type given by the caller overrides the one that came with the document.
  const std::string_view type = content_type.empty() ? document.content_type : content_type;
  if (type.empty()) {
    return log().Fail(TtsEgEvent::kDocumentWithoutType, kUnknownContentType, {"uri", uri});
  }

  // What the document refers to is fetched relative to the document.
  InetPropertyMap with_base(*inet_.table());
  // The caller's properties are cloned, so that adding the base does not change them. If the base
  // cannot be set, the request goes on with the properties as given.
  KX_TRY(properties.is_null() ? with_base.Create(rsrc().handle()) : with_base.Clone(properties));
  if (with_base.Set(kInetUrlBase, InetProperty::String(document.name)).ok()) {
    properties = with_base.handle();
  }

  OwnedObject<ISynthStream> streams;
  KX_TRY(engine_.Report(streams.Open(engine_.stream_service.table(), kNullHandle, rsrc()),
                        TtsEgEvent::kStreamsNotOpened));
  KX_TRY(
      WriteDocument(engine_, {streams.table(), streams.handle(), kModule.id}, type, document.data));
  // No GetInput is passed, since the whole input is in the stream already. The streams and the
  // property map are locals that outlive the request, because this call returns after it has
  // ended.
  return SpeakWithProperties({.streams = streams.handle(), .content_type = type}, properties);
}

// The properties are registered for the length of this one request. If that fails, the event is
// reported and the request runs without them.
ErrorCode TtsEgInstance::SpeakWithProperties(const RequestSource& source, SafeHandle properties) {
  ObjectRegistration registration;
  if (inet_ && !properties.is_null()) {
    const ErrorCode registered =
        registration.Open(rsrc(), "INETPROPERTIES", {1, inet_.table(), properties});
    engine_.Report(registered, TtsEgEvent::kPropertiesNotRegistered).Ignore();
  }
  const ErrorCode result = RunRequest(source);
  engine_.Report(registration.Close(), TtsEgEvent::kPropertiesNotUnregistered).Ignore();
  return result;
}

ErrorCode TtsEgInstance::Break() {
  return UnderLock("ttseg_Break", [&] {
    if (engine_.state != TtsEgState::kSynthesizing && engine_.state != TtsEgState::kCooperating) {
      KX_LOG(log(), kLogCalls, "TTSEG Break : not speaking");
      return kModule.Error(Reason::kWrongState);
    }
    // Just marks the state, for the running request to notice. Guarded would not do here, as it
    // would put the old state back; a second Break finds kStopping and is refused.
    engine_.state = TtsEgState::kStopping;
    return kOk;
  });
}

ErrorCode TtsEgInstance::ProcessResults(SinkMode mode, BlockSizes& next) {
  if (mode == SinkMode::kNothing) return kOk;
  // Lets the request do nested work in the middle of a stage's call.
  if (request_ && mode == SinkMode::kBlockWritten) KX_TRY(request_->RunNested());
  if (request_ && mode == SinkMode::kGetBuffer && !request_->output().holds_buffer()) {
    KX_TRY(request_->output().PutOutput());
  }
  // Read after the steps above, since the application may have handed over a buffer of another
  // size in them. With a PutOutput callback but no request, `next` is left as it was.
  if (engine_.sink.PutOutput == nullptr) {
    next = kSizesWithoutOutput;
  } else if (request_) {
    next = request_->output().block_sizes();
  }
  return kOk;
}

}  // namespace kx
