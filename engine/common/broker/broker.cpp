// The broker object's life cycle, tag queries and interface queries.
#include "common/broker/broker.h"

#include <cstdarg>

#include "common/broker/broker_class.h"

namespace kx {
namespace {

constexpr LogScope::Lines kLinesWithoutResult{"%s : Begin", "%s : End"};

const void* AddressOf(std::string_view text) { return text.data(); }

}  // namespace

ErrorCode Broker::ObjOpen(const char* identifier, BrokerClass& broker_class, Owned<Broker>& out) {
  const Log log(broker_class.rsrc(), kBrokerModule);
  KX_LOG(log, kLogCalls, "brk_ObjOpen  Object identifier=%s: Begin",
         identifier != nullptr ? identifier : "NULL");
  const ErrorCode result =
      log.Report(out.Create(broker_class.rsrc().heap, broker_class), BrokerEvent::kOutOfMemory);
  KX_LOG(log, kLogCalls, "brk_ObjOpen : End");
  return kBrokerModule.Relabel(result);
}

Broker::Broker(BrokerClass& broker_class) : class_(broker_class) {}

ErrorCode Broker::ObjClose() {
  if (std::exchange(closed_, true)) return kOk;
  // The object's own log may be closed by now; the class's outlasts every object.
  const LogScope scope(Log(class_.rsrc(), kBrokerModule), "brk_ObjClose", kLinesWithoutResult);
  if (class_.rsrc().broker != this) return kOk;
  const ErrorCode result = class_.cache_lock_.Locked([&] { return class_.cache_.Clear(); });
  closed_ = result.ok();
  return result;
}

Log Broker::log() const { return {log_ != nullptr ? log_ : class_.rsrc().log, kBrokerModule}; }

ErrorCode Broker::TagQuery(std::string_view broker_string, std::string_view tag,
                           std::string_view& text, Report report) const {
  KX_LOG(log(), kLogCalls, "brk_TagQuery BrokerString=%.*s TagName=%.*s : Begin",
         KX_SV(broker_string), KX_SV(tag));
  const ErrorCode result = class_.registry().FindTag(broker_string, tag, text);
  if (result.failed()) {
    ReportFailure(report, BrokerEvent::kTagQuery,
                  {"Broker String", broker_string, "Tag Name", tag, "qzError", result},
                  "brk_TagQuery : BrokerString=%.*s TagName=%.*s  Failure (%x)",
                  KX_SV(broker_string), KX_SV(tag), result.value());
  }
  KX_LOG(log(), kLogCalls, "brk_TagQuery TagContents = %p \"%.*s\": End", AddressOf(text),
         KX_SV(text));
  return result;
}

void Broker::TagRelease(std::string_view text) const {
  KX_LOG(log(), kLogCalls, "brk_TagRelease TagContents address = %p : Begin", AddressOf(text));
  KX_LOG(log(), kLogCalls, "brk_TagRelease : End");
}

ErrorCode Broker::ComponentPathQuery(std::string_view broker_string, std::string_view& path) const {
  KX_LOG(log(), kLogCalls, "brk_ComponentPathQuery BrokerString=%.*s : Begin",
         KX_SV(broker_string));
  return class_.registry().FindTag(broker_string, kTagFullPath, path);
}

void Broker::ComponentPathRelease(std::string_view path) const {
  KX_LOG(log(), kLogCalls, "brk_ComponentPathRelease address = %p : Begin", AddressOf(path));
  KX_LOG(log(), kLogCalls, "brk_ComponentPathRelease : End");
}

ErrorCode Broker::InterfaceQueryEx(std::string_view name, u32 version, Report report,
                                   SafeHandle* class_handle, const ObjectInterface*& table) const {
  KX_LOG(log(), kLogCalls, "brk_InterfaceQuery BrokerString=%.*s : Begin", KX_SV(name));
  const BrokerLoadedInterface* component = nullptr;
  const ErrorCode result = class_.cache_lock_.Locked([&] {
    return class_.cache_.Get({name, version, report, log()}, component);
  });
  table = result.ok() ? component->table : nullptr;
  if (class_handle != nullptr) *class_handle = result.ok() ? component->class_handle : kNullHandle;
  if (result.failed()) {
    KX_LOG(log(), kLogNotice, "brk_InterfaceQuery : BrokerString=%.*s: Module Not Found (%x)",
           KX_SV(name), result.value());
  }
  KX_LOG(log(), kLogCalls, "brk_InterfaceQuery BrokerString=%.*s : End", KX_SV(name));
  return result;
}

ErrorCode Broker::InterfaceRelease(const ObjectInterface* table) const {
  if (table == nullptr) return kBrokerModule.Error(Reason::kBadArgument);
  const LogScope scope(log(), "brk_InterfaceRelease", kLinesWithoutResult);
  return kOk;
}

void Broker::ReportFailure(Report report, BrokerEvent event, LogArguments arguments,
                           const char* quiet_line, ...) const {
  const Log to = log();
  if (report == Report::kPublicly) return to.OutPublic(event, arguments);
  if (!to.IsOn(kLogNotice) || to.object() == nullptr) return;
  std::va_list line_arguments;
  va_start(line_arguments, quiet_line);
  to.object()->VOutText(to.module(), kLogNotice, quiet_line, line_arguments).Ignore();
  va_end(line_arguments);
}

}  // namespace kx
