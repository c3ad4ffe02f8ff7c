/*
 * Turns a stream's own Seek, Read and Write into positioned transfers that answer with a Status,
 * and reads borrowed memory as a stream.
 */
#include "objects/blockstream/stream.h"

#include <algorithm>

namespace kx::ooc {
namespace {

constexpr Status kSeekFailed{Code::kCallback, "pfseek"};

}  // namespace

Status IStream::ReadSomeAt(u64 offset, std::span<u8> out, size_t& read) {
  read = 0;
  if (out.empty()) return kOk;
  if (!Seek(offset)) return kSeekFailed;
  read = Read(out);
  // A short count without a failure is the stream's end and stays kOk; ReadAt turns it into
  // kNotEnoughData.
  return read < out.size() && HasFailed() ? Status(Code::kCallback, "pfread") : kOk;
}

Status IStream::ReadAt(u64 offset, std::span<u8> out) {
  size_t read = 0;
  KX_TRY(ReadSomeAt(offset, out, read));
  return read == out.size() ? kOk : kNotEnoughData;
}

Status IStream::WriteAt(u64 offset, ByteSpan bytes) {
  if (!Seek(offset)) return kSeekFailed;
  return bytes.empty() || Write(bytes) == bytes.size() ? kOk : Status(Code::kCallback, "pfwrite");
}

Status IStream::RequireSize(u64 size) {
  u8 last[1];
  // Size 10 tries only offset 9. Size 0 must not reach the subtraction, which would wrap.
  return size > 0 ? ReadAt(size - 1, last) : kOk;
}

size_t MemoryStream::Read(std::span<u8> out) {
  const size_t count = std::min(out.size(), bytes_.size() - position_);
  std::copy_n(bytes_.begin() + position_, count, out.begin());
  position_ += count;
  return count;
}

bool MemoryStream::Seek(u64 offset) {
  // The clamp keeps the subtraction in Read from wrapping; after a seek past the end, Read gives 0
  // bytes.
  position_ = std::min<u64>(offset, bytes_.size());
  return true;
}

}  // namespace kx::ooc
