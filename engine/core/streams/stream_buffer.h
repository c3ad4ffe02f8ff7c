// The bytes of one stream: a window on all that was ever written, from which what every reader has
// passed is dropped. Positions count from the start of the stream.
#pragma once

#include <optional>

#include "interfaces/synth_stream.h"

namespace kx {

struct BufferThresholds {
  u32 min_alloc = 1024;  // no buffer is allocated smaller
  u32 min_move = 128;    // passed bytes that are worth moving away before the buffer grows
  u32 min_free = 4097;   // passed or unused bytes that are worth giving back to the heap
};

// The position of the reader that is furthest behind; none for a stream without readers.
using SlowestReader = std::optional<u64>;

class StreamBuffer {
 public:
  StreamBuffer(Heap heap, const BufferThresholds& thresholds, const IElem& element)
      : heap_(heap), thresholds_(thresholds), element_(element) {}
  StreamBuffer(const StreamBuffer&) = delete;
  StreamBuffer& operator=(const StreamBuffer&) = delete;
  ~StreamBuffer();

  u64 begin() const { return begin_; }
  u64 end() const { return end_; }
  u32 reserved() const { return reserved_; }
  // The records before this own nothing any more: no reader may start below it.
  u64 parts_freed() const { return parts_freed_; }
  // `position` lies between begin() and end().
  ByteSpan From(u64 position) const { return {At(position), size_t(end_ - position)}; }

  bool records_own_memory() const { return element_.FreeParts != nullptr; }
  bool IsWholeRecords(size_t size) const { return element_.size == 0 || size % element_.size == 0; }
  bool Holds(const u8* byte) const;

  void KeepAll() { keep_all_ = true; }

  // Without a reader, bytes for which there is no room are dropped, with all before them.
  ErrorCode Append(ByteSpan data, SlowestReader slowest);
  // The room does not move until Commit or Append.
  ErrorCode Reserve(u32 size, SlowestReader slowest, std::span<u8>& room);
  // `size` is at most reserved().
  ErrorCode Commit(u32 size);
  // Frees what all readers have passed, if that is worth it.
  void Compact(SlowestReader slowest);
  // Empties the stream and starts again at position 0.
  void Rewind();

 private:
  u8* At(u64 position) const { return data_ + (position - begin_); }
  size_t held() const { return end_ - begin_; }

  ErrorCode MakeRoom(size_t size, SlowestReader slowest);
  bool Reallocate(size_t capacity);
  ErrorCode Publish(const u8* source, size_t size);
  size_t RetirePassedRecords(SlowestReader slowest);
  void FreePartsUpTo(u64 position);
  void DropFront(size_t size);

  Heap heap_;
  BufferThresholds thresholds_;
  IElem element_;
  bool keep_all_ = false;
  u8* data_ = nullptr;
  size_t capacity_ = 0;
  u64 begin_ = 0;
  u64 end_ = 0;
  u64 parts_freed_ = 0;  // the records before this own nothing any more
  u32 reserved_ = 0;
};

}  // namespace kx
