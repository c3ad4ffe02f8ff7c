// Opening and closing an instance, and its operations that are neither parameters nor requests.
#include "core/api/api_instance.h"

#include "core/api/api_params.h"

namespace kx {
namespace {

using enum ApiInstanceState;

constexpr u32 kDefaultWaitFactor = 1;
constexpr u32 kDefaultMaxInputLength = 250;
constexpr size_t kMaxTsoLogPath = 511;
constexpr u16 kSilencePhoneme = '#';

}  // namespace

// Until its own log is open the instance reports to that of the class.
ApiInstanceRecord::ApiInstanceRecord(ApiClassRecord& owner, Heap heap, Contexts contexts)
    : owner_(owner),
      platform_log_{owner.platform_log(), contexts.log},
      rsrc_{.heap = heap,
            .critsec = owner.rsrc().critsec,
            .log = owner.rsrc().log,
            .osspi = owner.rsrc().osspi},
      log_(heap),
      state_(rsrc_),
      params_(heap),
      objects_(rsrc_),
      output_(*this, heap, contexts.callback),
      voice_languages_(heap) {}

ErrorCode ApiInstanceRecord::Open(ApiClassRecord& owner, Contexts contexts, KX_HINSTANCE& handle) {
  const Heap heap(&owner.services().heap_table(), contexts.heap);
  Owned<ApiInstanceRecord> record;
  KX_TRY(record.Create(heap, owner, heap, contexts));
  ErrorCode result = record->live_.Enter(record.get(), kTag);
  if (result.ok()) result = record->OpenServices();
  if (result.ok()) result = record->OpenEngine();
  KX_TRY(owner.log().Report(result, ApiEvent::kOpenFailed));
  owner.AddInstance();
  handle = record.Release()->handle();
  return kOk;
}

ErrorCode ApiInstanceRecord::OpenServices() {
  const ClassServices& services = owner_.services();
  KX_TRY(ReportFailure(log(), Broker::ObjOpen(kApiProduct, services.broker_class(), broker_),
                       ApiEvent::kNoBroker));
  rsrc_.broker = broker_.get();
  const ErrorCode lock_opened = state_.ObjOpen();
  KX_TRY(log().Report(lock_opened, ApiEvent::kNoLock, {"qzerror", lock_opened}));

  KX_TRY(services.log_class().ObjOpen(log_));
  KX_TRY(platform_log_.AttachTo(log_));
  rsrc_.log = &log_;
  broker_->SetLog(&log_);

  KX_TRY(ReportFailure(log(), params_.ObjOpen(rsrc_.critsec), ApiEvent::kNoParameters));
  rsrc_.paramc = &params_;
  KX_TRY(ReportFailure(log(), objects_.ObjOpen(), ApiEvent::kNoObjects));
  rsrc_.objc = &objects_;
  return ReportFailure(log(), SetDefaults(), ApiEvent::kDefaultsNotSet);
}

ErrorCode ApiInstanceRecord::SetDefaults() {
  KX_TRY(params_.ParamSetUInt(api_param::kWaitFactor, kDefaultWaitFactor));
  KX_TRY(params_.ParamSetUInt(api_param::kMaxInputLength, kDefaultMaxInputLength));
  KX_TRY(params_.ParamSetStr(api_param::kInputType, kUtf16TextContentType));
  KX_TRY(params_.ParamSetStr(api_param::kLidVoiceSwitch, "no"));
  return params_.ParamSetInt("phonmapmrkenabled", 0);
}

ErrorCode ApiInstanceRecord::OpenEngine() {
  KX_TRY(ReportFailure(
      log(), streams_registration_.Open(rsrc_, kSynthStreamObjectName, {1, owner_.stream_table()}),
      ApiEvent::kStreamsNotRegistered));
  KX_TRY(ReportFailure(log(),
                       lingdb_registration_.Open(rsrc_, kLingdbObject, {1, owner_.lingdb_table()}),
                       ApiEvent::kLingdbNotRegistered));
  KX_TRY(ReportFailure(log(), LipSync::ObjOpen(rsrc_.heap, &lipsync_), ApiEvent::kNoLipSync));
  const ObjectRef<ITtsEg> engine_class = owner_.engine_class();
  SafeHandle engine;
  KX_TRY(ReportFailure(log(),
                       engine_class.Call(&ITtsEg::ObjOpen, rsrc_.handle(), OutputHandler::kSink,
                                         &output_, "", &engine),
                       ApiEvent::kNoEngine));
  engine_ = {engine_class.table(), engine};
  return kOk;
}

ErrorCode ApiInstanceRecord::Close() {
  KX_LOG(log(), kLogCalls, "Close : Begin");
  // A lock that fails does not keep an idle instance open.
  ApiInstanceState state = kIdle;
  state_.GetFor("kx_ttsClose", state).Ignore();
  if (state != kIdle) return ApiError(Reason::kWrongState);
  record_tag_ = kReleased;
  live_.Leave();
  // Once the record goes the close has succeeded, whatever the release meets: a failure would tell
  // the caller that the handle is still there. A lock that does not close is closed as the record
  // goes.
  CloseEngine().Ignore();
  ApiClassRecord& owner = owner_;
  Owned(rsrc_.heap, this).Reset();
  KX_LOG(owner.log(), kLogCalls, "Close : End");
  owner.RemoveInstance();
  return kOk;
}

ErrorCode ApiInstanceRecord::CloseEngine() {
  phonmap_.Close();
  ErrorCode result = LipSync::ObjClose(lipsync_);
  result.KeepFirstFailure(engine_.Call(&ITtsEg::ObjClose));
  result.KeepFirstFailure(lingdb_registration_.Close());
  result.KeepFirstFailure(streams_registration_.Close());
  result.KeepFirstFailure(objects_.ObjClose());
  // A lock that does not close is tried once more as the record goes.
  result.KeepFirstFailure(params_.ObjClose());
  result.KeepFirstFailure(state_.ObjClose());
  return result;
}

ErrorCode ApiInstanceRecord::Interrupt() {
  // The engine is not speaking before its request has begun, nor while it only hands out the rest.
  const ErrorCode broken = engine_.Call(&ITtsEg::Break);
  ErrorCode result = broken.Is(Reason::kWrongState) ? kOk : broken;
  result.KeepFirstFailure(state_.SetStateInterrupted());
  return result;
}

ErrorCode ApiInstanceRecord::SetOutDevice(const KX_OUTDEVINFO& device) {
  if (device.callback == nullptr) return ApiError(Reason::kNotInitialised);
  return state_.Guarded("kx_ttsSetOutDevice", kObjectOperation, [&] {
    output_.set_device(device);
    return kOk;
  });
}

ErrorCode ApiInstanceRecord::ResourceLoad(const ResourceRequest& request, KX_HRESOURCE& resource) {
  if (request.data.empty()) return ApiError(Reason::kBadArgument);
  return state_.Guarded("kx_ttsResourceLoad", kObjectOperation, [&] {
    SafeHandle loaded;
    KX_TRY(engine_.Call(&ITtsEg::ResourceLoad, request, loaded));
    resource = {loaded.object, loaded.tag};
    return kOk;
  });
}

ErrorCode ApiInstanceRecord::ResourceUnload(KX_HRESOURCE resource) {
  return state_.Guarded("kx_ttsResourceUnload", kObjectOperation, [&] {
    return engine_.Call(&ITtsEg::ResourceUnload, SafeHandle{resource.record, resource.tag});
  });
}

ErrorCode ApiInstanceRecord::SetTsoLog(std::string_view file_name, std::string_view directory) {
  return state_.Guarded("kx_ttsSetTsoLog", kObjectOperation, [&] {
    const bool needs_separator = !directory.empty() && !directory.ends_with('/');
    mrblstring path(rsrc_.heap);
    KX_TRY(path.AssignAll({directory, needs_separator ? "/" : "", file_name}));
    if (path.size() > kMaxTsoLogPath) return ApiError(Reason::kNoRoom);
    return params_.ParamSetStr("logtso.filename", path);
  });
}

ErrorCode ApiInstanceRecord::GetLipSyncInfo(u16 phoneme_id, KX_LIPSYNC& lip_sync) {
  if (!phonmap_) KX_TRY(phonmap_.Open(rsrc_, IPhonmap::kObjectName));

  // A phoneme is one byte other than NUL; for any other id the map refuses the empty text.
  const char phoneme[] = {phoneme_id <= UINT8_MAX ? char(phoneme_id) : '\0', '\0'};
  std::string_view symbol;
  const ErrorCode converted =
      phonmap_.Call(&IPhonmap::QzTtsToQzPSym, IPhonmap::kPlainMode, phoneme, symbol, "");
  if (ReportFailure(log(), converted, ApiEvent::kPhonemeNotConverted).failed()) {
    return ApiError(kUnknownPhoneme);
  }

  // A multilingual voice with a single map tells its languages' phonemes apart by a first letter.
  u16 languages = 0;
  KX_TRY(CountVoiceLanguages(languages));
  if (params_.TextOr("voiceml") == "yes" && languages == 1 && phoneme_id != kSilencePhoneme) {
    symbol = Slice(symbol, 1);
  }

  MouthPosition mouth;
  KX_TRY(ReportFailure(log(), lipsync_->GetSyncInfo(phoneme_id, symbol, mouth),
                       ApiEvent::kNoMouthPosition));
  std::copy(mouth.begin(), mouth.end(), lip_sync.mouth);
  return CopyToField(symbol, lip_sync.phoneme);
}

// Fails when the maps hold no language, since the list then gets no room.
ErrorCode ApiInstanceRecord::CountVoiceLanguages(u16& count) {
  u16 size = 0;
  KX_TRY(phonmap_.Call(&IPhonmap::GetLanguagesInVoiceMaps, count, size, nullptr));
  KX_TRY(voice_languages_.Resize(size_t{size} + 1));
  return phonmap_.Call(&IPhonmap::GetLanguagesInVoiceMaps, count, size, voice_languages_.data());
}

}  // namespace kx
