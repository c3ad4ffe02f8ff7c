// The data-mapping table, over POSIX file mapping. A file is mapped whole when it is opened.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <new>
#include <utility>

#include "vdata.h"
#include "vplatform.h"

namespace kx::platform {
namespace {

// The initial values mark what has not been acquired yet, so that a mapping can be closed after a
// failure at any step.
struct Mapping {
  int descriptor = -1;
  void* base = MAP_FAILED;
  uint32_t size = 0;
  bool handed_out = false;
};

// Leaves cleaning up to the caller. A null path means that the index has no such broker id.
KX_ERROR MapWholeFile(const char* path, Mapping& mapping) {
  if (path == nullptr) return kNotFound;
  mapping.descriptor = open(path, O_RDONLY | O_CLOEXEC);
  if (mapping.descriptor < 0) return kOpenFailed;
  const off_t size = lseek(mapping.descriptor, 0, SEEK_END);
  // Refuses both the -1 of a failed seek and a size beyond 32 bits. An empty file passes, but mmap
  // rejects a length of 0, so it ends in kReadFailed.
  if (!std::in_range<uint32_t>(size)) return kReadFailed;
  mapping.size = static_cast<uint32_t>(size);
  mapping.base = mmap(nullptr, mapping.size, PROT_READ, MAP_SHARED, mapping.descriptor, 0);
  return mapping.base != MAP_FAILED ? kSuccess : kReadFailed;
}

KX_ERROR vplatform_datamapping_Close(void* handle) {
  const auto* mapping = static_cast<Mapping*>(handle);
  if (mapping == nullptr) return kBadArgument;
  // Both releases are tried before either result is looked at, so a failed unmap does not leave
  // the descriptor open. The handle is gone even when kReleaseFailed comes back.
  const bool unmapped = mapping->base == MAP_FAILED || munmap(mapping->base, mapping->size) == 0;
  const bool closed = mapping->descriptor < 0 || close(mapping->descriptor) == 0;
  delete mapping;
  return unmapped && closed ? kSuccess : kReleaseFailed;
}

KX_ERROR vplatform_datamapping_Open(void* context, void*, const char* broker_id, void** handle) {
  if (context == nullptr || broker_id == nullptr || handle == nullptr) return kBadArgument;
  *handle = nullptr;
  auto* mapping = new (std::nothrow) Mapping;
  if (mapping == nullptr) return kNoMemory;
  const char* path = PlatformDataRecord::Of(context).GetFullPathName(broker_id);
  const KX_ERROR result = MapWholeFile(path, *mapping);
  if (result == kSuccess) {
    *handle = mapping;
  } else {
    // Also frees the Mapping; its result is dropped in favour of the error that stopped the
    // opening.
    vplatform_datamapping_Close(mapping);
  }
  return result;
}

KX_ERROR vplatform_datamapping_Map(void* handle, uint32_t offset, uint32_t* size,
                                   const void** data) {
  auto* mapping = static_cast<Mapping*>(handle);
  if (mapping == nullptr || size == nullptr || data == nullptr) return kBadArgument;
  // One handle lends out one range at a time; the next needs an Unmap first.
  if (mapping->handed_out) return kWrongState;
  if (offset >= mapping->size) return kReadFailed;
  const uint32_t rest = mapping->size - offset;
  // A size of 0 asks for all that is left. In a file of 100 bytes at offset 90, both 0 and 50
  // become 10, while 4 stays 4.
  if (*size == 0 || *size > rest) *size = rest;
  *data = static_cast<const char*>(mapping->base) + offset;
  mapping->handed_out = true;
  return kSuccess;
}

KX_ERROR vplatform_datamapping_Unmap(void* handle, const void* data) {
  auto* mapping = static_cast<Mapping*>(handle);
  if (mapping == nullptr || data == nullptr) return kBadArgument;
  // Only ends the loan: the pages stay mapped until Close. A second call in a row gives
  // kWrongState.
  return std::exchange(mapping->handed_out, false) ? kSuccess : kWrongState;
}

KX_ERROR vplatform_datamapping_Freeze(void* handle) {
  return handle != nullptr ? kSuccess : kBadArgument;
}

}  // namespace

extern "C" const IDataMapping vplatform_IDataMapping{
    vplatform_datamapping_Open,  vplatform_datamapping_Close,  vplatform_datamapping_Map,
    vplatform_datamapping_Unmap, vplatform_datamapping_Freeze,
};

}  // namespace kx::platform
