// The engine object's class, which holds the component query, and its operation tables.
#include "core/engine/ttseg.h"

#include "core/engine/instance.h"

namespace kx {
namespace {

using component_detail::AsOwnCode;

// Holds what the engines of one class share. The component query is taken from the object
// registered under kCompQueryObjectName or, if there is none, opened here and registered under
// that name. A parameter container is made only for a bundle that came without one.
class TtsEgClass : public Component {
 public:
  static constexpr const ModuleInfo& kModule = kTtsEgModule;
  static constexpr u32 kTag = 52653;
  static constexpr TtsEgEvent kOutOfMemoryEvent = TtsEgEvent::kOutOfMemory;

  explicit TtsEgClass(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}
  // Create relies on this when Open fails halfway: whatever was opened by then is closed here.
  // ClassClose calls Close before it destroys the object, so a second Close has to be harmless.
  ~TtsEgClass() { Close().Ignore(); }

  ErrorCode Open() {
    const ErrorCode locked = lock_.ObjOpen(rsrc().critsec);
    KX_TRY(log().Report(locked, TtsEgEvent::kClassLockNotOpened, {"qzerror", locked}));
    // The parameters come before the query, because the query is opened with the same bundle and
    // should find them there.
    if (rsrc().paramc == nullptr) {
      const ErrorCode opened = OpenOwnParameters();
      KX_TRY(log().Report(opened, TtsEgEvent::kParamsNotOpened, {"qzerror", opened}));
    }
    return shared_query_.Open(rsrc(), kCompQueryObjectName).ok() ? kOk : OpenOwnQuery();
  }

  // Every step runs even after a failure, and the first failure is returned. The registration goes
  // first, so that nobody can find the query by name while it is being closed; the lock goes last.
  ErrorCode Close() {
    ErrorCode result = registration_.Close();
    log().Report(result, TtsEgEvent::kNotUnregistered, {"qzerror", result}).Ignore();
    shared_query_.Close();
    result.KeepFirstFailure(own_query_.Close());
    // The bundle must not keep a pointer to a container that is about to be freed. A container
    // that came with the bundle is left alone, since own_params_ is empty then.
    if (own_params_) bundle().paramc = nullptr;
    own_params_.Reset();
    result.KeepFirstFailure(lock_.ObjClose());
    return result;
  }

  // The result is empty when there is neither a shared nor an own query, so test it before a call,
  // as List does.
  ObjectRef<ICompQuery> query() const {
    return shared_query_ ? shared_query_.ref() : ObjectRef<ICompQuery>(own_query_);
  }

  ErrorCode GetProductList(std::span<CompQueryProduct> records, u32* count) const {
    if (count == nullptr) return log().Fail(TtsEgEvent::kNoCount, Reason::kBadArgument);
    // There is a single product, so an empty span is enough to ask for the count: nothing is
    // written and the count is still 1.
    if (!records.empty()) records.front() = kEngineProduct;
    *count = 1;
    return kOk;
  }

  ErrorCode GetLanguageList(const CompQueryProduct& product, std::span<CompQueryLanguage> records,
                            u32* count) const {
    KX_LOG(log(), kLogCalls, "Get Language List : Begin (%s)", product.id);
    return List("Language", &ICompQuery::GetLanguageList, count, product.id, records);
  }

  ErrorCode GetVoiceList(const CompQueryProduct& product, const char* language,
                         std::span<CompQueryVoice> records, u32* count) const {
    KX_LOG(log(), kLogCalls, "Get Voice List : Begin (%s, %.*s)", product.id,
           KX_SV(ViewOf(language)));
    return List("Voice", &ICompQuery::GetVoiceList, count, product.id, language, records);
  }

  ErrorCode GetDocTypeList(const CompQueryProduct& product, const char* language,
                           std::span<CompQueryDocType> records, u32* count) const {
    KX_LOG(log(), kLogCalls, "Get Document List : Begin (%s, %.*s)", product.id,
           KX_SV(ViewOf(language)));
    return List("Document", &ICompQuery::GetDocTypeList, count, product.id, language, records);
  }

  ErrorCode GetSpeechDBList(const CompQueryProduct& product, const char* language,
                            const char* voice, std::span<CompQuerySpeechDB> records,
                            u32* count) const {
    KX_LOG(log(), kLogCalls, "Get Speech DB List : Begin (%s, %.*s, %.*s)", product.id,
           KX_SV(ViewOf(language)), KX_SV(ViewOf(voice)));
    return List("Speech DB", &ICompQuery::GetSpeechDBList, count, product.id, language, voice,
                records);
  }

 private:
  // Goes through the handle to get a writable bundle, because Open and Close have to set its
  // paramc.
  ResourceBundle& bundle() const { return *FromHandle<ResourceBundle>(rsrc().handle()); }

  ErrorCode OpenOwnParameters() {
    KX_TRY(own_params_.Create(heap(), heap()));
    // Set before the container is opened. If opening it fails, Close takes the pointer out again
    // on the way through the destructor.
    bundle().paramc = own_params_.get();
    return own_params_->ObjOpen(rsrc().critsec);
  }

  // An engine without the component works, but cannot list or switch voices.
  ErrorCode OpenOwnQuery() {
    if (rsrc().broker == nullptr) return kOk;
    SafeHandle class_handle;
    const ICompQuery* table = nullptr;
    const ErrorCode found = rsrc().broker->InterfaceQuery(kCompQueryComponentName, 1, &class_handle,
                                                          table, Report::kQuietly);
    // That the component is not built in is no failure; that it could not be asked for is.
    if (found.failed()) {
      // Lack of memory and platform failures stop the opening of the class; any other failure
      // leaves query() empty, and the lists then answer kNotSupported.
      return found.Is(Reason::kOutOfMemory) || found.is_platform_failure() ? found : kOk;
    }
    KX_TRY(own_query_.Open(table, class_handle, rsrc()));
    // Without an object container the query cannot be published, but it still serves this class.
    if (rsrc().objc == nullptr) return kOk;
    // Registered under the name that Open looks up first, so a later class on the same object
    // container shares this query instead of opening another.
    const ErrorCode registered =
        registration_.Open(rsrc(), kCompQueryObjectName, {1, table, own_query_.handle()});
    return log().Report(registered, TtsEgEvent::kNotRegistered, {"qzerror", registered});
  }

  // Calls one list slot of the query. The count always goes last, behind `args`, and a null count
  // is passed on to the component and logged as 0.
  template <class Slot, class... Args>
  ErrorCode List(const char* name, Slot slot, u32* count, Args... args) const {
    const ErrorCode result =
        query() ? query().Call(slot, args..., count) : kModule.Error(Reason::kNotSupported);
    KX_LOG(log(), kLogCalls, "Get %s List : End (%x, %u)", name, result.value(),
           count != nullptr ? *count : 0);
    return result;
  }

  CritSec lock_;
  Owned<ParamContainer> own_params_;
  SharedObject<ICompQuery> shared_query_;
  OwnedObject<ICompQuery> own_query_;
  ObjectRegistration registration_;
};

// Makes a C on the bundle's heap, opens it with `args` and hands out its handle.
template <class C, class... Args>
ErrorCode Create(const ResourceBundle& rsrc, SafeHandle& handle, const Args&... args) {
  Owned<C> object;
  ErrorCode result = object.Create(rsrc.heap, rsrc);
  if (result.ok()) result = object->Open(args...);
  // Only an object that opened completely leaves its owner. After a failure the owner destroys it,
  // and the handle keeps the null value that ClassOpen or ObjOpen has put there.
  if (result.ok()) handle = HandleOf(*object.Release());
  return AsOwnCode<C>(Log(rsrc, kTtsEgModule), result);
}

ErrorCode ClassOpen(SafeHandle rsrc_handle, SafeHandle* class_handle, BrokerClass*) {
  // The out handle is checked and cleared before anything else can fail, so a caller that gets an
  // error finds a null handle in it.
  if (class_handle == nullptr) return kTtsEgModule.Error(Reason::kBadArgument);
  *class_handle = kNullHandle;
  const ResourceBundle* rsrc = nullptr;
  KX_TRY(tts_kx_InitRsrcFunction(rsrc_handle, rsrc));
  LogScope scope(Log(*rsrc, kTtsEgModule), "TTSEG Class Open", {"%s: Begin", "%s: End (%x)"});
  return scope.End(Create<TtsEgClass>(*rsrc, *class_handle));
}

ErrorCode ClassClose(SafeHandle class_handle) {
  TtsEgClass* engine_class = FromHandle<TtsEgClass>(class_handle);
  if (engine_class == nullptr) return kTtsEgModule.Error(Reason::kBadHandle);
  LogScope scope(engine_class->log(), "Class Close", TtsEgInstance::kLogLines);
  // If closing fails, the call returns here with the object still allocated and its handle still
  // valid.
  KX_TRY(scope.End(engine_class->Close()));
  Owned<TtsEgClass>(engine_class->heap(), engine_class).Reset();
  return kOk;
}

constexpr ISynthOutputSink kSinkTable = [] {
  auto table = EmptyInterface<ISynthOutputSink>();
  table.ProcessResults = [](SafeHandle sink, SinkMode mode, BlockSizes& next) {
    // Cleared before the handle is checked, so the sizes hold no leftovers when the call is
    // refused.
    next = {};
    if (FromHandle<TtsEgInstance>(sink) == nullptr) return kTtsEgModule.Error(Reason::kBadArgument);
    return kSlot<TtsEgInstance, &TtsEgInstance::ProcessResults>(sink, mode, next);
  };
  return table;
}();

// Declared ahead of its definition because each needs the other: ObjOpen puts the table into the
// instance's Setup, and the table holds ObjOpen.
extern const ITtsEg kTtsEgTable;

ErrorCode ObjOpen(SafeHandle class_handle, SafeHandle rsrc_handle, const TtsEgSink& sink,
                  void* user, std::string_view pipeline, SafeHandle* engine) {
  const TtsEgClass* engine_class = FromHandle<TtsEgClass>(class_handle);
  if (engine_class == nullptr) return kTtsEgModule.Error(Reason::kBadHandle);
  if (engine == nullptr) return kTtsEgModule.Error(Reason::kNullArgument);
  *engine = kNullHandle;
  const ResourceBundle* rsrc = nullptr;
  KX_TRY(tts_kx_InitRsrcFunction(rsrc_handle, rsrc));
  // An engine needs all three services from its own bundle. The class is less strict: it makes its
  // own parameters and opens without a broker or an object container.
  if (rsrc->paramc == nullptr || rsrc->objc == nullptr || rsrc->broker == nullptr) {
    return kTtsEgModule.Error(Reason::kBadArgument);
  }

  const Log log(*rsrc, kTtsEgModule);
  KX_LOG(log, kLogCalls, "TTSEG Object Open: Begin (%p, %p, %.*s)", static_cast<const void*>(&sink),
         user, KX_SV(pipeline));
  // The query may be empty. It belongs to the class, whose Close shuts it, so the class has to
  // stay open for as long as its engines use it.
  const ErrorCode result = Create<TtsEgInstance>(
      *rsrc, *engine,
      TtsEgInstance::Setup{kTtsEgTable, kSinkTable, engine_class->query(), sink, user, pipeline});
  KX_LOG(log, kLogCalls, "TTSEG Object Open: End (%x, %p)", result.value(), engine->object);
  return result;
}

ErrorCode ObjClose(SafeHandle engine) {
  TtsEgInstance* instance = FromHandle<TtsEgInstance>(engine);
  if (instance == nullptr) return kTtsEgModule.Error(Reason::kBadHandle);
  LogScope scope(instance->log(), "Object Close", TtsEgInstance::kLogLines);
  // If the lock cannot be had, the instance is left as it was and the handle stays valid.
  KX_TRY(scope.End(instance->LockForClose()));
  // From here on the instance is freed whatever Close returns. The return value is computed first,
  // and `closing` frees the instance only when the function is left.
  const Owned<TtsEgInstance> closing(instance->heap(), instance);
  return scope.End(instance->Close().AsNotice());
}

ErrorCode QueryCapability(std::string_view name, std::span<u8> value) {
  struct Capability {
    std::string_view name;
    size_t size;
    u8 number;  // little-endian, in that size
  };
  constexpr Capability kCapabilities[] = {{"uselect-query-capability", sizeof(u32), 1},
                                          {"ldb-consistency-check", sizeof(u8), 1},
                                          {"lightssml", 2 * sizeof(u32), 0},
                                          {"phonetic-ap", sizeof(u32), 1},
                                          {"tn-internal-ostrel-system-norm", sizeof(u32), 1},
                                          {"phonmap-multi-voice-format", sizeof(u32), 1},
                                          {"tAP-support-for-bndprm-voice", sizeof(u32), 1}};
  for (const Capability& capability : kCapabilities) {
    // A buffer that is too small is treated like an unknown name and ends in kFailure. A larger
    // one is accepted, and the bytes behind the capability's size are left as they are.
    if (capability.name != name || value.size() < capability.size) continue;
    std::fill_n(value.begin(), capability.size, 0);
    // The rest of the value is already zero, so one byte is enough: "phonetic-ap" with a four-byte
    // buffer gives 1, 0, 0, 0.
    value.front() = capability.number;
    return kOk;
  }
  return kTtsEgModule.Error(Reason::kFailure);
}

// Built at compile time, so it is complete before any code that runs at start-up can ask for it.
// Slots that are not assigned here stay as EmptyInterface made them. The list slots take a class
// handle, while those bound to Instance take an engine handle.
constinit const ITtsEg kTtsEgTable = [] {
  using Class = TtsEgClass;
  using Instance = TtsEgInstance;
  auto table = EmptyInterface<ITtsEg>();
  table.ClassOpen = ClassOpen;
  table.ClassClose = ClassClose;
  table.ObjOpen = ObjOpen;
  table.ObjClose = ObjClose;
  table.PipelineSet = kSlot<Instance, &Instance::PipelineSet>;
  table.ResourceLoad = kSlot<Instance, &Instance::ResourceLoad>;
  table.ResourceUnload = kSlot<Instance, &Instance::ResourceUnload, "Resource Unload">;
  table.ResourceEnable = kSlot<Instance, &Instance::ResourceEnable, "Resource Enable">;
  table.ResourceDisable = kSlot<Instance, &Instance::ResourceDisable, "Resource Disable">;
  table.Synthesize = kSlot<Instance, &Instance::Synthesize, "Synthesize">;
  table.Speak = kSlot<Instance, &Instance::Speak, "Speak">;
  table.Break = kSlot<Instance, &Instance::Break, "Break">;
  table.GetProductList = kSlot<Class, &Class::GetProductList>;
  table.GetLanguageList = kSlot<Class, &Class::GetLanguageList>;
  table.GetVoiceList = kSlot<Class, &Class::GetVoiceList>;
  table.GetDocTypeList = kSlot<Class, &Class::GetDocTypeList>;
  table.GetSpeechDBList = kSlot<Class, &Class::GetSpeechDBList>;
  table.SynthesizeCooperatively =
      kSlot<Instance, &Instance::SynthesizeCooperatively, "SynthesizeCooperatively">;
  table.validateTaInfo = kSlot<Instance, &Instance::validateTaInfo>;
  table.PipelineSetEx = kSlot<Instance, &Instance::PipelineSetEx>;
  table.QueryCapability = QueryCapability;
  return table;
}();

}  // namespace

ErrorCode tts_kx_ttseg_GetInterface(u32 version, const ObjectInterface*& table) {
  const bool known = version == 0 || version == kTtsEgVersion;
  // Both known versions get the same table, and an unknown one sets `table` to null so that no old
  // pointer survives the error.
  table = known ? &kTtsEgTable : nullptr;
  return known ? kOk : kTtsEgModule.Error(Reason::kNotSupported);
}

}  // namespace kx
