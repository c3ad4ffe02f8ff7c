// Opening the broker class and filling its registry.
#include "common/broker/broker_class.h"

#include "common/broker/directory_scan.h"

namespace kx {
namespace {

constexpr LogScope::Lines kClassLines{"%s: Begin", "%s: End %x"};

}  // namespace

ErrorCode BrokerClass::ClassOpen(const ResourceBundle& rsrc, const BrokerConfig& config,
                                 Owned<BrokerClass>& out) {
  out.Reset();
  if (config.mode != BrokerMode::kScanDirectories && config.mode != BrokerMode::kReadBrokerText) {
    return kBrokerModule.Error(Reason::kNotSupported);
  }
  LogScope scope(Log(rsrc, kBrokerModule), "brk_ClassOpen", kClassLines);
  ErrorCode result = kBrokerModule.Relabel(out.Create(rsrc.heap, rsrc));
  if (result.ok()) result = out->Open(config);
  if (result.failed()) out.Reset();
  return scope.End(result);
}

ErrorCode BrokerClass::Open(const BrokerConfig& config) {
  components_ = config.components;
  for (const char* directory : config.directories) {
    if (directory == nullptr) continue;
    KX_TRY(kBrokerModule.Relabel(directories_.Emplace(rsrc_.heap)));
    KX_TRY(kBrokerModule.Relabel(directories_.back().Assign(directory)));
  }
  KX_TRY(cache_lock_.ObjOpen(rsrc_.critsec));
  KX_TRY(archives_.Open());
  KX_TRY(registry_.Open());
  return config.mode == BrokerMode::kScanDirectories ? ScanDirectories()
                                                     : AddSystemInfo(config.broker_text);
}

ErrorCode BrokerClass::ClassUpdate() {
  const Log log(rsrc_, kBrokerModule);
  LogScope scope(log, "brk_ClassUpdate", kClassLines);
  const ErrorCode result = ScanDirectories();
  // This event has no number of its own: the failure's code stands for it.
  log.Report(result, BrokerEvent(result.value()), {"message", "brk_ClassUpdate: Scan failed"})
      .Ignore();
  return scope.End(result);
}

ErrorCode BrokerClass::AddSystemInfo(const char* text) {
  if (text == nullptr) return kBrokerModule.Error(Reason::kNullArgument);
  return cache_lock_.Locked([&] { return registry_.Load(text); });
}

ErrorCode BrokerClass::ScanDirectories() {
  for (const mrblstring& directory : directories_) {
    KX_TRY(ScanDirectory(rsrc_, directory, registry_));
  }
  return kOk;
}

}  // namespace kx
