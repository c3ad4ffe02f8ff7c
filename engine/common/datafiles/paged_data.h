// A range of a data file that is searched a little at a time, such as a large sub-dictionary. Where
// the data would be read into the heap, the range is read a page at a time as it is first fetched,
// into room that is taken whole at the start but touched only as pages arrive: a look-up then costs
// the pages that it reads, not the whole range. Data that lie in place are mapped whole.
//
//   PagedData part;
//   KX_TRY(part.Page(std::move(data), offset, size, rsrc.heap, kModule));
//   ByteSpan header;
//   KX_TRY(part.Fetch(0, kHeaderSize, header));  // valid for as long as `part` holds the range
#pragma once

#include "common/datafiles/detached_data.h"

namespace kx {

class PagedData {
 public:
  static constexpr u32 kPageSize = 4096;

  PagedData() = default;
  explicit PagedData(DetachedData whole) : whole_(std::move(whole)), size_(whole_.size()) {}

  // Holds `data` open, and `size` bytes of room for the range from `offset`. kBadData when the data
  // end before the range does. Its own failures, here and in Fetch, carry the id of `module`.
  ErrorCode Page(BrokerData data, u32 offset, u32 size, Heap heap, const ModuleInfo& module);

  size_t size() const { return size_; }

  // The bytes [offset, offset + size) of the range, read now unless they were before. They do not
  // move. A range beyond the end gives kBadData; the broker's failures are passed on.
  ErrorCode Fetch(size_t offset, size_t size, ByteSpan& bytes);

 private:
  ErrorCode ReadPages(size_t first, size_t end);

  DetachedData whole_;
  ModuleInfo module_{};
  BrokerData data_;  // open while the range is read in pages
  u32 file_offset_ = 0;
  size_t size_ = 0;
  Vector<u8> bytes_{Heap()};   // room for the whole range, filled page by page
  Vector<bool> read_{Heap()};  // for each page
};

}  // namespace kx
