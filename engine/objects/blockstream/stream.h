// Where a block stream lives: a file, memory, or a buffer that is still growing. It must outlive
// its readers and writers. Offsets are absolute, and the outermost block stream starts at 0.
#pragma once

#include "objects/model/status.h"

namespace kx::ooc {

inline constexpr Status kNotEnoughData = DataError("Not enough data in stream");

// The interruptible form of any reading operation, for a stream whose bytes arrive piecemeal:
// missing bytes are no failure but set the flag, and the caller tries again later.
constexpr Status Interruptible(Status status, bool& not_enough_data) {
  not_enough_data = status == kNotEnoughData;
  return not_enough_data ? Status() : status;
}

class IStream {
 public:
  // Both return the number of bytes moved. A stream offers one of them or both.
  virtual size_t Read(std::span<u8>) { return 0; }
  virtual size_t Write(ByteSpan) { return 0; }
  [[nodiscard]] virtual bool Seek(u64 offset) = 0;
  // Asked after a short read: did the stream fail, or just end?
  virtual bool HasFailed() { return false; }
  // Called once, when the outermost writer is closed or the outermost reader destroyed.
  virtual bool Finish() { return true; }

  // `read` is less than was asked for only at the stream's end.
  Status ReadSomeAt(u64 offset, std::span<u8> out, size_t& read);
  Status ReadAt(u64 offset, std::span<u8> out);
  Status WriteAt(u64 offset, ByteSpan bytes);
  // Ask this before allocating memory for a size that the data announce.
  Status RequireSize(u64 size);

 protected:
  ~IStream() = default;
};

// Reads bytes that stay the caller's.
class MemoryStream : public IStream {
 public:
  explicit MemoryStream(ByteSpan bytes) : bytes_(bytes) {}

  size_t Read(std::span<u8> out) override;
  bool Seek(u64 offset) override;

 private:
  ByteSpan bytes_;
  size_t position_ = 0;
};

}  // namespace kx::ooc
