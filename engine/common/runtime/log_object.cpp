/*
 * Distributes each report to the subscribers, which are tables of optional functions paired with a
 * handle. ObjOpen fills the regular slots and SubscriberAdd the extra one; from then on the output
 * methods filter a call, render its arguments once and let FanOut pass it to the subscribers that
 * have the function. Text and binary output is filtered by the cached level_, trace data by
 * WantsTraceTuning, and public and other events by neither.
 */
#include "common/runtime/log_object.h"

#include <cinttypes>

#include "common/text/utf8_convert.h"

namespace kx {
namespace {

constexpr u16 kTraceTuningModuleId = 0xe7;
constexpr u32 kTraceTuningLevel = 4;
// Binary trace points that the extra subscriber does not get.
constexpr u32 kFirstInternalTracePoint = 400;
constexpr u32 kLastInternalTracePoint = 401;

// The arguments of one call as texts. A last key without a value is dropped.
class LogKeyValueVect {
 public:
  explicit LogKeyValueVect(Heap heap) : text_(heap), starts_(heap), pointers_(heap) {}

  // After a failure there are no pairs.
  ErrorCode Render(LogArguments arguments) {
    // The texts go one after another into text_, each with a terminator, and the pointers are
    // sorted into keys and values at the end. {"voice", "on", "rate", 5} gives starts 0, 6, 9 and
    // 14, and the pointers voice, rate, on, 5. Call it once for each object, as nothing is cleared
    // first.
    const size_t count = arguments.size() / 2;
    KX_TRY(starts_.Reserve(2 * count));
    for (const LogValue& argument : std::span(arguments.begin(), 2 * count)) {
      // An offset and not a pointer, because text_ may move while it grows.
      KX_TRY(starts_.Add(text_.size()));
      KX_TRY(argument.AppendTo(text_));
      KX_TRY(text_.AppendChar('\0'));
    }
    KX_TRY(pointers_.Resize(2 * count));
    for (size_t i = 0; i < count; ++i) {
      pointers_[i] = text_.CStr() + starts_[2 * i];
      pointers_[count + i] = text_.CStr() + starts_[2 * i + 1];
    }
    return kOk;
  }

  // The pairs point into this object and are valid only while it lives unchanged.
  LogPairs pairs() const {
    const size_t count = pointers_.size() / 2;
    return {pointers_.span().first(count), pointers_.span().last(count)};
  }

 private:
  mrblstring text_;
  Vector<size_t> starts_;
  Vector<const char*> pointers_;  // all keys, then all values
};

// IsModuleEnabled and GetLogLevel are optional, and a subscriber without them counts as willing.
// One of the two trace functions is enough here, so a sender still has to check for the one it
// calls.
bool WantsTraceTuning(const ObjectRef<ILogSubscriber>& subscriber) {
  const ILogSubscriber* table = subscriber.table();
  if (table == nullptr || (!table->OutTraceTuningData && !table->OutTraceTuningDataBinary))
    return false;
  if (table->IsModuleEnabled && !table->IsModuleEnabled(subscriber.handle(), kTraceTuningModuleId))
    return false;
  return !table->GetLogLevel || table->GetLogLevel(subscriber.handle()) >= kTraceTuningLevel;
}

}  // namespace

// For the two text kinds number_ is the length; for the others it is the value itself, with signed
// values cast back before printing.
ErrorCode LogValue::AppendTo(mrblstring& out) const {
  switch (kind_) {
    case Kind::kText:
      return out.Append({static_cast<const char*>(text_), number_});
    case Kind::kUtf16: {
      // What cannot be converted is left out: a log line must not fail over it.
      const ErrorCode result =
          AppendUtf16AsUtf8({static_cast<const char16_t*>(text_), number_}, out);
      return result.Is(Reason::kOutOfMemory) ? result : kOk;
    }
    case Kind::kSigned:
      return out.AppendFormat("%" PRId64, i64(number_));
    case Kind::kUnsigned:
      return out.AppendFormat("%" PRIu64, number_);
    case Kind::kHex:
      return out.AppendFormat("%" PRIx64, number_);
  }
  return kOk;
}

template <class Slot>
bool LogObject::AnyHas(Slot slot) const {
  return std::any_of(subscribers_.begin(), subscribers_.end(), [&](const Subscriber& subscriber) {
    return subscriber && subscriber.table()->*slot != nullptr;
  });
}

// A failing subscriber does not keep the report from the ones after it. If several fail, the
// caller sees the last failure.
template <class Slot, class Send>
ErrorCode LogObject::FanOut(Slot slot, Send send) const {
  ErrorCode last_failure;
  for (const Subscriber& subscriber : subscribers_) {
    if (!subscriber || subscriber.table()->*slot == nullptr) continue;
    if (const ErrorCode result = send(subscriber); result.failed()) last_failure = result;
  }
  return last_failure;
}

ErrorCode LogObject::ObjOpen(const LogSubscriberClasses& classes,
                             const ResourceBundle& class_rsrc) {
  for (size_t i = 0; i < classes.size(); ++i) {
    if (!classes[i]) continue;
    SafeHandle object;
    KX_TRY(classes[i].Call(&ILogSubscriber::ObjOpen, class_rsrc.handle(), &object));
    // Stored only once its ObjOpen has succeeded. If a later one fails, the earlier subscribers
    // stay in their slots, where ObjClose finds them.
    subscribers_[i] = {classes[i].table(), object};
  }
  // Cached so that a line that is off costs a comparison and not a round of calls to the
  // subscribers.
  level_ = GetLogLevel();
  return kOk;
}

ErrorCode LogObject::ObjClose() {
  ErrorCode result;
  // Covers only the slots that ObjOpen fills. An object given to SubscriberAdd was opened
  // elsewhere and is not closed here.
  for (Subscriber& slot : std::span(subscribers_).first(LOG_SUBSCRIBER_ID.size())) {
    // The slot is emptied before the call, so a second ObjClose finds nothing to close again. A
    // failure does not stop the loop, and the first one is returned.
    const Subscriber subscriber = std::exchange(slot, {});
    if (subscriber && subscriber.table()->ObjClose && !subscriber.handle().is_null()) {
      result.KeepFirstFailure(subscriber.Call(&ILogSubscriber::ObjClose));
    }
  }
  return result;
}

ErrorCode LogObject::SubscriberAdd(SafeHandle object, const ILogSubscriber* table) {
  // There is a single extra slot, and an occupied one is not replaced.
  if (extra()) return kLogModule.Error(Reason::kFailure);
  extra() = {table, object};
  if (table != nullptr && table->GetLogLevel) level_ = std::max(level_, table->GetLogLevel(object));
  return kOk;
}

ErrorCode LogObject::SubscriberRemove(SafeHandle object, const ILogSubscriber* table) {
  // Handle and table must both match, so that nobody removes a subscriber other than their own.
  if (extra().handle() != object || extra().table() != table)
    return kLogModule.Error(Reason::kFailure);
  extra() = {};
  return kOk;
}

// The most talkative subscriber decides. With levels 2 and 5 the answer is 5, and a text line of
// level 4 then goes to both, since FanOut does not compare levels for each subscriber.
u32 LogObject::GetLogLevel() const {
  u32 level = kLowestLevel;
  for (const Subscriber& subscriber : subscribers_) {
    if (subscriber && subscriber.table()->GetLogLevel) {
      level = std::max(level, subscriber.Call(&ILogSubscriber::GetLogLevel));
    }
  }
  return level;
}

bool LogObject::HasTraceTuningDataSubscriber() const {
  return std::any_of(subscribers_.begin(), subscribers_.end(), WantsTraceTuning);
}

ErrorCode LogObject::VOutText(const ModuleInfo& module, u32 level, const char* format,
                              std::va_list args) const {
  if (level > level_ || format == nullptr) return kOk;
  constexpr auto kSlot = &ILogSubscriber::OutText;
  return FanOut(kSlot, [&](const Subscriber& subscriber) {
    std::va_list own_args;
    // Reading a va_list uses it up, so each subscriber gets a fresh copy.
    va_copy(own_args, args);
    const ErrorCode result = subscriber.Call(kSlot, module, level, format, own_args);
    va_end(own_args);
    return result;
  });
}

ErrorCode LogObject::OutBinary(const ModuleInfo& module, u32 level, const char* label,
                               const char* type, ByteSpan data, mrblstring* rendering) const {
  if (level > level_) return kOk;
  if (data.data() == nullptr) return kLogModule.Error(Reason::kNullArgument);
  if (rendering != nullptr) rendering->Clear();
  constexpr auto kSlot = &ILogSubscriber::OutBinary;
  return FanOut(kSlot, [&](const Subscriber& subscriber) {
    // The first subscriber that writes a rendering provides it; those after it get null and leave
    // it alone.
    mrblstring* unwritten = rendering != nullptr && rendering->empty() ? rendering : nullptr;
    return subscriber.Call(kSlot, module, level, label, type, data, unwritten);
  });
}

ErrorCode LogObject::OutPublic(const ModuleInfo& module, u32 event, LogArguments arguments) const {
  constexpr auto kSlot = &ILogSubscriber::OutPublic;
  // Spares the rendering when nobody would receive the event.
  if (!AnyHas(kSlot)) return kOk;
  LogKeyValueVect texts(heap_);
  // If memory runs out the event still goes out, without its pairs.
  texts.Render(arguments).Ignore();
  return FanOut(kSlot, [&](const Subscriber& subscriber) {
    return subscriber.Call(kSlot, module, event, texts.pairs());
  });
}

ErrorCode LogObject::OutEvent(u32 event, LogArguments arguments) const {
  constexpr auto kSlot = &ILogSubscriber::OutEvent;
  if (!AnyHas(kSlot)) return kOk;
  LogKeyValueVect texts(heap_);
  texts.Render(arguments).Ignore();
  return FanOut(kSlot, [&](const Subscriber& subscriber) {
    return subscriber.Call(kSlot, event, texts.pairs());
  });
}

ErrorCode LogObject::OutTraceTuningData(u32 trace_point, LogArguments arguments) const {
  if (!HasTraceTuningDataSubscriber()) return kOk;
  // Stricter than OutPublic and OutEvent: a key without a value is an error here, and a failed
  // rendering is returned instead of sending the record without pairs.
  if (arguments.size() % 2 != 0) return kLogModule.Error(Reason::kBadArgument);
  LogKeyValueVect texts(heap_);
  KX_TRY(kLogModule.Relabel(texts.Render(arguments)));
  constexpr auto kSlot = &ILogSubscriber::OutTraceTuningData;
  return FanOut(kSlot, [&](const Subscriber& subscriber) {
    // The check at the top only says that some subscriber wants trace data, so each one is asked
    // again.
    return WantsTraceTuning(subscriber) ? subscriber.Call(kSlot, trace_point, texts.pairs()) : kOk;
  });
}

ErrorCode LogObject::OutTraceTuningDataBinary(u32 trace_point, const char* label,
                                              const char* content_type, ByteSpan data) const {
  if (!HasTraceTuningDataSubscriber()) return kOk;
  if (data.data() == nullptr) return kLogModule.Error(Reason::kNullArgument);
  const bool internal = InRange(trace_point, kFirstInternalTracePoint, kLastInternalTracePoint);
  constexpr auto kSlot = &ILogSubscriber::OutTraceTuningDataBinary;
  return FanOut(kSlot, [&](const Subscriber& subscriber) {
    // The extra subscriber is recognised by its address, so FanOut must pass the array element
    // itself and not a copy.
    if (internal && &subscriber == &subscribers_.back()) return kOk;
    return subscriber.Call(kSlot, trace_point, label, content_type, data);
  });
}

ErrorCode LogObject::SetSessionID(std::string_view session) const {
  constexpr auto kSlot = &ILogSubscriber::SetSessionID;
  return FanOut(kSlot,
                [&](const Subscriber& subscriber) { return subscriber.Call(kSlot, session); });
}

}  // namespace kx
