// An instance of the engine object. Its state keeps overlapping calls apart: instance.cpp has its
// life cycle, parameters, pipeline and resources, and instance_requests.cpp runs its requests.
#pragma once

#include "common/runtime/component.h"
#include "core/engine/request.h"
#include "interfaces/inet.h"

namespace kx {

class TtsEgInstance : public Component {
 public:
  static constexpr const ModuleInfo& kModule = kTtsEgModule;
  static constexpr u32 kTag = 52652;
  static constexpr TtsEgEvent kOutOfMemoryEvent = TtsEgEvent::kOutOfMemory;
  static constexpr LogScope::Lines kLogLines{"TTSEG %s : Begin", "TTSEG %s : End (%x)"};

  struct Setup {
    const ITtsEg& table;
    const ISynthOutputSink& sink_table;
    ObjectRef<ICompQuery> query;
    const TtsEgSink& sink;
    void* user;
    std::string_view pipeline;
  };

  explicit TtsEgInstance(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}
  ~TtsEgInstance() { Close().Ignore(); }

  ErrorCode Open(const Setup& setup);
  // Refuses a busy instance, and leaves any other fit only for Close.
  ErrorCode LockForClose();
  // Closes all that it can and returns the last failure.
  ErrorCode Close();

  // The operations of ITtsEg and ISynthOutputSink.
  ErrorCode PipelineSet(std::string_view name) { return PipelineSetEx(name, RequestKind::kText); }
  ErrorCode PipelineSetEx(std::string_view name, RequestKind kind);
  ErrorCode ResourceLoad(const ResourceRequest& request, SafeHandle& resource);
  ErrorCode ResourceUnload(SafeHandle resource);
  ErrorCode ResourceEnable(SafeHandle resource);
  ErrorCode ResourceDisable(SafeHandle resource);
  ErrorCode Synthesize(SafeHandle streams, SafeHandle lingdb);
  ErrorCode SynthesizeCooperatively(SafeHandle streams, SafeHandle lingdb,
                                    CooperativeStatus& status);
  ErrorCode Speak(std::string_view uri, std::string_view content_type, SafeHandle fetch_properties);
  ErrorCode Break();
  bool validateTaInfo(const KX_TASETTINGS* settings) const;
  ErrorCode ProcessResults(SinkMode mode, BlockSizes& next);

  ErrorCode ParamCheckChange(std::string_view name, std::string_view value, bool& allow) const;
  ErrorCode ParamLearnChange(std::string_view name, std::string_view value);

 private:
  enum class Entry { kFromIdle, kFromIdleOrProcessing };

  // Runs `change`, which reads or sets the state, under the lock. As with CritSec::Locked, a
  // failure to leave is not the change's: the caller must put back a state that was changed.
  template <class Change>
  ErrorCode UnderLock(const char* function, Change change) {
    KX_TRY(EnterLock(function));
    const ErrorCode result = change();
    lock_.Leave().Ignore();
    return result;
  }

  // Runs `change`, which cannot fail, under the lock or, when that fails, without it: a broken lock
  // must not keep a request open for ever. Returns the lock's failure.
  template <class Change>
  ErrorCode EvenUnlocked(const char* function, Change change) {
    const ErrorCode entered = EnterLock(function);
    change();
    return entered.ok() ? lock_.Leave() : entered;
  }

  ErrorCode EnterLock(const char* function) {
    const ErrorCode entered = lock_.Enter();
    return log().Report(entered, TtsEgEvent::kLockNotEntered,
                        {"function", function, "qzError", entered});
  }

  // Runs `operation` in the state `busy`, and then puts the state back.
  template <class Operation>
  ErrorCode Guarded(const char* function, Entry entry, TtsEgState busy, Operation operation) {
    TtsEgState before{};
    KX_TRY(Lock(function, entry, busy, before));
    ErrorCode result = operation();
    result.KeepFirstFailure(Unlock(function, before));
    return result;
  }

  ErrorCode Lock(const char* function, Entry entry, TtsEgState busy, TtsEgState& before);
  ErrorCode Unlock(const char* function, TtsEgState state);
  ErrorCode RefuseCall(const char* function) const;
  ErrorCode RequirePipeline(TtsEgEvent event) const;

  template <class I>
  ErrorCode GetService(SharedObject<I>& service, std::string_view name, std::string_view component);
  ErrorCode RegisterUnlessPresent(ObjectRegistration& registration, std::string_view name,
                                  const ObjcEntry& entry);
  ErrorCode SetUpParameters();
  ErrorCode SetPipeline(std::string_view name, RequestKind kind);
  ErrorCode ChangePipeline(std::string_view name, ScopedRestorePoint& old_settings);
  ErrorCode SwitchResource(const char* function, Pipeline::ResourceSlot slot, SafeHandle resource,
                           TtsEgEvent without_pipeline, TtsEgEvent refused);
  ErrorCode LoadAlternativeEscSeq(std::string_view pattern);

  ErrorCode RunRequest(const RequestSource& source);
  ErrorCode SpeakDocument(std::string_view uri, std::string_view content_type,
                          SafeHandle properties);
  ErrorCode SpeakWithProperties(const RequestSource& source, SafeHandle properties);
  ErrorCode BeginSlice(TtsEgState& state);
  void SettleSlice(bool over);
  ErrorCode RunSlice(TtsEgState state, const RequestSource& source, bool& over);
  ErrorCode StartRequest(const RequestSource& source);
  ErrorCode EndRequest();
  void ForgetRequest();

  CritSec lock_;
  EngineContext engine_{rsrc()};
  SharedObject<IInetspi> inet_;
  ObjectRegistration query_registration_;
  ObjectRegistration own_registration_;
  ObjectRegistration sink_registration_;
  ParamSubscription subscription_{rsrc(), this};
  SafeHandle escape_rule_;
  bool changing_pipeline_ = false;
  std::optional<Request> request_;
  bool between_slices_ = false;
};

}  // namespace kx
