// A series of log files, kalimorix_0.txt, kalimorix_1.txt and so on, in one directory. A file is
// opened when a line needs one, and the next when a line would make it too large.
#pragma once

#include <array>

#include "common/os/os_file.h"

namespace kx {

class TxtLog {
 public:
  static constexpr u64 kNoLimit = 0;

  explicit TxtLog(const OsServices* os) : os_(os) {}

  void set_max_size(u64 bytes) { max_size_ = bytes; }
  // Closes the file; the next one is number 0 of the new directory.
  ErrorCode ChangeDirectory(std::string_view directory);
  // Closes the file and opens the next, emptying it if it exists. Its number is used up either way.
  ErrorCode SwitchLogFiles();
  // A line is never split, even when it is larger than a file may be.
  ErrorCode RecordEntry(std::string_view line);

 private:
  static constexpr size_t kPathSize = 256;

  const OsServices* os_;
  std::array<char, kPathSize> directory_{};
  u64 max_size_ = kNoLimit;
  u64 written_ = 0;
  u32 next_number_ = 0;
  OsFile file_;
};

}  // namespace kx
