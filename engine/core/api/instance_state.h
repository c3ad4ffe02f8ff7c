// What an instance is doing. It keeps requests and changes of the settings apart, and is the only
// part of an instance that a second thread may change.
#pragma once

#include "core/api/api_common.h"

namespace kx {

enum class ApiInstanceState : u32 {
  kIdle = 1,
  kObjectOperation = 2,
  kSynchronous = 3,
  kCooperative = 4,
  kStopping = 6,
};

class InstanceState {
 public:
  using enum ApiInstanceState;

  explicit InstanceState(const ResourceBundle& rsrc) : rsrc_(rsrc) {}
  ErrorCode ObjOpen() { return lock_.ObjOpen(rsrc_.critsec); }
  // Afterwards the state is kept without a lock.
  ErrorCode ObjClose() { return lock_.ObjClose(); }

  ErrorCode Get(ApiInstanceState& state) const {
    return lock_.Locked([&] {
      state = state_;
      return kOk;
    });
  }

  ErrorCode ReadStopFlag(bool& stopping) const {
    ApiInstanceState state = kIdle;
    const ErrorCode result = Get(state);
    stopping = state == kStopping;
    return result;
  }

  // kWrongState unless a request runs that has not been stopped.
  ErrorCode RequireRunning() const {
    ApiInstanceState state = kIdle;
    KX_TRY(Get(state));
    return state == kSynchronous || state == kCooperative ? kOk : ApiError(Reason::kWrongState);
  }

  // `function` names the caller in the event that reports a refusal.
  ErrorCode LockFromIdle(const char* function, ApiInstanceState next) {
    KX_TRY(EnterLock(function));
    const bool was_idle = state_ == kIdle;
    if (was_idle) state_ = next;
    const ErrorCode left = lock_.Leave();
    if (!was_idle) return Busy({"function", function});
    if (left.failed()) Unlock();
    return left;
  }

  // Even a broken lock must not leave the instance busy for ever.
  void Unlock() {
    const bool locked = lock_.Enter().ok();
    state_ = kIdle;
    if (locked) lock_.Leave().Ignore();
  }

  // Runs `operation` in the given state, which only an idle instance can take.
  template <class Operation>
  ErrorCode Guarded(const char* function, ApiInstanceState state, Operation operation) {
    KX_TRY(LockFromIdle(function, state));
    const ErrorCode result = operation();
    Unlock();
    return result;
  }

  // Get, with an event when the lock fails. The state is read then all the same.
  ErrorCode GetFor(const char* function, ApiInstanceState& state) const {
    const ErrorCode entered = EnterLock(function);
    state = state_;
    return entered.ok() ? lock_.Leave() : entered;
  }

  ErrorCode SetStateInterrupted() {
    return lock_.Locked([&] {
      if (state_ == kIdle || state_ == kObjectOperation) return Busy();
      state_ = kStopping;
      return kOk;
    });
  }

  ErrorCode Busy(LogArguments arguments = {}) const {
    return log().Report(ApiError(Reason::kWrongState), ApiEvent::kBusy, arguments);
  }

 private:
  Log log() const { return {rsrc_, KxDrelApiModule}; }

  ErrorCode EnterLock(const char* function) const {
    const ErrorCode result = lock_.Enter();
    return log().Report(result, ApiEvent::kLockFailed, {"function", function, "qzError", result});
  }

  const ResourceBundle& rsrc_;
  CritSec lock_;
  ApiInstanceState state_ = kIdle;
};

}  // namespace kx
