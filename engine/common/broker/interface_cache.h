// The components that have been asked for: each with its table and open class, or marked as failed.
#pragma once

#include "common/broker/builtin_components.h"
#include "common/broker/registry.h"
#include "common/os/dynamic_module.h"
#include "common/runtime/log.h"

namespace kx {

// One component. Destroying it closes the component's class, unless Close has, and then its module.
struct BrokerLoadedInterface {
  BrokerLoadedInterface() = default;
  BrokerLoadedInterface(BrokerLoadedInterface&& other)
      : module(std::move(other.module)),
        table(std::exchange(other.table, nullptr)),
        class_handle(other.class_handle) {}
  ~BrokerLoadedInterface() { Close().Ignore(); }

  // After a failure the class is still open.
  ErrorCode Close();

  DynamicModule module;
  const ObjectInterface* table = nullptr;  // null for a name that has failed
  SafeHandle class_handle;
};

// The caller holds the broker class's cache lock.
class InterfaceCache {
 public:
  struct Query {
    std::string_view name;
    u32 version;
    Report report;
    Log log;
  };

  InterfaceCache(BrokerClass& broker_class, Heap heap) : class_(broker_class), entries_(heap) {}

  // The version counts only in the first query for a name.
  ErrorCode Get(const Query& query, const BrokerLoadedInterface*& component);
  // Closes the classes, up to the first that fails; those stay closed.
  ErrorCode Clear();

 private:
  ErrorCode Load(const Query& query, BrokerLoadedInterface& entry);
  ErrorCode FindSource(const Query& query, BuiltinComponent& source) const;
  ErrorCode LoadFromModule(const Query& query, DynamicModule& module,
                           BuiltinComponent& source) const;

  BrokerClass& class_;
  mrblmap<mrblstring, BrokerLoadedInterface> entries_;
};

}  // namespace kx
