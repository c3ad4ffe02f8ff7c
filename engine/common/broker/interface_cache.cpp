// Finding a component's entry point, and opening its class once.
#include "common/broker/interface_cache.h"

#include "common/broker/broker_class.h"

namespace kx {
namespace {

constexpr u32 kModuleFlags = 0;

// A quiet query sends no event, whatever fails.
ErrorCode Announce(const InterfaceCache::Query& query, ErrorCode code, BrokerEvent event,
                   LogArguments arguments) {
  return query.report == Report::kQuietly ? code : query.log.Report(code, event, arguments);
}

ErrorCode ReportSearch(const InterfaceCache::Query& query, ErrorCode code, BrokerEvent event) {
  return Announce(query, code, event, {"BrokerString", query.name, "qzError", code});
}

ErrorCode ReportOpen(const InterfaceCache::Query& query, ErrorCode code, BrokerEvent event) {
  return Announce(query, code, event, {"module", query.name, "qzerror", code});
}

}  // namespace

ErrorCode BrokerLoadedInterface::Close() {
  if (table != nullptr && table->ClassClose != nullptr && !class_handle.is_null()) {
    KX_TRY(table->ClassClose(class_handle));
  }
  class_handle = kNullHandle;
  return kOk;
}

ErrorCode InterfaceCache::Clear() {
  for (auto& entry : entries_) KX_TRY(entry.value.Close());
  entries_.Clear();
  return kOk;
}

ErrorCode InterfaceCache::Get(const Query& query, const BrokerLoadedInterface*& component) {
  component = entries_.Find(query.name);
  if (component != nullptr) {
    if (component->table != nullptr) return kOk;
    return ReportSearch(query, kUnknownBrokerString, BrokerEvent::kQueryFailedBefore);
  }

  decltype(entries_)::Entry* entry = nullptr;
  KX_TRY(Announce(query, entries_.Insert(query.name, {}, &entry), BrokerEvent::kOutOfMemory,
                  {"module", query.name}));
  component = &entry->value;
  return Load(query, entry->value);
}

ErrorCode InterfaceCache::Load(const Query& query, BrokerLoadedInterface& entry) {
  BuiltinComponent source;
  KX_TRY(FindSource(query, source));
  if (source.function == nullptr) KX_TRY(LoadFromModule(query, entry.module, source));

  const ObjectInterface* table = nullptr;
  ErrorCode result = source.function(u8(query.version), table);
  if (result.ok() && table == nullptr) result = kUnknownBrokerString;
  KX_TRY(ReportOpen(query, result, BrokerEvent::kGetInterface));

  SafeHandle class_handle;
  if (table->ClassOpen != nullptr) {
    KX_TRY(ReportOpen(query, table->ClassOpen(class_.rsrc().handle(), &class_handle, &class_),
                      BrokerEvent::kComponentClassOpen));
  }
  entry.table = table;
  entry.class_handle = class_handle;
  return kOk;
}

// A header that names a module goes before the built-in table.
ErrorCode InterfaceCache::FindSource(const Query& query, BuiltinComponent& source) const {
  const BrokerAddOn* header = nullptr;
  if (class_.registry().Find(query.name, header).ok()) {
    if (const mrblstring* library = FindText(header->tags, kTagFullPath)) {
      const mrblstring* symbol = FindText(header->tags, kTagGetInterface);
      if (symbol == nullptr) {
        return ReportSearch(query, kUnknownTag, BrokerEvent::kHeaderNamesNoSymbol);
      }
      source = {.library = library->CStr(), .symbol = symbol->CStr()};
      return kOk;
    }
    ReportSearch(query, kUnknownTag, BrokerEvent::kHeaderNamesNoModule).Ignore();
  }

  const BuiltinComponent* row = tts_kx_brkhlp_GetBuiltinInterface(class_.components(), query.name);
  if (row == nullptr) {
    return ReportSearch(query, kUnknownBrokerString, BrokerEvent::kUnknownComponent);
  }
  source = *row;
  return kOk;
}

ErrorCode InterfaceCache::LoadFromModule(const Query& query, DynamicModule& module,
                                         BuiltinComponent& source) const {
  KX_LOG(query.log, kLogNotice, "brk_InterfaceQuery : osspi_DynModOpen %s, %u", source.library,
         kModuleFlags);
  KX_TRY(ReportSearch(query, module.DynModOpen(class_.rsrc().osspi, source.library, kModuleFlags),
                      BrokerEvent::kModuleOpen));
  KX_LOG(query.log, kLogNotice, "brk_InterfaceQuery : osspi_DynModObjLoad %s", source.symbol);
  return ReportSearch(query, module.DynModObjLoad(source.symbol, source.function),
                      BrokerEvent::kSymbolLoad);
}

}  // namespace kx
