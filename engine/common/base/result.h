// Result codes. One word says whether an operation failed, in which module and why:
//
//   bit 31: failure    bits 20-28: module id    bits 13-15: class    bits 0-12: reason
#pragma once

#include "common/base/types.h"

namespace kx {

// Why an operation failed. A reason that only one module gives is a constant of that module.
enum class Reason : u16 {
  kFailure = 0x000,
  kNotSupported = 0x001,
  kAlreadyPresent = 0x002,
  kOpenFailed = 0x003,
  kBadData = 0x004,  // unreadable, short or missing data
  kWriteFailed = 0x005,
  kNullArgument = 0x006,
  kBadArgument = 0x007,
  kBadHandle = 0x008,
  kNoRoom = 0x009,  // a buffer is too small, or two sizes do not match
  kOutOfMemory = 0x00a,
  kModuleNotFound = 0x00d,
  kValueRefused = 0x00f,
  kLimitReached = 0x010,
  kWrongState = 0x011,
  kNotInitialised = 0x012,
  kNotFound = 0x014,  // also: no more entries
  kEndOfIteration = 0x017,
  kIncompatibleData = 0x019,
  kListFailure = 0x100,
  kCloseFailed = 0x103,
  kSeekFailed = 0x104,
  kMalformedText = 0x105,
  kNoResult = 0x10a,
  kBadVersion = 0x300,
  kNotEnabled = 0x40d,
  kAlreadyEnabled = 0x41a,
  kStopped = 0x807,
  kLoopLimit = 0x80d,
};

enum class ErrorClass : u8 {
  kApi = 0,  // the public API and the platform layer
  kOrdinary = 1,
  kService = 3,  // broker, header parser, handle check and codec service layers
};

class [[nodiscard]] ErrorCode {
 public:
  static constexpr u32 kFailureBit = 0x80000000;

  constexpr ErrorCode() = default;
  constexpr explicit ErrorCode(u32 value) : value_(value) {}
  constexpr ErrorCode(u16 module_id, ErrorClass error_class, Reason reason)
      : value_(kFailureBit | u32{module_id} << kModuleShift | u32(error_class) << kClassShift |
               u32(reason)) {}

  // Some operations answer with a code that is neither 0 nor a failure; those are ok() too.
  constexpr bool ok() const { return !failed(); }
  constexpr bool failed() const { return (value_ & kFailureBit) != 0; }
  // Whether this is a failure for the given reason, in whatever module.
  constexpr bool Is(Reason why) const { return failed() && reason() == why; }

  constexpr Reason reason() const { return Reason(value_ & kReasonMask); }
  constexpr u16 module_id() const { return (value_ >> kModuleShift) & kModuleMask; }
  constexpr u32 value() const { return value_; }
  // A code of the application's platform, or one that it gave back: no module, no class.
  constexpr bool is_platform_failure() const { return value_ == (kFailureBit | u32(reason())); }

  // The same code as a notice: it tells what happened but is no failure.
  constexpr ErrorCode AsNotice() const { return ErrorCode(value_ & ~kFailureBit); }

  // For steps that go on after a failure: takes `next` unless this already is a failure.
  constexpr void KeepFirstFailure(ErrorCode next) {
    if (ok() && next.failed()) *this = next;
  }

  // Says that a failure makes no difference here.
  constexpr void Ignore() const {}

  constexpr bool operator==(const ErrorCode&) const = default;
  constexpr bool operator==(u32 value) const { return value_ == value; }

 private:
  static constexpr int kModuleShift = 20;
  static constexpr int kClassShift = 13;
  static constexpr u32 kModuleMask = 0x1ff;
  static constexpr u32 kReasonMask = 0x1fff;

  u32 value_ = 0;
};

inline constexpr ErrorCode kOk;

// A module's name in the log and its id in result codes.
struct ModuleInfo {
  const char* name;
  const char* version;
  u16 id;
  ErrorClass error_class = ErrorClass::kOrdinary;

  constexpr ErrorCode Error(Reason reason) const { return {id, error_class, reason}; }

  // A callee's failure as this module's own, with the reason kept. Success, and a failure of the
  // platform, which the application must see as it gave it, pass unchanged.
  constexpr ErrorCode Relabel(ErrorCode code) const {
    return code.failed() && !code.is_platform_failure() ? Error(code.reason()) : code;
  }
};

}  // namespace kx

// Returns from the calling function when the expression gives a failure.
#define KX_TRY(...)                                                                \
  do {                                                                             \
    if (const auto kx_try_code = (__VA_ARGS__); kx_try_code.failed()) [[unlikely]] \
      return kx_try_code;                                                          \
  } while (false)
