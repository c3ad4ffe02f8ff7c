#include "core/audio/fetch/audiofetch.h"

#include "common/runtime/voice_parameters.h"
#include "core/audio/fetch/fetch_stream.h"
#include "core/audio/fetch/speech_bases.h"
#include "core/audio/fetch/uri_loader.h"

namespace kx {
namespace {

using Event = AudioFetchEvent;
enum class TracePoint { kFetch = 311 };

class AudioFetchObject : public Component {
 public:
  static constexpr ModuleInfo kModule = kAudioFetchModule;
  static constexpr u32 kClassTag = 701;
  static constexpr u32 kTag = 702;
  static constexpr Event kOutOfMemoryEvent = Event::kOutOfMemory;
  static constexpr LogScope::Lines kLogLines{"Entering audiofetch_%s", "Exiting audiofetch_%s"};

  explicit AudioFetchObject(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen(SafeHandle class_handle) {
    const ResourceBundle* class_rsrc = ClassResources<AudioFetchObject>(class_handle);
    if (class_rsrc == nullptr) return kModule.Error(Reason::kBadHandle);
    speech_bases_.SetOwner(class_rsrc);
    // A pipeline opens "INET" after this object, so its absence means nothing yet.
    GetInetInterface(/*report_absence=*/false);
    return kOk;
  }

  ErrorCode ObjReopen() {
    speech_bases_.KeepOnlyRate(GetEngineFreq(), tasks_);
    return kOk;
  }

  ErrorCode Reset() {
    if (Parameter("pipelineswitchexecuting") == 1) return kOk;
    tasks_.Clear();
    task_number_ = 1;
    return kOk;
  }

  ErrorCode Fetch(std::string_view uri, std::string_view base_uri, SafeHandle properties,
                  std::string_view& key) {
    key = {};
    if (uri.empty()) return kModule.Error(Reason::kBadArgument);
    KX_LOG(log(), kLogCalls, "Entering audiofetch_Fetch for URI \"%.*s\"", KX_SV(uri));
    log().OutTraceTuningData(TracePoint::kFetch, {"BEG", "", "URI", uri, "BASEURI", base_uri});
    AudioVarLenBuf task(heap());
    ErrorCode result = Load(uri, base_uri, properties, task);
    if (result.ok()) result = AddAudioTask(std::move(task), key);
    KX_LOG(log(), kLogCalls, "Exiting audiofetch_Fetch for URI \"%.*s\", %x", KX_SV(uri),
           result.value());
    log().OutTraceTuningData(TracePoint::kFetch, {"END", "", "RETC", result.value()});
    return result;
  }

  ErrorCode Release(std::string_view key) { return tasks_.Remove(key); }

  ErrorCode FetchStreamOpen(std::string_view key, std::string_view& uri, u32& sample_count,
                            SafeHandle& handle) {
    uri = {};
    sample_count = 0;
    handle = kNullHandle;
    const auto entry = tasks_.LowerBound(key);
    if (entry == tasks_.end() || entry->key != key) return kMapModule.Error(Reason::kNotFound);
    Owned<AudioFetchStream> stream;
    KX_TRY(stream.Create(heap(), rsrc(), tasks_, entry));
    KX_TRY(stream->Open());
    uri = entry->value.uri;
    sample_count = entry->value.sample_count;
    handle = HandleOf(*stream.Release());
    return kOk;
  }

 private:
  u32 Parameter(std::string_view name) const {
    return rsrc().paramc != nullptr ? params().UIntOr(name, 0) : 0;
  }
  u32 GetEngineFreq() const { return Parameter(kSampleRateParameter); }

  // Whether the URI service is known. A failure that has been reported is final.
  bool GetInetInterface(bool report_absence) {
    if (!seeks_inet_) return bool(inet_);
    const ErrorCode found = inet_.Open(rsrc(), "INET");
    const bool is_absent = found.failed() && !found.Is(Reason::kBadHandle);
    if (is_absent && !report_absence) return false;
    seeks_inet_ = false;
    if (inet_.version() == 1) return true;
    inet_.Close();
    log().OutPublic(is_absent ? Event::kNoUriService : Event::kWrongUriService);
    return false;
  }

  ErrorCode Load(std::string_view uri, std::string_view base_uri, SafeHandle properties,
                 AudioVarLenBuf& task) {
    KX_TRY(task.uri.Assign(uri));
    if (uri.starts_with(kSpeechBaseScheme)) return speech_bases_.Load(GetEngineFreq(), task);
    if (!GetInetInterface(/*report_absence=*/true)) return kModule.Error(Reason::kNotSupported);
    return UriLoader(rsrc(), inet_.ref(), GetEngineFreq(), task).Load(base_uri, properties);
  }

  // The key is a numbered prefix and the end of the URI.
  ErrorCode AddAudioTask(AudioVarLenBuf task, std::string_view& key) {
    constexpr size_t kMaxTail = 80;
    const size_t tail_length = std::min(task.uri.size(), kMaxTail);
    mrblstring name(heap());
    KX_TRY(name.AssignAll({kFetchedAudioKeyPrefix, tts_kx_QZ_utoa(task_number_), "_",
                           task.uri.view().substr(task.uri.size() - tail_length)}));
    AudioTasks::Entry* entry = nullptr;
    const ErrorCode inserted = tasks_.Insert(name, std::move(task), &entry);
    if (inserted.Is(Reason::kAlreadyPresent)) log().OutPublic(Event::kOutOfMemory);
    KX_TRY(inserted);
    task_number_ = task_number_ == UINT32_MAX ? 1 : task_number_ + 1;
    key = entry->key;
    const size_t prefix_length = key.size() - tail_length;
    LogTask(key.substr(0, prefix_length), key.substr(prefix_length), entry->value);
    return kOk;
  }

  void LogTask(std::string_view prefix, std::string_view tail, const AudioVarLenBuf& task) const {
    if (task.lookup) {
      KX_LOG(log(), kLogNotice, "Audio insertion %.*s: from %.*s, %u offset, %u duration",
             KX_SV(prefix), KX_SV(tail), task.unit_offset, task.sample_count);
    } else {
      KX_LOG(log(), kLogNotice, "Audio insertion %.*s: from %.*s, encoding %d, %u samples",
             KX_SV(prefix), KX_SV(tail), int(task.format.encoding), task.sample_count);
    }
  }

  SharedObject<IInetspi> inet_;
  bool seeks_inet_ = true;
  SpeechBases speech_bases_{rsrc()};
  AudioTasks tasks_{heap()};
  u32 task_number_ = 1;
};

ErrorCode FetchStreamClose(SafeHandle handle, bool remove_task) {
  auto* stream = FromHandle<AudioFetchStream>(handle);
  if (stream == nullptr) return kAudioFetchModule.Error(Reason::kBadHandle);
  return Owned<AudioFetchStream>(stream->heap(), stream)->Close(remove_task);
}

constexpr ITFAudioUri kAudioFetchTable = [] {
  using Object = AudioFetchObject;
  auto table = MakeObjectInterface<Object, ITFAudioUri>();
  table.Reset = kSlot<Object, &Object::Reset>;
  table.Fetch = kSlot<Object, &Object::Fetch>;
  table.Release = kSlot<Object, &Object::Release>;
  table.FetchStreamOpen = kSlot<Object, &Object::FetchStreamOpen>;
  table.FetchStreamRead = kSlot<AudioFetchStream, &AudioFetchStream::Read>;
  table.FetchStreamClose = FetchStreamClose;
  return table;
}();

}  // namespace

ErrorCode tts_kx_audiofetch_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<AudioFetchObject>(kAudioFetchTable, version, table);
}

}  // namespace kx
