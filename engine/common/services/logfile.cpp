// The log-file writer. Its class holds the settings and the file; each log object has a small
// writer of its own, whose address tells their lines apart:
//
//   time|module id|module|version|0|writer|level|message
//   time|module id|module|version|0|writer|SEVERE|event||key=value|key=value
#include "common/services/logfile.h"

#include <cstdio>

#include "common/runtime/component.h"
#include "common/services/log_parameters.h"
#include "common/services/txtlog.h"

namespace kx {
namespace {

constexpr ErrorCode kBadValue = kLogModule.Error(Reason::kBadArgument);
constexpr ErrorCode kBadHandle = kLogModule.Error(Reason::kBadHandle);
constexpr ErrorCode kNullArgument = kLogModule.Error(Reason::kNullArgument);

// Text in a fixed buffer; what does not fit is cut off.
template <size_t kSize>
class CutText {
 public:
  [[gnu::format(printf, 2, 0)]] void AppendV(const char* format, std::va_list args) {
    const int length = std::vsnprintf(text_.data() + size_, kSize - size_, format, args);
    size_ = std::min(size_ + size_t(std::max(length, 0)), kSize - 1);
  }
  [[gnu::format(printf, 2, 3)]] void Append(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    AppendV(format, args);
    va_end(args);
  }
  std::string_view view() const { return {text_.data(), size_}; }

 private:
  std::array<char, kSize> text_;
  size_t size_ = 0;
};

using Message = CutText<2048>;
using Line = CutText<3072>;
constexpr size_t kTimeTextSize = 128;

class ModuleFilter {
 public:
  // Reads module ids and "all", left to right. What stands before a fault stays in force.
  ErrorCode Read(std::string_view list) {
    if (list.empty()) return kOk;
    *this = {};
    passes_all_ = true;
    for (const std::string_view word : Tokens(list, " ")) {
      passes_all_ = EqualsNoCase(word, "all");
      if (passes_all_) continue;
      if (!std::ranges::all_of(word, tts_kx_cstdlib_isdigit)) return kBadValue;
      ids_[count_++] = u16(tts_kx_QZ_atou(word));
      if (count_ == ids_.size()) return kBadValue;
    }
    return kOk;
  }

  bool Passes(u16 id) const {
    return passes_all_ || std::count(ids_.begin(), ids_.begin() + count_, id) > 0;
  }

 private:
  bool passes_all_ = false;
  std::array<u16, 64> ids_{};
  size_t count_ = 0;
};

struct Filter {
  bool enabled = false;
  u32 level = 0;
  ModuleFilter modules;
};

class TxtWriterClass {
 public:
  static constexpr u32 kTag = 472934;

  explicit TxtWriterClass(const ResourceBundle& rsrc) : rsrc_(rsrc), files_(rsrc.osspi) {}

  ErrorCode Open();
  // After a failure the class is still open.
  ErrorCode Close() { return lock_.ObjClose(); }
  ErrorCode ParamLearnChange(std::string_view name, std::string_view value);

  const ResourceBundle& rsrc() const { return rsrc_; }

  // A copy, since another thread may change the settings.
  Filter filter() const {
    Filter copy;
    const auto read = [&] {
      copy = filter_;
      return kOk;
    };
    lock_.Locked(read).Ignore();
    return copy;
  }

  ErrorCode Record(const Line& line) {
    return lock_.Locked([&] { return filter_.enabled ? files_.RecordEntry(line.view()) : kOk; });
  }

 private:
  struct Setting {
    std::string_view parameter;
    std::string_view default_value;
    ErrorCode (TxtWriterClass::*update)(std::string_view value);
  };
  static const std::array<Setting, 5> Param2UpdateFunction;

  ErrorCode SetDefault(const Setting& setting) const;

  ErrorCode UpdateEnabled(std::string_view value) {
    if (value.empty()) return kBadValue;
    filter_.enabled = tts_kx_QZ_atoi(value) >= 1 || StartsWithNoCase(value, "t");
    return kOk;
  }

  ErrorCode UpdateLevel(std::string_view value) {
    const i32 level = tts_kx_QZ_atoi(value);
    if (level < 0) return kBadValue;
    filter_.level = u32(level);
    return kOk;
  }

  ErrorCode UpdateModules(std::string_view value) { return filter_.modules.Read(value); }

  ErrorCode UpdateDirectory(std::string_view value) {
    KX_TRY(files_.ChangeDirectory(value));
    // A file that does not open now is reported by the first line, which tries the next one.
    if (filter_.enabled) files_.SwitchLogFiles().Ignore();
    return kOk;
  }

  ErrorCode UpdateMaxSize(std::string_view value) {
    files_.set_max_size(tts_kx_cstdlib_strtoul(value, nullptr, 10));
    return kOk;
  }

  const ResourceBundle& rsrc_;
  CritSec lock_;
  Filter filter_;
  TxtLog files_;
  ParamSubscription subscription_{rsrc_, this};
};

constexpr std::array<TxtWriterClass::Setting, 5> TxtWriterClass::Param2UpdateFunction = {{
    {kParamLogEnabled, "0", &TxtWriterClass::UpdateEnabled},
    {kParamLogLevel, "0", &TxtWriterClass::UpdateLevel},
    {kParamLogModules, "all", &TxtWriterClass::UpdateModules},
    {kParamLogDirectory, "", &TxtWriterClass::UpdateDirectory},
    {kParamLogMaxSize, "0", &TxtWriterClass::UpdateMaxSize},
}};

ErrorCode TxtWriterClass::Open() {
  KX_TRY(lock_.ObjOpen(rsrc_.critsec));
  if (rsrc_.paramc == nullptr) return kNullArgument;
  for (const Setting& setting : Param2UpdateFunction) {
    KX_TRY(SetDefault(setting));
    KX_TRY((this->*setting.update)(rsrc_.paramc->TextOr(setting.parameter)));
    KX_TRY(kLogModule.Relabel(subscription_.Add(setting.parameter)));
  }
  return kOk;
}

ErrorCode TxtWriterClass::SetDefault(const Setting& setting) const {
  if (rsrc_.paramc->Has(setting.parameter)) return kOk;
  const ErrorCode result = rsrc_.paramc->ParamSetStr(setting.parameter, setting.default_value);
  if (result.ok() || setting.parameter == kParamLogEnabled) return result;
  return kLogModule.Error(result.Is(Reason::kOutOfMemory) ? result.reason() : Reason::kFailure);
}

// A value that cannot be used leaves the setting as it was, but does not fail the parameter's set.
ErrorCode TxtWriterClass::ParamLearnChange(std::string_view name, std::string_view value) {
  const auto setting = std::ranges::find(Param2UpdateFunction, name, &Setting::parameter);
  if (value.empty() || setting == Param2UpdateFunction.end()) return kOk;
  lock_.Locked([&] { return (this->*setting->update)(value); }).Ignore();
  return kOk;
}

// It is no Component: a subscriber must not write begin and end lines to the log that it serves.
class TxtWriter {
 public:
  static constexpr ModuleInfo kModule = kLogModule;
  static constexpr u32 kTag = TxtWriterClass::kTag + 1;

  explicit TxtWriter(TxtWriterClass& writer_class) : class_(writer_class) {}

  Heap heap() const { return class_.rsrc().heap; }

  u32 GetLogLevel() const {
    const Filter filter = class_.filter();
    return filter.enabled ? filter.level : kLogWarning;
  }

  bool IsModuleEnabled(u16 module_id) const { return class_.filter().modules.Passes(module_id); }

  ErrorCode OutText(const ModuleInfo& module, u32 level, const char* format,
                    std::va_list args) const {
    if (format == nullptr) return kNullArgument;
    const Filter filter = class_.filter();
    if (!filter.enabled || level > filter.level || !filter.modules.Passes(module.id)) return kOk;
    Message message;
    message.AppendV(format, args);
    Line line;
    BeginLine(module, line);
    line.Append("%u|%.*s\n", level, KX_SV(message.view()));
    return class_.Record(line);
  }

  // Events pass whatever the level and the modules.
  ErrorCode OutPublic(const ModuleInfo& module, u32 event, LogPairs pairs) const {
    if (!class_.filter().enabled) return kOk;
    Line line;
    BeginLine(module, line);
    line.Append("SEVERE|%u|", event);
    for (size_t i = 0; i < pairs.keys.size(); ++i) {
      line.Append("|%s=%s", pairs.keys[i], pairs.values[i]);
    }
    line.Append("\n");
    return class_.Record(line);
  }

 private:
  void BeginLine(const ModuleInfo& module, Line& line) const {
    std::array<char, kTimeTextSize> time_text{};
    if (const OsServices* os = class_.rsrc().osspi) os->CTime(time_text, os->Time()).Ignore();
    const std::string_view time = TrimRight(time_text.data(), "\r\n");
    line.Append("%.*s|%u|%s|%s|0|%p|", KX_SV(time), unsigned{module.id}, module.name,
                module.version, static_cast<const void*>(this));
  }

  TxtWriterClass& class_;
};

ErrorCode ClassOpen(SafeHandle rsrc_handle, SafeHandle* class_handle, BrokerClass*) {
  if (class_handle == nullptr) return kNullArgument;
  *class_handle = kNullHandle;
  const ResourceBundle* rsrc = nullptr;
  if (tts_kx_InitRsrcFunction(rsrc_handle, rsrc).failed()) return kBadValue;
  Owned<TxtWriterClass> writer_class;
  KX_TRY(kLogModule.Relabel(writer_class.Create(rsrc->heap, *rsrc)));
  KX_TRY(writer_class->Open());
  *class_handle = HandleOf(*writer_class.Release());
  return kOk;
}

ErrorCode ClassClose(SafeHandle class_handle) {
  TxtWriterClass* writer_class = FromHandle<TxtWriterClass>(class_handle);
  if (writer_class == nullptr) return kBadHandle;
  KX_TRY(writer_class->Close());
  Owned<TxtWriterClass>(writer_class->rsrc().heap, writer_class).Reset();
  return kOk;
}

ErrorCode ObjOpen(SafeHandle class_handle, SafeHandle, SafeHandle* object) {
  TxtWriterClass* writer_class = FromHandle<TxtWriterClass>(class_handle);
  if (writer_class == nullptr) return kBadHandle;
  if (object == nullptr) return kNullArgument;
  Owned<TxtWriter> writer;
  KX_TRY(kLogModule.Relabel(writer.Create(writer_class->rsrc().heap, *writer_class)));
  *object = HandleOf(*writer.Release());
  return kOk;
}

ErrorCode ObjClose(SafeHandle object) {
  TxtWriter* writer = FromHandle<TxtWriter>(object);
  if (writer == nullptr) return kNullArgument;
  Owned<TxtWriter>(writer->heap(), writer).Reset();
  return kOk;
}

constexpr ILogSubscriber ITxtWriter = [] {
  auto table = EmptyInterface<ILogSubscriber>();
  table.ClassOpen = ClassOpen;
  table.ClassClose = ClassClose;
  table.ObjOpen = ObjOpen;
  table.ObjClose = ObjClose;
  table.OutText = [](SafeHandle object, const ModuleInfo& module, u32 level, const char* format,
                     std::va_list args) {
    const TxtWriter* writer = FromHandle<TxtWriter>(object);
    return writer != nullptr ? writer->OutText(module, level, format, args) : kNullArgument;
  };
  table.OutPublic = [](SafeHandle object, const ModuleInfo& module, u32 event, LogPairs pairs) {
    const TxtWriter* writer = FromHandle<TxtWriter>(object);
    return writer != nullptr ? writer->OutPublic(module, event, pairs) : kNullArgument;
  };
  table.GetLogLevel = kSlot<TxtWriter, &TxtWriter::GetLogLevel>;
  table.IsModuleEnabled = kSlot<TxtWriter, &TxtWriter::IsModuleEnabled>;
  return table;
}();

}  // namespace

ErrorCode tts_kx_logsub_logfile_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<TxtWriter>(ITxtWriter, version, table);
}

}  // namespace kx
