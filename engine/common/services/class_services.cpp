// The order in which the base services of an engine class open and close.
#include "common/services/class_services.h"

namespace kx {

ClassServices::ClassServices(const KX_INSTALL& install)
    : heap_table_(*install.heap),
      locks_{install.critsec != nullptr ? *install.critsec : ICritSec{}, install.critsec_context,
             install.heap_context},
      os_(OsServices::FromInstall(install)),
      rsrc_{.heap = Heap(&heap_table_, install.heap_context), .critsec = &locks_, .osspi = &os_},
      log_(rsrc_.heap),
      params_(rsrc_.heap),
      objects_(rsrc_),
      log_class_(rsrc_) {}

// The subscribers' objects must go before their classes do.
ClassServices::~ClassServices() {
  rsrc_.log = nullptr;
  log_.ObjClose().Ignore();
}

ErrorCode ClassServices::Open(const BrokerConfig& config) {
  KX_TRY(BrokerClass::ClassOpen(rsrc_, config, broker_class_));
  KX_TRY(Broker::ObjOpen(nullptr, *broker_class_, broker_));
  rsrc_.broker = broker_.get();
  KX_TRY(objects_.ObjOpen());
  rsrc_.objc = &objects_;
  KX_TRY(params_.ObjOpen(&locks_));
  rsrc_.paramc = &params_;
  KX_TRY(log_class_.ClassOpen());
  KX_TRY(log_class_.ObjOpen(log_));
  rsrc_.log = &log_;
  return kOk;
}

ErrorCode ClassServices::Close() {
  // The subscribers may log while they close. A log without them takes lines and keeps none.
  LogObject* const log = std::exchange(rsrc_.log, nullptr);
  const ErrorCode logged = log_.ObjClose();
  rsrc_.log = log;
  KX_TRY(logged);
  KX_TRY(log_class_.ClassClose());
  KX_TRY(objects_.ObjClose());
  KX_TRY(params_.ObjClose());
  if (broker_) KX_TRY(broker_->ObjClose());
  rsrc_.broker = nullptr;
  broker_.Reset();
  if (broker_class_) KX_TRY(broker_class_->ClassClose());
  broker_class_.Reset();
  return kOk;
}

}  // namespace kx
