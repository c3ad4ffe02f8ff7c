/*
 * Forwards reports to the log object, where there is one, and discards its results, so that a
 * logging failure cannot change the outcome of the operation that reports. Fail gives the module's
 * error code even without an object.
 */
#include "common/runtime/log.h"

namespace kx {

void Log::OutText(u32 level, const char* format, ...) const {
  if (object_ == nullptr) return;
  std::va_list args;
  va_start(args, format);
  object_->VOutText(*module_, level, format, args).Ignore();
  va_end(args);
}

void Log::OutBinary(u32 level, const char* label, const char* type, ByteSpan data,
                    mrblstring* rendering) const {
  if (object_ != nullptr)
    object_->OutBinary(*module_, level, label, type, data, rendering).Ignore();
}

void Log::OutPublic(LogId event, LogArguments arguments) const {
  if (object_ != nullptr) object_->OutPublic(*module_, event.number(), arguments).Ignore();
}

void Log::OutEvent(LogId event, LogArguments arguments) const {
  if (object_ != nullptr) object_->OutEvent(event.number(), arguments).Ignore();
}

ErrorCode Log::Fail(LogId event, Reason reason, LogArguments arguments) const {
  OutPublic(event, arguments);
  return module_->Error(reason);
}

void Log::OutTraceTuningData(LogId trace_point, LogArguments arguments) const {
  if (object_ != nullptr) object_->OutTraceTuningData(trace_point.number(), arguments).Ignore();
}

void Log::OutTraceTuningDataBinary(LogId trace_point, const char* label, const char* content_type,
                                   ByteSpan data) const {
  if (object_ == nullptr) return;
  object_->OutTraceTuningDataBinary(trace_point.number(), label, content_type, data).Ignore();
}

// The line is itself the format. Begin and end lines get the same two arguments, and printf
// ignores a result that the format has no place for; at the begin line result_ still has its
// default value.
void LogScope::Write(const char* line) const {
  if (line != nullptr) log_.OutText(kLogCalls, line, name_, result_.value());
}

}  // namespace kx
