// A data file whose byte ranges can be mapped, one at a time: by the platform where it can map
// files, else by reading them into a buffer. The object owns the file and the mapped range, and can
// be moved without moving the bytes.
#pragma once

#include "common/base/vector.h"
#include "common/os/os_file.h"

namespace kx {

// The size that asks for everything from the offset to the end of the data.
inline constexpr u32 kToEnd = 0;

class OsData {
 public:
  OsData() = default;
  OsData(OsData&& other) { Swap(other); }
  OsData& operator=(OsData&& other) {
    OsData(std::move(other)).Swap(*this);
    return *this;
  }
  ~OsData() { DataClose().Ignore(); }

  ErrorCode DataOpen(const OsServices* os, Heap heap, const char* name);
  // Unmaps too.
  ErrorCode DataClose();

  // `bytes` is shorter than `size` when the data end earlier. A range that holds no byte gives
  // kBadData, a second range kWrongState.
  ErrorCode DataMap(u32 offset, u32 size, ByteSpan& bytes);
  ErrorCode DataUnmap();
  // Says that no other range will be mapped, which lets go of the file. The mapped range stays.
  ErrorCode DataFreeze();

  bool is_mapped() const { return mapped_.data() != nullptr; }
  // Whether ranges are mapped by the platform rather than read into a buffer.
  bool maps_in_place() const { return mapping_.is_open(); }
  ByteSpan mapped() const { return mapped_; }

 private:
  ErrorCode MapInPlatform(u32 offset, u32 size);
  ErrorCode ReadIntoBuffer(u32 offset, u32 size);
  ErrorCode CutToFile(u32 offset, u32& size) const;
  ErrorCode PastTheEnd(u32 offset, ErrorCode sought) const;
  void DropLargeBuffer();
  void Swap(OsData& other);

  OsHandle<&OsServiceTable::MapClose> mapping_;
  OsFile stream_;  // when the platform cannot map
  Vector<u8> buffer_{Heap()};
  ByteSpan mapped_;
};

}  // namespace kx
