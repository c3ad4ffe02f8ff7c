// Loading and releasing the engine, and the settings of its log files.
#include "core/api/api_class.h"

#include "common/base/module_ids.h"
#include "common/services/log_parameters.h"

namespace kx {
namespace {

// Builds the engine's class record on the application's heap, opens its base services, then
// fetches component tables from the built-in list. Initialize gives out a handle only after Open
// has succeeded. UnInitialize refuses while instances are counted; otherwise it closes the
// components in reverse order, then the services, and frees the record. CloseComponents also runs
// from the destructor, so it must cope with a record that is only partly open.
bool IsComplete(const IHeap* heap) {
  return heap != nullptr && heap->Malloc && heap->Calloc && heap->Realloc && heap->Free;
}

// A null table after the cast becomes kModuleNotFound, whereas a failure of the row's own function
// is passed on unchanged.
template <class Table>
ErrorCode GetBuiltinTable(std::string_view name, u32 version, const Table*& table) {
  const BuiltinComponent* row = tts_kx_brkhlp_GetBuiltinInterface(psBrkInterfaceTable, name);
  const ObjectInterface* found = nullptr;
  if (row != nullptr && row->function != nullptr) KX_TRY(row->function(version, found));
  table = InterfaceCast<Table>(found);
  return table != nullptr ? kOk : ApiError(Reason::kModuleNotFound);
}

}  // namespace

ApiClassRecord::ApiClassRecord(const KX_INSTALL& install)
    : platform_log_{install.log != nullptr ? *install.log : IPlatformLog{}, install.log_context},
      services_(install) {}

ErrorCode ApiClassRecord::Initialize(const KX_INSTALL& install, KX_HCLASS& handle) {
  if (install.version != KX_INSTALL_VERSION || !IsComplete(install.heap) ||
      install.data_stream == nullptr) {
    return ApiError(Reason::kBadVersion);
  }
  if (install.broker_text == nullptr) return ApiError(Reason::kNotInitialised);
  Owned<ApiClassRecord> record;
  // From here on a failure destroys the record through its owner and leaves the caller's handle
  // unwritten.
  KX_TRY(record.Create(Heap(install.heap, install.heap_context), install));
  KX_TRY(record->live_.Enter(record.get(), kTag));
  KX_TRY(record->Open(install.broker_text));
  handle = record.Release()->handle();
  return kOk;
}

ErrorCode ApiClassRecord::Open(const char* broker_text) {
  // The services come first because the log and every later step use their resource bundle.
  KX_TRY(services_.Open({.broker_text = broker_text, .components = psBrkInterfaceTable}));
  KX_TRY(platform_log_.AttachTo(*rsrc().log));

  const ICompQuery* query_table = nullptr;
  KX_TRY(GetBuiltinTable(kCompQueryComponentName, 1, query_table));
  KX_TRY(query_.Open(query_table, kNullHandle, rsrc()));

  const ITtsEg* engine_table = nullptr;
  SafeHandle class_handle;
  KX_TRY(GetBuiltinTable(kTtsEgComponentName, kTtsEgVersion, engine_table));
  KX_TRY(engine_table->ClassOpen(rsrc().handle(), &class_handle, &services_.broker_class()));
  // Set only once ClassOpen has succeeded, so that CloseComponents never closes a class that was
  // not opened.
  engine_class_ = {engine_table, class_handle};

  KX_TRY(GetBuiltinTable(kSynthStreamComponentName, 1, stream_table_));
  return GetBuiltinTable("lingdb", 1, lingdb_table_);
}

ErrorCode ApiClassRecord::CloseComponents() {
  if (engine_class_) KX_TRY(engine_class_.Call(&ITtsEg::ClassClose));
  // Clearing the reference makes the destructor's later call skip ClassClose. If ClassClose fails,
  // the reference stays set for another try.
  engine_class_ = {};
  return query_.Close();
}

ErrorCode ApiClassRecord::UnInitialize() {
  // Instances hold a reference to this record, so it has to outlive them.
  if (instance_count_ != 0) return ApiError(Reason::kWrongState);
  record_tag_ = kReleased;
  ErrorCode closed = CloseComponents();
  if (closed.ok()) closed = services_.Close();
  if (closed.failed()) {
    // Makes the record live again, so the caller can retry with the same handle.
    record_tag_ = kLive;
    return closed;
  }
  live_.Leave();
  // The record holds the table with which it is freed.
  const IHeap heap_table = services_.heap_table();
  // The heap points at the local copy of the table, which outlasts the record's destructor.
  Owned(Heap(&heap_table, rsrc().heap.context()), this).Reset();
  return kOk;
}

ErrorCode ApiClassRecord::SetFileLog(const KX_FILELOG& settings) const {
  ParamContainer& params = *rsrc().paramc;
  const std::string_view directory = ViewOf(settings.directory);
  char modules[kLogModuleListSize];
  params.ParamSetInt(kParamLogMaxSize, i32(settings.max_size)).Ignore();
  // Only the directory decides the result; failures of the other settings are dropped.
  const ErrorCode result =
      params.ParamSetStr(kParamLogDirectory, directory.empty() ? "." : directory);
  // Level 0 switches the log off, and any other level switches it on.
  params.ParamSetUInt(kParamLogEnabled, settings.level != 0).Ignore();
  params.ParamSetUInt(kParamLogLevel, settings.level).Ignore();
  params
      .ParamSetStr(kParamLogModules,
                   tts_kx_QZ_MapModuleNamesToIds(ViewOf(settings.modules), modules))
      .Ignore();
  return result;
}

}  // namespace kx
