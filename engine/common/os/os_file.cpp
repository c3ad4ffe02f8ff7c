// Files over the platform's data streams.
#include "common/os/os_file.h"

namespace kx {
namespace {

// Moves bytes through the Read or the Write slot.
template <class Slot, class Byte>
ErrorCode Transfer(const OsHandle<&OsServiceTable::Close>& stream, Slot slot, std::span<Byte> bytes,
                   Reason failure, u32& count) {
  count = 0;
  if (!stream.is_open() || bytes.empty() || bytes.size() >= KX_READ_ERROR) {
    return kOsModule.Error(Reason::kBadArgument);
  }
  const auto operation = stream.table().*slot;
  if (operation == nullptr) return kOsModule.Error(Reason::kNotSupported);
  const u32 moved = operation(bytes.data(), 1, u32(bytes.size()), stream.get());
  if (moved > bytes.size()) return kOsModule.Error(failure);  // KX_READ_ERROR above all
  count = moved;
  return kOk;
}

}  // namespace

ErrorCode OsFile::Open(const OsServices* os, const char* name, const char* mode) {
  if (name == nullptr || mode == nullptr) return kOsModule.Error(Reason::kBadArgument);
  return stream_.Open(os, &OsServiceTable::Open, name, mode);
}

ErrorCode OsFile::Read(std::span<u8> buffer, u32& count) {
  return Transfer(stream_, &OsServiceTable::Read, buffer, Reason::kBadData, count);
}

ErrorCode OsFile::Write(ByteSpan bytes, u32& count) {
  return Transfer(stream_, &OsServiceTable::Write, bytes, Reason::kWriteFailed, count);
}

u32 OsFile::Tell() const {
  if (!is_open() || stream_.table().Tell == nullptr) return kUnknownPosition;
  return stream_.table().Tell(stream_.get());
}

ErrorCode OsFile::GetFileSize(u32& size) const {
  size = 0;
  if (!is_open() || stream_.table().GetSize == nullptr) return kOsModule.Error(Reason::kFailure);
  size = stream_.table().GetSize(stream_.get());
  return kOk;
}

}  // namespace kx
