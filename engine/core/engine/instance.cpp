// Opening and closing an instance; its state, parameters, pipeline and resources.
#include "core/engine/instance.h"

namespace kx {
namespace {

constexpr std::string_view kLoopLimit = "infiniteloopdetectlimit";
constexpr std::string_view kMarkerMode = "markermode";
constexpr std::string_view kBufferSamples = "audiooutputbufsamples";
// Serves both as the parameter's name and as the URI under which LoadAlternativeEscSeq loads its
// rule.
constexpr std::string_view kAlternativeEscape = "__OSTR_alternative_esc_seq__";

constexpr std::pair<std::string_view, std::string_view> kDefaults[] = {
    {"pitch", "100"},         {"rate", "100"},       {"volume", "80"},
    {"waitfactor", "2"},      {"readmode", "1"},     {kMarkerMode, "0"},
    {kLoopLimit, "10000"},    {"inputmimetype", ""}, {kBufferSamples, "4096"},
    {kAlternativeEscape, ""}, {"companyname", ""},   {"applicationname", ""}};

// The read mode and wait factor are listed for ParamCheckChange, which can refuse a value. The
// loop limit, marker mode, buffer size and escape pattern are listed for ParamLearnChange, which
// acts on them.
constexpr std::string_view TtsEgListenedToParams[] = {
    kLoopLimit,     kMarkerMode,        "readmode",   "waitfactor",
    kBufferSamples, kAlternativeEscape, "companyname"};

constexpr u32 kLastReadMode = 4;
constexpr u32 kMaxWaitFactor = 9;

}  // namespace

// A step that fails returns at once and leaves the earlier ones in place; the destructor's Close
// takes them back. The lock is opened first because a parameter listener may enter it, through
// Guarded, while the defaults are still being set.
ErrorCode TtsEgInstance::Open(const Setup& setup) {
  engine_.sink = setup.sink;
  engine_.user = setup.user;
  engine_.query = setup.query;
  KX_TRY(engine_.Report(lock_.ObjOpen(rsrc().critsec), TtsEgEvent::kLockNotOpened));
  KX_TRY(engine_.Report(
      GetService(engine_.stream_service, kSynthStreamObjectName, kSynthStreamComponentName),
      TtsEgEvent::kNoStreamService));
  KX_TRY(engine_.Report(GetService(engine_.lingdb_service, kLingdbObject, "lingdb"),
                        TtsEgEvent::kNoLingdbService));
  if (setup.query) {
    KX_TRY(RegisterUnlessPresent(query_registration_, kCompQueryObjectName,
                                 {1, setup.query.table(), setup.query.handle()}));
  }
  const SafeHandle self = HandleOf(*this);
  KX_TRY(RegisterUnlessPresent(own_registration_, kTtsEgObjectName,
                               {kTtsEgVersion, &setup.table, self}));
  // Fetching is optional: without this service the instance still opens, and SpeakDocument refuses
  // a URI later.
  inet_.Open(rsrc(), "INET").Ignore();

  // Comes before the pipeline so that the escape pattern, which ChangePipeline reads, has at least
  // its default.
  KX_TRY(SetUpParameters());
  KX_TRY(engine_.Report(
      sink_registration_.Open(rsrc(), kSynthOutputSinkObjectName, {1, &setup.sink_table, self}),
      TtsEgEvent::kSinkNotRegistered));
  // An instance may open without a pipeline; RequirePipeline then refuses its requests until one
  // is set.
  if (setup.pipeline.empty()) return kOk;
  // Stays unopened, since there is no earlier pipeline whose settings a failed build would have to
  // bring back.
  ScopedRestorePoint none;
  return ChangePipeline(setup.pipeline, none);
}

// An object that can already be opened is shared. Otherwise the component is loaded, and the
// second attempt decides the result. What is loaded belongs to engine_.objects, so Close must let
// go of the services before it unloads those objects.
template <class I>
ErrorCode TtsEgInstance::GetService(SharedObject<I>& service, std::string_view name,
                                    std::string_view component) {
  if (service.Open(rsrc(), name).ok()) return kOk;
  KX_TRY(engine_.objects.LoadObject(name, component));
  return service.Open(rsrc(), name);
}

ErrorCode TtsEgInstance::RegisterUnlessPresent(ObjectRegistration& registration,
                                               std::string_view name, const ObjcEntry& entry) {
  // The temporary merely probes for the name and is gone by the end of the statement. If the name
  // is taken, that entry stays in force and `registration` is left unopened.
  if (SharedObject<ObjectInterface>().Open(rsrc(), name).ok()) return kOk;
  return engine_.Report(registration.Open(rsrc(), name, entry), TtsEgEvent::kNotRegistered);
}

ErrorCode TtsEgInstance::SetUpParameters() {
  // A log that takes the lines of calls is to show every change.
  const bool hears_all = log().GetLogLevel() >= kLogCalls &&
                         engine_.Report(subscription_.Add(""), TtsEgEvent::kListenerNotAdded).ok();
  // Only a value that is missing is set: a read that fails for another reason must not replace
  // what the application has set.
  for (const auto& [name, value] : kDefaults) {
    ByteSpan present;
    const ErrorCode read = params().ParamGet(name, present);
    KX_TRY(read.Is(Reason::kNotFound) ? params().ParamSetStr(name, value) : read);
  }
  // Read directly, because the subscriptions by name are added after the defaults and so do not
  // report them. The second read is made even if the first fails, and the first failure is the one
  // returned.
  ErrorCode read = params().ParamGetUInt(kLoopLimit, engine_.loop_limit);
  read.KeepFirstFailure(params().ParamGetUInt(kMarkerMode, engine_.marker_mode));
  KX_TRY(engine_.Report(read, TtsEgEvent::kSettingNotRead));
  if (hears_all) return kOk;

  // Reached also when the general subscription could not be added, so a failure there costs log
  // lines but not the settings.
  for (const std::string_view name : TtsEgListenedToParams) {
    const ErrorCode added = subscription_.Add(name);
    KX_TRY(
        log().Report(added, TtsEgEvent::kListenerNotAdded, {"parameter", name, "qzerror", added}));
  }
  return kOk;
}

// A lock that fails, which the event reports, does not keep an idle instance open: its owner lets
// go of it whatever the close meets.
ErrorCode TtsEgInstance::LockForClose() {
  constexpr char kFunction[] = "ttseg_ObjClose";
  ErrorCode refused;
  EvenUnlocked(kFunction, [&] {
    if (engine_.state != TtsEgState::kIdle) {
      refused = RefuseCall(kFunction);
    } else {
      // Nothing puts this state back, so Lock, BeginSlice and Break refuse whatever call comes
      // next.
      engine_.state = TtsEgState::kObjectOperation;
    }
  }).Ignore();
  return refused;
}

// The destructor runs this too, so it must cope with an instance whose Open stopped halfway. The
// pipeline goes before the services, and the services before the objects that GetService may have
// loaded for them. The lock goes last, because a parameter change can still enter it until the
// subscription is cleared.
ErrorCode TtsEgInstance::Close() {
  ErrorCode last_failure;
  // Unlike KeepFirstFailure, a later failure replaces an earlier one here.
  const auto note = [&](ErrorCode code) {
    if (code.failed()) last_failure = code;
  };
  note(engine_.ReplacePipeline({}));
  inet_.Close();
  engine_.lingdb_service.Close();
  engine_.stream_service.Close();
  note(engine_.objects.UnloadObjects());
  note(engine_.Report(sink_registration_.Close(), TtsEgEvent::kSinkNotUnregistered));
  subscription_.Clear();
  note(engine_.Report(query_registration_.Close(), TtsEgEvent::kNotUnregistered));
  note(engine_.Report(own_registration_.Close(), TtsEgEvent::kNotUnregistered));
  note(lock_.ObjClose());
  return last_failure;
}

// An object operation excludes every other guarded call, but with kFromIdleOrProcessing it may
// interrupt a request. A ResourceLoad during kSynthesizing, for example, sets kObjectOperation and
// hands kSynthesizing back through `before` for Guarded to restore. Break is refused in that
// interval, so restoring the state cannot overwrite a kStopping.
ErrorCode TtsEgInstance::Lock(const char* function, Entry entry, TtsEgState busy,
                              TtsEgState& before) {
  return UnderLock(function, [&] {
    before = engine_.state;
    const bool allowed = entry == Entry::kFromIdle ? before == TtsEgState::kIdle
                                                   : before != TtsEgState::kObjectOperation;
    if (!allowed) return RefuseCall(function);
    engine_.state = busy;
    return kOk;
  });
}

// A lock that fails here must not leave the instance busy for ever.
ErrorCode TtsEgInstance::Unlock(const char* function, TtsEgState state) {
  return EvenUnlocked(function, [&] { engine_.state = state; });
}

ErrorCode TtsEgInstance::RefuseCall(const char* function) const {
  return log().Fail(TtsEgEvent::kWrongState, Reason::kWrongState, {"function", function});
}

ErrorCode TtsEgInstance::RequirePipeline(TtsEgEvent event) const {
  return engine_.pipeline ? kOk : log().Fail(event, Reason::kWrongState);
}

// `allow` is written for the two checked names and otherwise keeps what the caller put in, which
// then decides the result. A wait factor of 9 passes, while 10 clears `allow` and returns
// kValueRefused. An empty value is accepted without touching `allow`.
ErrorCode TtsEgInstance::ParamCheckChange(std::string_view name, std::string_view value,
                                          bool& allow) const {
  if (value.empty()) return kOk;
  const u32 number = tts_kx_QZ_atou(value);
  if (name == "readmode") allow = InRange(number, 1, kLastReadMode);
  if (name == "waitfactor") allow = number <= kMaxWaitFactor;
  return allow ? kOk : kModule.Error(Reason::kValueRefused);
}

ErrorCode TtsEgInstance::ParamLearnChange(std::string_view name, std::string_view value) {
  if (!value.empty()) {
    KX_LOG(log(), kLogCalls, "Parameter change: %.*s=%.*s", KX_SV(name), KX_SV(value));
    // These settings are taken over without the lock or a look at the state, so they can change
    // while a request runs.
    if (name == kLoopLimit) engine_.loop_limit = tts_kx_QZ_atou(value);
    if (name == kMarkerMode) engine_.marker_mode = tts_kx_QZ_atou(value);
    if (name == kBufferSamples && request_)
      request_->output().set_block_samples(tts_kx_QZ_atou(value));
  }
  // A change of pipeline loads the rule itself, once the new pipeline is there.
  if (name != kAlternativeEscape || changing_pipeline_) return kOk;
  // An empty value comes here too and removes the rule. The pattern may change during a request,
  // but not in the middle of another object operation.
  return Guarded("ttseg_ResourceLoad", Entry::kFromIdleOrProcessing, TtsEgState::kObjectOperation,
                 [&] { return LoadAlternativeEscSeq(value); });
}

// Replaces the rewriting rule that turns `pattern` into the escape character.
ErrorCode TtsEgInstance::LoadAlternativeEscSeq(std::string_view pattern) {
  // The handle is forgotten before the early returns, so the same rule is not unloaded twice, nor
  // from a later pipeline.
  const SafeHandle old_rule = std::exchange(escape_rule_, kNullHandle);
  if (!engine_.pipeline) return kOk;
  if (!old_rule.is_null()) engine_.pipeline->ResourceUnload(old_rule).Ignore();
  if (pattern.empty()) return kOk;
  mrblstring rules(heap());
  // For the pattern "@@" the data line reads /@@/ --> "\x1b", with the escape spelled out as four
  // characters.
  KX_TRY(rules.AssignAll({"[header]\nlanguage = *\n[data]\n/", pattern, "/ --> \"\\x1b\" \n"}));
  return engine_.pipeline->ResourceLoad({.content_type = "application/x-kalimorix-rettt+text",
                                         .uri = kAlternativeEscape,
                                         .data = AsBytes(rules)},
                                        escape_rule_);
}

ErrorCode TtsEgInstance::PipelineSetEx(std::string_view name, RequestKind kind) {
  KX_LOG(log(), kLogCalls, "TTSEG Pipeline Set : Begin (%.*s)", KX_SV(name));
  // The scope gets no opening line, because the line above already announces the call together
  // with the name.
  LogScope scope(log(), "Pipeline Set", {nullptr, kLogLines.end});
  return scope.End(Guarded("ttseg_PipelineSet", Entry::kFromIdle, TtsEgState::kObjectOperation,
                           [&] { return SetPipeline(name, kind); }));
}

ErrorCode TtsEgInstance::SetPipeline(std::string_view name, RequestKind kind) {
  ScopedRestorePoint old_settings;
  // Taken before the first parameter changes, so that ChangePipeline can go back if the build
  // fails.
  KX_TRY(engine_.Report(old_settings.Open(params()), TtsEgEvent::kRestorePointNotSet));
  KX_TRY(params().ParamSetStr("textanalysison", kind == RequestKind::kAnalysis ? "yes" : "no"));
  // A current pipeline of the same name is kept; just the analysis parameter and the kind change
  // then.
  const bool stays = engine_.pipeline && engine_.pipeline->name() == name;
  if (!stays) KX_TRY(ChangePipeline(name, old_settings));
  // Set last, so that a failed change leaves the old pipeline with its old kind.
  engine_.kind = kind;
  return kOk;
}

// The stages report it themselves if they fail to close, or to take their old settings again.
ErrorCode TtsEgInstance::ChangePipeline(std::string_view name, ScopedRestorePoint& old_settings) {
  // While this is set, ParamLearnChange ignores changes of the escape pattern. Building or
  // restoring may change parameters, and a rule loaded at that point would go into a pipeline that
  // is about to be replaced.
  changing_pipeline_ = true;
  // Must happen while the old pipeline is still current, since the rule's handle came from it.
  LoadAlternativeEscSeq("").Ignore();
  Owned<Pipeline> next;
  bool reopened = false;
  // An empty name counts as success and leaves `next` empty, so the current pipeline is closed
  // without a successor.
  const ErrorCode result =
      name.empty() ? kOk : engine_.OpenPipeline(name, AudioFormat::kAsDescribed, next, reopened);
  if (result.ok()) {
    // The new pipeline counts as set even if closing the old one fails.
    engine_.ReplacePipeline(std::move(next)).Ignore();
  } else {
    // The parameters go back first, and the current pipeline is then reopened if the build
    // reported that it had reopened stages.
    engine_.Report(old_settings.Restore(), TtsEgEvent::kNotRestored).Ignore();
    if (reopened && engine_.pipeline) engine_.ReopenPipeline(*engine_.pipeline).Ignore();
  }
  changing_pipeline_ = false;
  // Runs after success and failure alike, so the rule ends up in whichever pipeline is current
  // now. Without a pipeline the call returns before loading.
  LoadAlternativeEscSeq(params().TextOr(kAlternativeEscape)).Ignore();
  return result;
}

ErrorCode TtsEgInstance::ResourceLoad(const ResourceRequest& request, SafeHandle& resource) {
  KX_LOG(log(), kLogCalls, "TTSEG Resource Load : Begin (%.*s, %.*s, %p, %zu)",
         KX_SV(request.content_type), KX_SV(request.uri),
         static_cast<const void*>(request.data.data()), request.data.size());
  LogScope scope(log(), "Resource Load", {nullptr, kLogLines.end});
  // Cleared first, so that a refused call leaves the caller a null handle and not an old one.
  resource = kNullHandle;
  // A content type is required, and with it a URI, data or both. This is checked before the state,
  // so a bad argument is reported even on a busy instance.
  if (request.content_type.empty() || (request.uri.empty() && request.data.empty())) {
    return scope.End(kModule.Error(Reason::kBadArgument));
  }
  return scope.End(Guarded("ttseg_ResourceLoad", Entry::kFromIdleOrProcessing,
                           TtsEgState::kObjectOperation, [&] {
                             KX_TRY(RequirePipeline(TtsEgEvent::kLoadWithoutPipeline));
                             return engine_.pipeline->ResourceLoad(request, resource);
                           }));
}

ErrorCode TtsEgInstance::ResourceUnload(SafeHandle resource) {
  // Like loading, this is accepted during a request, for instance from one of its callbacks.
  return Guarded("ttseg_ResourceUnload", Entry::kFromIdleOrProcessing, TtsEgState::kObjectOperation,
                 [&] {
                   KX_TRY(RequirePipeline(TtsEgEvent::kUnloadWithoutPipeline));
                   return engine_.pipeline->ResourceUnload(resource);
                 });
}

ErrorCode TtsEgInstance::ResourceEnable(SafeHandle resource) {
  return SwitchResource("ttseg_ResourceEnable", &ComponentInterface::ResourceEnable, resource,
                        TtsEgEvent::kEnableWithoutPipeline, TtsEgEvent::kNotEnabled);
}

ErrorCode TtsEgInstance::ResourceDisable(SafeHandle resource) {
  return SwitchResource("ttseg_ResourceDisable", &ComponentInterface::ResourceDisable, resource,
                        TtsEgEvent::kDisableWithoutPipeline, TtsEgEvent::kNotDisabled);
}

ErrorCode TtsEgInstance::SwitchResource(const char* function, Pipeline::ResourceSlot slot,
                                        SafeHandle resource, TtsEgEvent without_pipeline,
                                        TtsEgEvent refused) {
  // Unlike loading and unloading, switching a resource needs an idle instance. `slot` selects the
  // operation that the pipeline offers to its stages, so enabling and disabling differ just in
  // slot and events.
  return Guarded(function, Entry::kFromIdle, TtsEgState::kObjectOperation, [&] {
    KX_TRY(RequirePipeline(without_pipeline));
    const ErrorCode result = engine_.pipeline->OfferResource(slot, resource);
    const Hex handle{reinterpret_cast<std::uintptr_t>(resource.object)};
    return log().Report(result, refused, {"handle", handle, "qzError", result});
  });
}

// Takes no lock and does not look at the state, so it can be called in the middle of a request.
bool TtsEgInstance::validateTaInfo(const KX_TASETTINGS* settings) const {
  return engine_.analysis_settings.Holds(settings);
}

}  // namespace kx
