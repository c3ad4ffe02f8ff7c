// The log of one engine class or instance. It writes nothing itself, but hands each call to its
// subscribers. Components do not call it directly; they use the Log of log.h.
//
// A subscriber's failure never keeps the call from the others; the last failure is the result.
#pragma once

#include <array>
#include <concepts>

#include "common/base/mrblstring.h"
#include "common/base/strings.h"
#include "common/runtime/resource_bundle.h"
#include "interfaces/log_subscriber.h"

namespace kx {

inline constexpr ModuleInfo kLogModule{"LOG", "5.0", 0x4b};

// Marks a number that the log is to show in hexadecimal.
struct Hex {
  u64 value;
};

// A key or value of an event. It refers to the caller's text and is rendered only for a subscriber.
class LogValue {
 public:
  LogValue(const char* text) : LogValue(ViewOf(text)) {}
  LogValue(const mrblstring& text) : LogValue(text.view()) {}
  LogValue(std::string_view text) : kind_(Kind::kText), text_(text.data()), number_(text.size()) {}
  LogValue(std::u16string_view text)
      : kind_(Kind::kUtf16), text_(text.data()), number_(text.size()) {}
  LogValue(std::signed_integral auto number) : kind_(Kind::kSigned), number_(u64(i64{number})) {}
  LogValue(std::unsigned_integral auto number) : kind_(Kind::kUnsigned), number_(number) {}
  LogValue(Hex number) : kind_(Kind::kHex), number_(number.value) {}
  LogValue(ErrorCode code) : LogValue(Hex{code.value()}) {}

  ErrorCode AppendTo(mrblstring& out) const;

 private:
  enum class Kind { kText, kUtf16, kSigned, kUnsigned, kHex };

  Kind kind_;
  const void* text_ = nullptr;
  u64 number_;  // for a text, its length
};

// Keys and values in turn.
using LogArguments = std::initializer_list<LogValue>;

// The broker names of the subscribers that are looked for; an empty name is never opened.
inline constexpr std::array<std::string_view, 5> LOG_SUBSCRIBER_ID = {"logfile", "", "tso/logging",
                                                                      "logdev", "loguselect"};

// The subscriber classes that were found, each with its class handle, in the order of the names.
using LogSubscriberClasses = std::array<ObjectRef<ILogSubscriber>, LOG_SUBSCRIBER_ID.size()>;

class LogObject {
 public:
  constexpr explicit LogObject(Heap heap) : heap_(heap) {}
  LogObject(const LogObject&) = delete;
  LogObject& operator=(const LogObject&) = delete;
  ~LogObject() { ObjClose().Ignore(); }

  // Opens an object of each subscriber class. Without this the log has only the extra subscriber.
  ErrorCode ObjOpen(const LogSubscriberClasses& classes, const ResourceBundle& class_rsrc);
  ErrorCode ObjClose();

  // The one extra subscriber, which stays its caller's.
  ErrorCode SubscriberAdd(SafeHandle object, const ILogSubscriber* table);
  ErrorCode SubscriberRemove(SafeHandle object, const ILogSubscriber* table);

  // The highest level that a subscriber asked for when it came; text above it is dropped.
  const u32& level() const { return level_; }
  // The highest level that a subscriber asks for now; at least 1.
  u32 GetLogLevel() const;
  bool HasTraceTuningDataSubscriber() const;

  ErrorCode VOutText(const ModuleInfo& module, u32 level, const char* format,
                     std::va_list args) const;
  ErrorCode OutBinary(const ModuleInfo& module, u32 level, const char* label, const char* type,
                      ByteSpan data, mrblstring* rendering) const;
  // Without memory for the pairs these two go out with none.
  ErrorCode OutPublic(const ModuleInfo& module, u32 event, LogArguments arguments) const;
  ErrorCode OutEvent(u32 event, LogArguments arguments) const;
  ErrorCode OutTraceTuningData(u32 trace_point, LogArguments arguments) const;
  ErrorCode OutTraceTuningDataBinary(u32 trace_point, const char* label, const char* content_type,
                                     ByteSpan data) const;
  ErrorCode SetSessionID(std::string_view session) const;

 private:
  using Subscriber = ObjectRef<ILogSubscriber>;
  static constexpr u32 kLowestLevel = 1;

  template <class Slot>
  bool AnyHas(Slot slot) const;
  template <class Slot, class Send>
  ErrorCode FanOut(Slot slot, Send send) const;

  Subscriber& extra() { return subscribers_.back(); }

  Heap heap_;
  std::array<Subscriber, LOG_SUBSCRIBER_ID.size() + 1> subscribers_{};
  u32 level_ = kLowestLevel;
};

}  // namespace kx
