// The subscriber's table. It asks for no level, so it sees the lines that others have turned on.
#include "core/api/platform_log.h"

#include <cstdio>

namespace kx {
namespace {

constexpr size_t kMaxLineSize = 2048;

ErrorCode mrbl_LogOutText(SafeHandle object, const ModuleInfo&, u32 level, const char* format,
                          std::va_list args) {
  const PlatformLog& log = *FromHandle<PlatformLog>(object);
  if (log.table.OutText == nullptr) return kOk;
  char line[kMaxLineSize];
  if (std::vsnprintf(line, sizeof line, format, args) >= 0) {
    log.table.OutText(log.context, level, line);
  }
  return kOk;
}

ErrorCode mrbl_LogOutPublic(SafeHandle object, const ModuleInfo&, u32 event, LogPairs pairs) {
  const PlatformLog& log = *FromHandle<PlatformLog>(object);
  if (log.table.OutPublic == nullptr) return kOk;
  log.table.OutPublic(log.context, event, u32(pairs.keys.size()), pairs.keys.data(),
                      pairs.values.data());
  return kOk;
}

u32 mrbl_LogGetLogLevel(SafeHandle) { return 0; }

constexpr ILogSubscriber KxDrelLogSub = [] {
  auto table = EmptyInterface<ILogSubscriber>();
  table.OutText = mrbl_LogOutText;
  table.OutPublic = mrbl_LogOutPublic;
  table.GetLogLevel = mrbl_LogGetLogLevel;
  return table;
}();

}  // namespace

ErrorCode PlatformLog::AttachTo(LogObject& log) {
  if (table.OutText == nullptr && table.OutPublic == nullptr) return kOk;
  return log.SubscriberAdd(HandleOf(*this), &KxDrelLogSub);
}

}  // namespace kx
