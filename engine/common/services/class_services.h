// The base services of one engine class, made from an install record: heap, locks, OS services,
// broker, shared objects, parameters and log, and the resource bundle that names them.
#pragma once

#include "common/broker/broker.h"
#include "common/broker/broker_class.h"
#include "common/runtime/object_container.h"
#include "common/runtime/param_container.h"
#include "common/services/log_class.h"

namespace kx {

class ClassServices {
 public:
  // Copies the record's tables. It must have a heap.
  explicit ClassServices(const KX_INSTALL& install);
  ClassServices(const ClassServices&) = delete;
  ClassServices& operator=(const ClassServices&) = delete;
  ~ClassServices();

  // Once. After a failure the object is only fit to be destroyed.
  ErrorCode Open(const BrokerConfig& config);
  // Closes the services in their order, up to the first that fails. What was closed stays
  // closed, and Close may be called again.
  ErrorCode Close();

  const ResourceBundle& rsrc() const { return rsrc_; }
  const IHeap& heap_table() const { return heap_table_; }
  BrokerClass& broker_class() const { return *broker_class_; }
  const LogClass& log_class() const { return log_class_; }

 private:
  IHeap heap_table_;
  CritSecClass locks_;
  OsServices os_;
  ResourceBundle rsrc_;
  // The component classes close with `broker_`. They may still use the members above it.
  LogObject log_;
  ParamContainer params_;
  ObjectContainer objects_;
  Owned<BrokerClass> broker_class_;
  Owned<Broker> broker_;
  LogClass log_class_;
};

}  // namespace kx
