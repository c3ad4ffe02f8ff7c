// Locks, over the application's critical sections. Without those every lock is a no-op.
// The holder of a lock may enter it again.
#pragma once

#include "common/base/result.h"
#include "kx_platform.h"

namespace kx {

// What all locks of an engine class are made from. Any slot of the table may be empty.
struct CritSecClass {
  ICritSec table{};
  void* context = nullptr;
  void* heap_context = nullptr;
};

class CritSec {
 public:
  CritSec() = default;
  CritSec(const CritSec&) = delete;
  CritSec& operator=(const CritSec&) = delete;
  ~CritSec() { ObjClose().Ignore(); }

  // Until this has succeeded, and with a null class, the lock is a no-op.
  ErrorCode ObjOpen(const CritSecClass* locks) {
    if (locks == nullptr) return kOk;
    if (locks->table.ObjOpen != nullptr) {
      KX_TRY(ErrorCode(locks->table.ObjOpen(locks->context, locks->heap_context, &lock_)));
    }
    table_ = &locks->table;
    return kOk;
  }

  // Afterwards the lock is a no-op. After a failure it is still open, and in use.
  ErrorCode ObjClose() {
    if (table_ != nullptr) KX_TRY(Call(table_->ObjClose));
    table_ = nullptr;
    return kOk;
  }

  ErrorCode Enter() const { return table_ != nullptr ? Call(table_->Enter) : kOk; }
  ErrorCode Leave() const { return table_ != nullptr ? Call(table_->Leave) : kOk; }

  // Runs `operation` under the lock and gives its result. A failure to leave is not the
  // operation's: what the operation did stands, and a caller that took the failure for its own
  // would undo it, or let go of what it has handed over.
  template <class Operation>
  ErrorCode Locked(Operation operation) const {
    KX_TRY(Enter());
    const ErrorCode result = operation();
    Leave().Ignore();
    return result;
  }

 private:
  ErrorCode Call(KX_ERROR (*slot)(void*)) const {
    return slot != nullptr ? ErrorCode(slot(lock_)) : kOk;
  }

  const ICritSec* table_ = nullptr;
  void* lock_ = nullptr;
};

}  // namespace kx
