// Naming, rotating and writing log files.
#include "common/services/txtlog.h"

#include <cstdio>

#include "common/runtime/log_object.h"

namespace kx {

ErrorCode TxtLog::ChangeDirectory(std::string_view directory) {
  CopyCut(directory, directory_);
  next_number_ = 0;
  return file_.Close();
}

ErrorCode TxtLog::SwitchLogFiles() {
  KX_TRY(file_.Close());
  written_ = 0;
  std::array<char, kPathSize> path;
  const int length = std::snprintf(path.data(), path.size(), "%s%skalimorix_%u.txt",
                                   directory_.data(), directory_[0] ? "/" : "", next_number_++);
  // A path that was cut would name, and empty, some other file.
  if (size_t(length) >= path.size() || file_.Open(os_, path.data(), "w").failed()) {
    return kLogModule.Error(Reason::kOpenFailed);
  }
  return kOk;
}

ErrorCode TxtLog::RecordEntry(std::string_view line) {
  const bool is_full = max_size_ != kNoLimit && written_ + line.size() > max_size_;
  if (is_full || !file_.is_open()) KX_TRY(SwitchLogFiles());

  u32 count = 0;
  const ErrorCode result = file_.Write(AsBytes(line), count);
  written_ += count;
  if (result.failed() || count < line.size()) return kLogModule.Error(Reason::kWriteFailed);
  const ErrorCode flushed = file_.Flush();
  return flushed.Is(Reason::kNotSupported) ? kOk : flushed;
}

}  // namespace kx
