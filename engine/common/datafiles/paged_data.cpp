#include "common/datafiles/paged_data.h"

#include <algorithm>
#include <limits>

namespace kx {

ErrorCode PagedData::Page(BrokerData data, u32 offset, u32 size, Heap heap,
                          const ModuleInfo& module) {
  *this = {};
  module_ = module;
  if (u64{offset} + size > std::numeric_limits<u32>::max()) return module.Error(Reason::kBadData);
  if (size > 0) {
    // The range's last byte, so that a damaged size cannot take room that the data do not fill.
    KX_TRY(data.WithRange(offset + size - 1, 1, [](ByteSpan) { return kOk; }));
  }
  Vector<u8> bytes(heap);
  Vector<bool> read(heap);
  KX_TRY(module.Relabel(bytes.Reserve(size)));
  KX_TRY(module.Relabel(read.Fill((size_t{size} + kPageSize - 1) / kPageSize, false)));
  data_ = std::move(data);
  file_offset_ = offset;
  size_ = size;
  bytes_ = std::move(bytes);
  read_ = std::move(read);
  return kOk;
}

ErrorCode PagedData::Fetch(size_t offset, size_t size, ByteSpan& bytes) {
  bytes = {};
  if (offset > size_ || size > size_ - offset) return module_.Error(Reason::kBadData);
  if (!data_.is_open()) {
    bytes = whole_.bytes().subspan(offset, size);
    return kOk;
  }
  const size_t end = size == 0 ? 0 : (offset + size + kPageSize - 1) / kPageSize;
  for (size_t page = offset / kPageSize; page < end;) {
    size_t run_end = page;
    while (run_end < end && !read_[run_end]) ++run_end;
    if (run_end > page) KX_TRY(ReadPages(page, run_end));
    page = run_end + 1;  // run_end has been read before, or is the end
  }
  bytes = {bytes_.data() + offset, size};
  return kOk;
}

// Pages [first, end), none of which has been read.
ErrorCode PagedData::ReadPages(size_t first, size_t end) {
  const size_t from = first * kPageSize;
  const size_t size = std::min(end * kPageSize, size_) - from;
  KX_TRY(data_.WithRange(u32(file_offset_ + from), u32(size), [&](ByteSpan read) {
    std::copy(read.begin(), read.end(), bytes_.data() + from);
    return kOk;
  }));
  std::fill(read_.begin() + first, read_.begin() + end, true);
  return kOk;
}

}  // namespace kx
