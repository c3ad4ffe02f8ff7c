// The broker object of a resource bundle. Through it a component finds, by broker string, the tags
// of a header, another component's table, or a data file. It reports failures to its own log;
// everything that it knows lives in the BrokerClass, which all objects of an engine class share.
#pragma once

#include "common/broker/broker_data.h"
#include "common/broker/iterators.h"
#include "common/runtime/log.h"
#include "common/runtime/shared_object.h"

namespace kx {

class BrokerClass;

class Broker {
 public:
  // The identifier is only logged. The object reports to the log of the class's bundle.
  static ErrorCode ObjOpen(const char* identifier, BrokerClass& broker_class, Owned<Broker>& out);

  explicit Broker(BrokerClass& broker_class);
  Broker(const Broker&) = delete;
  Broker& operator=(const Broker&) = delete;
  // Closing the object of the class's own bundle closes every component class.
  ~Broker() { ObjClose().Ignore(); }
  ErrorCode ObjClose();

  BrokerClass& ObjGetClass() const { return class_; }
  // Null selects the log of the class's bundle.
  void SetLog(const LogObject* log) { log_ = log; }
  Log log() const;

  // Tags. An unknown broker string gives kModuleNotFound, a missing tag kNotFound. Texts are
  // NUL-terminated and last as long as the class.

  ErrorCode TagQuery(std::string_view broker_string, std::string_view tag, std::string_view& text,
                     Report report = Report::kPublicly) const;
  void TagRelease(std::string_view text) const;

  // `query` is a path of tag names such as "PARAMETERS/voice", for all elements of the last name,
  // or "COMPONENTS/*", for all children.
  ErrorCode TagIteratorOpen(std::string_view broker_string, std::string_view query,
                            TagIterator& iterator, Report report = Report::kPublicly) const;

  // The headers whose broker strings match a pattern such as "pipeline/*".
  ErrorCode ComponentTableIteratorOpen(std::string_view query,
                                       ComponentTableIterator& iterator) const;

  ErrorCode ComponentPathQuery(std::string_view broker_string, std::string_view& path) const;
  void ComponentPathRelease(std::string_view path) const;

  // Components. The first query for a name opens the component's class, which then stays open as
  // long as the engine class. A name that has failed once gives kModuleNotFound from then on.

  // `class_handle` may be null. A table of another kind than asked for gives kNotSupported.
  template <class Table>
  ErrorCode InterfaceQuery(std::string_view name, u32 version, SafeHandle* class_handle,
                           const Table*& table, Report report = Report::kPublicly) const {
    const ObjectInterface* found = nullptr;
    const ErrorCode result = InterfaceQueryEx(name, version, report, class_handle, found);
    table = InterfaceCast<Table>(found);
    return result.ok() && table == nullptr ? kBrokerModule.Error(Reason::kNotSupported) : result;
  }
  ErrorCode InterfaceQueryEx(std::string_view name, u32 version, Report report,
                             SafeHandle* class_handle, const ObjectInterface*& table) const;
  // Queries the component and opens an object of it on `rsrc`.
  template <class Table>
  ErrorCode OpenComponent(std::string_view name, const ResourceBundle& rsrc,
                          OwnedObject<Table>& object, u32 version = 1) const {
    SafeHandle class_handle;
    const Table* table = nullptr;
    KX_TRY(InterfaceQuery(name, version, &class_handle, table));
    return object.Open(table, class_handle, rsrc);
  }
  // Closes nothing.
  ErrorCode InterfaceRelease(const ObjectInterface* table) const;

  // Data. `data` must be closed or destroyed before this object.

  ErrorCode DataOpen(std::string_view broker_string, BrokerData& data,
                     Report report = Report::kPublicly) const;
  // Opens the data, maps all of it as `data.mapped()`, and lets go of the file.
  ErrorCode DataLoad(std::string_view broker_string, BrokerData& data,
                     Report report = Report::kPublicly) const;
  // Whether the data can be opened. Quiet.
  bool DataExists(std::string_view broker_string) const;
  ErrorCode DataReplace(std::string_view broker_string, const char* new_path, u32 flags) const;

  // Tells of a failure: to a quiet caller as the level-3 line, to any other as the public event.
  [[gnu::format(printf, 5, 6)]] void ReportFailure(Report report, BrokerEvent event,
                                                   LogArguments arguments, const char* quiet_line,
                                                   ...) const;

 private:
  BrokerClass& class_;
  const LogObject* log_ = nullptr;
  bool closed_ = false;
};

}  // namespace kx
