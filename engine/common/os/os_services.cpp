// The OS services that need no open object.
#include "common/os/os_services.h"

#include <algorithm>
#include <limits>

namespace kx {
namespace {

constexpr ErrorCode kBadArgument = kOsModule.Error(Reason::kBadArgument);

}  // namespace

OsServices OsServices::FromInstall(const KX_INSTALL& install) {
  // Slots with no source in the install record, such as Tell, Time and FindOpen, stay null because
  // `table` is value-initialised. Call then answers kNotSupported for them.
  OsServices os{.heap_context = install.heap_context, .data_context = install.data_context};
  if (const IDataStream* stream = install.data_stream) {
    os.table.Open = stream->Open;
    os.table.Close = stream->Close;
    os.table.Read = stream->Read;
    os.table.Seek = stream->Seek;
    os.table.GetSize = stream->GetSize;
    os.table.Write = stream->Write;
  }
  if (const IDataMapping* mapping = install.data_mapping) {
    os.table.MapOpen = mapping->Open;
    os.table.MapClose = mapping->Close;
    os.table.Map = mapping->Map;
    os.table.Unmap = mapping->Unmap;
    os.table.Freeze = mapping->Freeze;
  }
  return os;
}

i64 OsServices::Time() const {
  i64 time = 0;
  // The slot's return value is the answer; what it stores through the pointer is dropped.
  return table.Time != nullptr ? table.Time(data_context, &time) : 0;
}

ErrorCode OsServices::CTime(std::span<char> text, i64 time) const {
  if (text.empty()) return kBadArgument;
  // The slot takes the size as u16, so a longer buffer is cut to 65535. A plain cast would turn
  // 70000 into 4464.
  const u16 size = u16(std::min<size_t>(text.size(), std::numeric_limits<u16>::max()));
  const ErrorCode result = Call(&OsServiceTable::CTime, data_context, text.data(), size, time);
  // On success the last byte offered becomes NUL, which ends even a text that filled the buffer.
  // On failure the first one does, so the caller finds no stale bytes.
  text[result.ok() ? size - 1 : 0] = '\0';
  return result;
}

ErrorCode OsServices::DataReplace(const char* path, const char* new_path, u32 flags) const {
  if (path == nullptr || new_path == nullptr) return kBadArgument;
  return CallWithContexts(&OsServiceTable::Replace, path, new_path, flags);
}

ErrorCode OsServices::Rename(const char* from, const char* to) const {
  if (from == nullptr || to == nullptr) return kBadArgument;
  return CallWithContexts(&OsServiceTable::Rename, from, to);
}

ErrorCode OsServices::Remove(const char* name) const {
  if (name == nullptr) return kBadArgument;
  return CallWithContexts(&OsServiceTable::Remove, name);
}

}  // namespace kx
