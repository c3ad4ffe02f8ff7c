// An open file of the platform, with the operations of stdio. It is closed with its owner.
#pragma once

#include "common/os/os_services.h"

namespace kx {

class OsFile {
 public:
  static constexpr u32 kUnknownPosition = 0xFFFFFFFF;

  // `mode` is as for fopen.
  ErrorCode Open(const OsServices* os, const char* name, const char* mode);
  ErrorCode Close() { return stream_.Close(); }
  bool is_open() const { return stream_.is_open(); }

  // `count` is 0 at the end of the file. A read error gives kBadData, an empty buffer kBadArgument.
  ErrorCode Read(std::span<u8> buffer, u32& count);
  // `count` is what the platform took, which may be less than all.
  ErrorCode Write(ByteSpan bytes, u32& count);
  ErrorCode Flush() { return stream_.Call(&OsServiceTable::Flush); }

  ErrorCode Seek(u32 offset, u32 origin = KX_SEEK_SET, i32 direction = KX_SEEK_FORWARD) {
    return stream_.Call(&OsServiceTable::Seek, offset, origin, direction);
  }
  u32 Tell() const;
  ErrorCode GetFileSize(u32& size) const;

 private:
  OsHandle<&OsServiceTable::Close> stream_;
};

}  // namespace kx
