// The loaded engine behind a KX_HCLASS: the base services and the tables that its instances use.
#pragma once

#include <atomic>

#include "common/services/class_services.h"
#include "core/api/api_common.h"
#include "core/api/live_record.h"
#include "core/api/platform_log.h"
#include "interfaces/lingdb.h"
#include "interfaces/synth_stream.h"
#include "interfaces/ttseg.h"

namespace kx {

class ApiClassRecord {
 public:
  // The kind of record in the table of live records.
  static constexpr u32 kTag = FourCC("SLCh");

  static ErrorCode Initialize(const KX_INSTALL& install, KX_HCLASS& handle);
  // Destroys the record, unless it fails.
  ErrorCode UnInitialize();

  explicit ApiClassRecord(const KX_INSTALL& install);
  ~ApiClassRecord() { CloseComponents().Ignore(); }

  bool is_live() const { return record_tag_ == kLive; }
  KX_HCLASS handle() const { return {const_cast<ApiClassRecord*>(this), live_.tag()}; }
  const ClassServices& services() const { return services_; }
  const ResourceBundle& rsrc() const { return services_.rsrc(); }
  Log log() const { return {rsrc(), KxDrelApiModule}; }
  const IPlatformLog& platform_log() const { return platform_log_.table; }

  ObjectRef<ICompQuery> query() const { return query_; }
  // The engine object's table with its class handle.
  ObjectRef<ITtsEg> engine_class() const { return engine_class_; }
  const ISynthStream* stream_table() const { return stream_table_; }
  const iLingDB* lingdb_table() const { return lingdb_table_; }

  void AddInstance() { ++instance_count_; }
  void RemoveInstance() { --instance_count_; }

  ErrorCode SetFileLog(const KX_FILELOG& settings) const;

 private:
  static constexpr u32 kLive = FourCC("SLCs");
  static constexpr u32 kReleased = 0x8cbcb3ac;

  ErrorCode Open(const char* broker_text);
  ErrorCode CloseComponents();

  u32 record_tag_ = kLive;
  LiveRecord live_;
  std::atomic<u32> instance_count_ = 0;
  PlatformLog platform_log_;
  ClassServices services_;
  OwnedObject<ICompQuery> query_;
  ObjectRef<ITtsEg> engine_class_;
  const ISynthStream* stream_table_ = nullptr;
  const iLingDB* lingdb_table_ = nullptr;
};

}  // namespace kx
