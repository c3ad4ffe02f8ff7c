// The writer and the two readers of one payload. They add, verify or skip the checksums; their
// users see only payload bytes. Each keeps its own place, so several can share a stream.
#pragma once

#include <optional>

#include "common/base/vector.h"
#include "objects/blockstream/format.h"
#include "objects/blockstream/stream.h"
#include "objects/model/object.h"

namespace kx::ooc {

class DataSectionWriter : public Extends<DataSectionWriter, RefCounted> {
 public:
  using Extends::Extends;
  Status Con(IStream& stream, u64 start, Framing framing);
  ~DataSectionWriter() override { Close().Ignore(); }

  Status LendData(ByteSpan bytes);
  // The writer's own buffer, for the caller to fill and then commit the first `size` bytes of.
  Status BorrowDataBlock(std::span<u8>& block);
  Status CommitDataBlock(size_t size);
  // Writes the checksum of a last, partial block.
  Status Close();

  // Checksums included.
  u64 GetNbrBytesWritten() const { return written_; }

 private:
  Status Put(ByteSpan bytes);
  Status EndBlock();

  IStream* stream_ = nullptr;
  u64 start_ = 0;
  Framing framing_;
  u64 written_ = 0;
  u32 block_fill_ = 0;
  u32 checksum_ = kAdlerStart;
  Vector<u8> buffer_{allocator()};
};

// Where a payload is stored, and how.
struct SectionBody {
  IStream* stream = nullptr;
  u64 start = 0;
  u32 stored_size = 0;
  Framing framing;

  u32 payload_size() const { return framing.PayloadSize(stored_size); }
};

enum class ChecksumResult { kVerified = 0, kMismatch = 1, kNoChecksums = 2, kNotEnoughData = 3 };

// Reads a payload from front to back.
class DataSectionReader : public Extends<DataSectionReader, RefCounted> {
 public:
  using Extends::Extends;
  Status Con(const SectionBody& body, bool check_checksums);

  u32 GetDataSize() const { return body_.payload_size(); }
  u32 GetDataBlockSize() const { return std::max(body_.framing.block_size, kStandardBlockSize); }

  // The next run of the payload, in the reader's own buffer; empty at the end.
  Status BorrowDataBlock(ByteSpan& block);
  Status BorrowDataBlockWithCheck(ByteSpan& block, ChecksumResult& checked);
  // Reads all that is left of the payload.
  Status FillData(Vector<u8>& out);

 private:
  Status ReadRun(u32 count, Vector<u8>& out, ChecksumResult& checked);

  SectionBody body_;
  bool check_checksums_ = true;
  u32 position_ = 0;  // always the start of a block
  Vector<u8> buffer_{allocator()};
};

// Reads a payload anywhere. It verifies small blocks, and trades that for direct reads of large
// ones.
class DataSectionRandomReader : public Extends<DataSectionRandomReader, RefCounted> {
 public:
  using Extends::Extends;
  // `parent`, unless null, is kept alive for as long as this reader.
  Status Con(const SectionBody& body, RefCounted* parent);

  u32 GetDataSize() const { return body_.payload_size(); }
  u32 position() const { return position_; }
  u32 remaining() const { return GetDataSize() - position_; }

  Status Seek(u64 offset);
  // Reads nothing when the payload has fewer bytes left.
  Status Read(std::span<u8> out);
  Status ReadPartial(std::span<u8> out, size_t& read);
  // Whether the stream holds the whole section.
  Status RequireComplete() const {
    return body_.stream->RequireSize(body_.start + body_.stored_size);
  }

  // A reader of the payload from `start` on. A section with checksums cannot be cloned.
  Status Clone(u32 start, Ref<DataSectionRandomReader>& clone) const;

 private:
  static constexpr u32 kLargestVerifiedBlock = 4096;

  Status ReadWithinBlock(std::span<u8> out, size_t& read);
  Status BufferBlock(u32 block_start);

  SectionBody body_;
  Ref<RefCounted> parent_;
  u32 position_ = 0;
  Vector<u8> block_{allocator()};
  std::optional<u32> buffered_block_start_;
};

}  // namespace kx::ooc
