/*
 * Stores a stream in one heap block whose first byte is at position begin_ and whose used part
 * stops at end_. Append and the pair Reserve and Commit both call MakeRoom, which drops what the
 * slowest reader has passed before it grows the block, and then Publish, which duplicates the
 * memory that records own and moves end_. A passed record loses its parts first, while its bytes
 * may stay until a later move, so parts_freed_ can run ahead of begin_.
 */
#include "core/streams/stream_buffer.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

namespace kx {
namespace {

constexpr size_t kMaxCapacity = std::numeric_limits<u32>::max();

}  // namespace

StreamBuffer::~StreamBuffer() {
  FreePartsUpTo(end_);
  heap_.Free(data_);
}

bool StreamBuffer::Holds(const u8* byte) const {
  return !std::less<>()(byte, data_) && std::less<>()(byte, data_ + capacity_);
}

ErrorCode StreamBuffer::Append(ByteSpan data, SlowestReader slowest) {
  reserved_ = 0;
  // Positions advance although nothing is stored: with begin_ 0, capacity 1024 and 1000 bytes
  // held, appending 100 leaves begin_ and end_ both at 1100.
  if (held() + data.size() > capacity_ && !keep_all_ && !slowest) {
    FreePartsUpTo(end_);
    parts_freed_ = begin_ = end_ += data.size();
    return kOk;
  }
  KX_TRY(MakeRoom(data.size(), slowest));
  std::memcpy(At(end_), data.data(), data.size());
  return Publish(data.data(), data.size());
}

ErrorCode StreamBuffer::Reserve(u32 size, SlowestReader slowest, std::span<u8>& room) {
  reserved_ = 0;
  KX_TRY(MakeRoom(size, slowest));
  room = {At(end_), size};
  std::memset(room.data(), 0, size);
  reserved_ = size;
  return kOk;
}

ErrorCode StreamBuffer::Commit(u32 size) {
  reserved_ = 0;
  KX_TRY(Publish(At(end_), size));
  // The tail that growing by half leaves is kept: the next writes will use it.
  if (capacity_ - held() >= std::max<size_t>(thresholds_.min_free, held())) Reallocate(held());
  return kOk;
}

void StreamBuffer::Compact(SlowestReader slowest) {
  const size_t passed = RetirePassedRecords(slowest);
  // Moving a long backlog for every few bytes read would take quadratic time.
  if (passed < thresholds_.min_free || passed < held() / 4 || reserved_ != 0) return;
  // The move comes before the shrink, which would otherwise cut off unread bytes: with capacity
  // 12000, 8000 held and 5000 passed, 3000 remain in a block of 7000.
  DropFront(passed);
  Reallocate(held() == 0 ? 0 : capacity_ - passed);
}

void StreamBuffer::Rewind() {
  FreePartsUpTo(end_);
  begin_ = end_ = parts_freed_ = reserved_ = 0;
}

ErrorCode StreamBuffer::MakeRoom(size_t size, SlowestReader slowest) {
  if (held() + size <= capacity_) return kOk;
  const size_t shortfall = held() + size - capacity_;
  const size_t passed = RetirePassedRecords(slowest);
  // With capacity 1024, 1000 held and 200 wanted, the shortfall is 176: 300 passed bytes are moved
  // away and nothing grows, while 50 stay and the block grows to 1500.
  if (passed >= shortfall || passed >= thresholds_.min_move) DropFront(passed);

  const size_t needed = held() + size;
  if (needed <= capacity_) return kOk;
  if (needed > kMaxCapacity) return kOutOfMemory;
  const size_t roomy = std::min(held() + held() / 2, kMaxCapacity);
  return Reallocate(std::max({needed, roomy, size_t{thresholds_.min_alloc}})) ? kOk : kOutOfMemory;
}

bool StreamBuffer::Reallocate(size_t capacity) {
  if (capacity == 0) {
    heap_.Free(std::exchange(data_, nullptr));
  } else if (void* moved = heap_.Realloc(data_, capacity)) {
    data_ = static_cast<u8*>(moved);
  } else {
    return false;
  }
  capacity_ = capacity;
  return true;
}

// Makes the `size` bytes behind the end, which are a copy of `source`, part of the stream.
ErrorCode StreamBuffer::Publish(const u8* source, size_t size) {
  // Where CopyParts is set the record size must be above zero, or this loop would not advance. On
  // failure end_ has not moved yet, so freeing the copies made so far leaves the stream as it was.
  for (size_t done = 0; element_.CopyParts != nullptr && done < size; done += element_.size) {
    if (element_.CopyParts(source + done, heap_, At(end_ + done))) continue;
    for (size_t undone = 0; records_own_memory() && undone < done; undone += element_.size) {
      element_.FreeParts(At(end_ + undone), heap_);
    }
    return kOutOfMemory;
  }
  end_ += size;
  return kOk;
}

// Frees the parts of the records that every reader has passed, and returns their size.
size_t StreamBuffer::RetirePassedRecords(SlowestReader slowest) {
  if (keep_all_) return 0;
  size_t passed = slowest.value_or(end_) - begin_;
  // A record that was read in part is kept: 50 bytes passed in records of 24 count as 48.
  if (element_.size != 0) passed -= passed % element_.size;
  FreePartsUpTo(begin_ + passed);
  return passed;
}

void StreamBuffer::FreePartsUpTo(u64 position) {
  for (; records_own_memory() && parts_freed_ < position; parts_freed_ += element_.size) {
    element_.FreeParts(At(parts_freed_), heap_);
  }
}

void StreamBuffer::DropFront(size_t size) {
  if (size == 0) return;
  std::memmove(data_, data_ + size, held() - size);
  begin_ += size;
}

}  // namespace kx
