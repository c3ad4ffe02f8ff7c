// How a module reports. Logging never fails its caller, and works without a log object.
//
//   KX_LOG(log(), kLogDetail, "rule %u fires on %.*s", index, KX_SV(word));
//   log().OutPublic(Event::kBadGrammar, {"module", name, "qzerror", code});
//   return log().Fail(Event::kNoVoice, Reason::kNotFound, {"voice", name});
#pragma once

#include "common/runtime/log_object.h"

namespace kx {

enum LogLevel : u32 {
  kLogError = 0,
  kLogWarning = 1,
  kLogReport = 2,
  kLogNotice = 3,
  kLogCalls = 4,  // the begin and end lines of operations
  kLogDetail = 5,
  kLogDump = 6,
};

// The number of an event or trace point. Each module names its own in an enum.
class LogId {
 public:
  template <class Enum>
  requires std::is_enum_v<Enum>
  constexpr LogId(Enum id) : number_(u32(id)) {}
  constexpr u32 number() const { return number_; }

 private:
  u32 number_;
};

// A log object together with the module that writes to it. Cheap to copy; `module` is a constant.
class Log {
 public:
  Log(const LogObject* object, const ModuleInfo& module)
      : object_(object),
        level_(object != nullptr ? &object->level() : &kNoLevel),
        module_(&module) {}
  Log(const ResourceBundle& rsrc, const ModuleInfo& module) : Log(rsrc.log, module) {}
  Log(const LogObject*, const ModuleInfo&&) = delete;
  Log(const ResourceBundle&, const ModuleInfo&&) = delete;

  const ModuleInfo& module() const { return *module_; }
  const LogObject* object() const { return object_; }

  bool IsOn(u32 level) const { return level <= *level_; }
  u32 GetLogLevel() const { return object_ != nullptr ? object_->GetLogLevel() : 0; }

  // Use KX_LOG, which does not evaluate the arguments of a line that is off.
  [[gnu::format(printf, 3, 4), gnu::cold]] void OutText(u32 level, const char* format, ...) const;
  void OutBinary(u32 level, const char* label, const char* type, ByteSpan data,
                 mrblstring* rendering = nullptr) const;

  [[gnu::cold]] void OutPublic(LogId event, LogArguments arguments = {}) const;
  void OutEvent(LogId event, LogArguments arguments = {}) const;

  // Sends a public event and gives the module's failure for `reason`.
  [[gnu::cold]] ErrorCode Fail(LogId event, Reason reason, LogArguments arguments = {}) const;
  // Sends a public event when `code` is a failure, and passes the code on.
  ErrorCode Report(ErrorCode code, LogId event, LogArguments arguments = {}) const {
    if (code.failed()) OutPublic(event, arguments);
    return code;
  }

  // Ask once before building a large trace record.
  bool HasTraceTuningDataSubscriber() const {
    return object_ != nullptr && object_->HasTraceTuningDataSubscriber();
  }
  void OutTraceTuningData(LogId trace_point, LogArguments arguments = {}) const;
  void OutTraceTuningDataBinary(LogId trace_point, const char* label, const char* content_type,
                                ByteSpan data) const;

 private:
  static constexpr u32 kNoLevel = 0;

  const LogObject* object_;
  const u32* level_;
  const ModuleInfo* module_;
};

// Writes an operation's begin line, and its end line when the scope is left.
//
//   LogScope scope(log, "brk_ClassOpen");    // "brk_ClassOpen : Begin"
//   return scope.End(OpenClass());           // "brk_ClassOpen : End (%x)"
class LogScope {
 public:
  // The wording of the two lines: both get the name for "%s", the second then the result for "%x".
  // A null line is not written.
  struct Lines {
    const char* begin;
    const char* end;
  };
  static constexpr Lines kBeginEnd{"%s : Begin", "%s : End (%x)"};
  static constexpr Lines kEnteringLeaving{"Entering %s", "Leaving %s"};
  static constexpr Lines kSilent{nullptr, nullptr};

  LogScope(const Log& log, const char* name, Lines lines = kBeginEnd)
      : log_(log), name_(name), end_line_(lines.end) {
    if (log_.IsOn(kLogCalls)) Write(lines.begin);
  }
  LogScope(const LogScope&) = delete;
  LogScope& operator=(const LogScope&) = delete;
  ~LogScope() {
    if (log_.IsOn(kLogCalls)) Write(end_line_);
  }

  // Notes the result for the end line and passes it on.
  ErrorCode End(ErrorCode result) { return result_ = result; }

 private:
  [[gnu::cold]] void Write(const char* line) const;

  Log log_;
  const char* name_;
  const char* end_line_;
  ErrorCode result_;
};

}  // namespace kx

// A text line in printf form. While its level is off it costs one comparison.
#define KX_LOG(log, level, ...)          \
  do {                                   \
    if ((log).IsOn(level)) [[unlikely]]  \
      (log).OutText(level, __VA_ARGS__); \
  } while (false)

// The two arguments with which "%.*s" prints a std::string_view.
#define KX_SV(view) static_cast<int>((view).size()), ((view).empty() ? "" : (view).data())
