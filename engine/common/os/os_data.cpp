// Mapping of data files, with or without the platform's help.
#include "common/os/os_data.h"

namespace kx {
namespace {

// A buffer up to this size is kept for the next range: headers and records are small and many.
constexpr size_t kMaxKeptBuffer = 1024;
// A larger request is first cut to the file, so that a damaged size cannot take the whole heap.
constexpr u32 kMaxUncheckedSize = 64 * 1024;

constexpr ErrorCode kNoData = kOsModule.Error(Reason::kBadData);
constexpr ErrorCode kWrongState = kOsModule.Error(Reason::kWrongState);

}  // namespace

ErrorCode OsData::DataOpen(const OsServices* os, Heap heap, const char* name) {
  if (name == nullptr) return kOsModule.Error(Reason::kBadArgument);
  KX_TRY(DataClose());
  buffer_ = Vector<u8>(heap);
  const ErrorCode mapped = mapping_.Open(os, &OsServiceTable::MapOpen, name);
  return mapped.Is(Reason::kNotSupported) ? stream_.Open(os, name, "rb") : mapped;
}

ErrorCode OsData::DataClose() {
  ErrorCode result = is_mapped() ? DataUnmap() : kOk;
  mapped_ = {};
  buffer_.Reset();
  result.KeepFirstFailure(mapping_.Close());
  result.KeepFirstFailure(stream_.Close());
  return result;
}

ErrorCode OsData::DataMap(u32 offset, u32 size, ByteSpan& bytes) {
  bytes = {};
  if (is_mapped()) return kWrongState;
  KX_TRY(mapping_.is_open() ? MapInPlatform(offset, size) : ReadIntoBuffer(offset, size));
  bytes = mapped_;
  return kOk;
}

ErrorCode OsData::DataUnmap() {
  if (!is_mapped()) return kWrongState;
  if (mapping_.is_open()) KX_TRY(mapping_.Call(&OsServiceTable::Unmap, mapped_.data()));
  mapped_ = {};
  DropLargeBuffer();
  return kOk;
}

ErrorCode OsData::DataFreeze() {
  if (!mapping_.is_open()) return stream_.Close();
  return mapping_.table().Freeze != nullptr ? mapping_.Call(&OsServiceTable::Freeze) : kOk;
}

ErrorCode OsData::MapInPlatform(u32 offset, u32 size) {
  const void* data = nullptr;
  KX_TRY(mapping_.Call(&OsServiceTable::Map, offset, &size, &data));
  if (data == nullptr) return kNoData;
  mapped_ = {static_cast<const u8*>(data), size};
  return kOk;
}

ErrorCode OsData::ReadIntoBuffer(u32 offset, u32 size) {
  if (!stream_.is_open()) return kOsModule.Error(Reason::kBadArgument);
  KX_TRY(CutToFile(offset, size));
  if (const ErrorCode sought = stream_.Seek(offset); sought.failed())
    return PastTheEnd(offset, sought);
  if (size > buffer_.capacity()) buffer_.Reset();  // an exact block, and no copy of old bytes
  KX_TRY(kOsModule.Relabel(buffer_.Reserve(size)));

  // The buffer's room is used as it is: clearing it first would cost as much as the read.
  u32 count = 0;
  const ErrorCode read = stream_.Read({buffer_.data(), size}, count);
  if (count == 0) {
    DropLargeBuffer();
    return read.failed() ? read : kNoData;
  }
  mapped_ = {buffer_.data(), count};
  return kOk;
}

ErrorCode OsData::CutToFile(u32 offset, u32& size) const {
  if (size != kToEnd && size <= kMaxUncheckedSize) return kOk;
  u32 file_size = 0;
  if (stream_.GetFileSize(file_size).failed()) {
    return size == kToEnd ? kOsModule.Error(Reason::kNotSupported) : kOk;
  }
  if (offset >= file_size) return kNoData;
  const u32 rest = file_size - offset;
  size = size == kToEnd ? rest : std::min(size, rest);
  return kOk;
}

// A platform may refuse to seek far beyond the end of a file, where a damaged offset points.
ErrorCode OsData::PastTheEnd(u32 offset, ErrorCode sought) const {
  u32 file_size = 0;
  return stream_.GetFileSize(file_size).ok() && offset >= file_size ? kNoData : sought;
}

void OsData::DropLargeBuffer() {
  if (buffer_.capacity() > kMaxKeptBuffer) buffer_.Reset();
}

void OsData::Swap(OsData& other) {
  std::swap(mapping_, other.mapping_);
  std::swap(stream_, other.stream_);
  buffer_.Swap(other.buffer_);
  std::swap(mapped_, other.mapped_);
}

}  // namespace kx
