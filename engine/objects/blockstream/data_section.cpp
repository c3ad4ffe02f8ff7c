#include "objects/blockstream/data_section.h"

#include "common/base/byte_reader.h"

namespace kx::ooc {
namespace {

// Reads one block, with its checksum, onto the end of `out`, which keeps only the payload.
Status AppendBlock(const SectionBody& body, u32 block_start, bool verify, Vector<u8>& out,
                   bool& intact) {
  const size_t size = std::min(body.framing.block_size, body.payload_size() - block_start);
  const size_t old_size = out.size();
  KX_TRY(out.Resize(old_size + size + kChecksumSize));
  const std::span<u8> stored = out.span().subspan(old_size);
  KX_TRY(body.stream->ReadAt(body.start + body.framing.StoredOffset(block_start), stored));
  intact = !verify || tts_kx_adler3200(kAdlerStart, stored.first(size)) ==
                          ByteReader(stored.subspan(size)).U32();
  out.Truncate(old_size + size);
  return kOk;
}

}  // namespace

Status DataSectionWriter::Con(IStream& stream, u64 start, Framing framing) {
  stream_ = &stream;
  start_ = start;
  framing_ = framing;
  return kOk;
}

Status DataSectionWriter::Put(ByteSpan bytes) {
  KX_TRY(stream_->WriteAt(start_ + written_, bytes));
  written_ += bytes.size();
  return kOk;
}

Status DataSectionWriter::EndBlock() {
  block_fill_ = 0;
  return Put(ToBytes(std::exchange(checksum_, kAdlerStart)));
}

Status DataSectionWriter::LendData(ByteSpan bytes) {
  if (!framing_.has_checksums()) return Put(bytes);
  while (!bytes.empty()) {
    const ByteSpan run =
        bytes.first(std::min<size_t>(bytes.size(), framing_.block_size - block_fill_));
    KX_TRY(Put(run));
    checksum_ = tts_kx_adler3200(checksum_, run);
    block_fill_ += u32(run.size());
    if (block_fill_ == framing_.block_size) KX_TRY(EndBlock());
    bytes = bytes.subspan(run.size());
  }
  return kOk;
}

Status DataSectionWriter::BorrowDataBlock(std::span<u8>& block) {
  KX_TRY(buffer_.Resize(kStandardBlockSize));
  block = buffer_;
  return kOk;
}

Status DataSectionWriter::CommitDataBlock(size_t size) {
  return size <= buffer_.size() ? LendData(buffer_.span().first(size)) : Code::kArgument;
}

Status DataSectionWriter::Close() { return block_fill_ > 0 ? EndBlock() : kOk; }

Status DataSectionReader::Con(const SectionBody& body, bool check_checksums) {
  body_ = body;
  check_checksums_ = check_checksums;
  return kOk;
}

// `count` is a whole number of blocks, or all that is left.
Status DataSectionReader::ReadRun(u32 count, Vector<u8>& out, ChecksumResult& checked) {
  const Framing framing = body_.framing;
  checked = framing.has_checksums() ? ChecksumResult::kVerified : ChecksumResult::kNoChecksums;
  out.Clear();
  if (count == 0) return kOk;
  KX_TRY(body_.stream->RequireSize(body_.start + framing.StoredSize(u64{position_} + count)));
  KX_TRY(out.Reserve(size_t{count} + kChecksumSize));
  if (!framing.has_checksums()) {
    KX_TRY(out.Resize(count));
    KX_TRY(body_.stream->ReadAt(body_.start + position_, out));
  }
  while (out.size() < count) {
    const size_t verified = out.size();
    bool intact = true;
    KX_TRY(AppendBlock(body_, position_ + u32(verified), check_checksums_, out, intact));
    if (intact) continue;
    checked = ChecksumResult::kMismatch;
    out.Truncate(verified);
    break;
  }
  position_ += u32(out.size());
  return kOk;
}

Status DataSectionReader::BorrowDataBlockWithCheck(ByteSpan& block, ChecksumResult& checked) {
  block = {};
  const u32 block_size = std::max<u32>(body_.framing.block_size, 1);
  const u32 whole_blocks = GetDataBlockSize() / block_size * block_size;
  KX_TRY(ReadRun(std::min(whole_blocks, GetDataSize() - position_), buffer_, checked));
  block = buffer_;
  return kOk;
}

Status DataSectionReader::BorrowDataBlock(ByteSpan& block) {
  ChecksumResult checked{};
  KX_TRY(BorrowDataBlockWithCheck(block, checked));
  return checked == ChecksumResult::kMismatch ? DataError("CRC check failure") : kOk;
}

Status DataSectionReader::FillData(Vector<u8>& out) {
  ChecksumResult checked{};
  KX_TRY(ReadRun(GetDataSize() - position_, out, checked));
  return checked == ChecksumResult::kMismatch ? DataError("CRC error") : kOk;
}

Status DataSectionRandomReader::Con(const SectionBody& body, RefCounted* parent) {
  body_ = body;
  parent_ = Ref(parent);
  return kOk;
}

Status DataSectionRandomReader::Seek(u64 offset) {
  if (offset > GetDataSize()) return DataError("seek offset out of range");
  position_ = u32(offset);
  return kOk;
}

Status DataSectionRandomReader::Read(std::span<u8> out) {
  if (out.size() > remaining()) return kNotEnoughData;
  size_t read = 0;
  KX_TRY(ReadPartial(out, read));
  return read == out.size() ? kOk : kNotEnoughData;
}

Status DataSectionRandomReader::ReadPartial(std::span<u8> out, size_t& read) {
  out = out.first(std::min<size_t>(out.size(), remaining()));
  for (read = 0; read < out.size();) {
    size_t run = 0;
    KX_TRY(ReadWithinBlock(out.subspan(read), run));
    if (run == 0) break;
    read += run;
    position_ += u32(run);
  }
  return kOk;
}

Status DataSectionRandomReader::ReadWithinBlock(std::span<u8> out, size_t& read) {
  const u32 block_size = body_.framing.block_size;
  const u32 offset = block_size != 0 ? position_ % block_size : 0;
  if (block_size != 0) out = out.first(std::min<size_t>(out.size(), block_size - offset));
  if (block_size == 0 || block_size > kLargestVerifiedBlock) {
    return body_.stream->ReadSomeAt(body_.start + body_.framing.StoredOffset(position_), out, read);
  }
  bool not_enough_data = false;
  KX_TRY(Interruptible(BufferBlock(position_ - offset), not_enough_data));
  read = not_enough_data ? 0 : out.size();
  if (read > 0) std::copy_n(block_.begin() + offset, read, out.begin());
  return kOk;
}

Status DataSectionRandomReader::BufferBlock(u32 block_start) {
  if (buffered_block_start_ == block_start) return kOk;
  buffered_block_start_.reset();
  block_.Clear();
  bool intact = true;
  KX_TRY(AppendBlock(body_, block_start, true, block_, intact));
  if (!intact) return DataError("CRC not valid");
  buffered_block_start_ = block_start;
  return kOk;
}

Status DataSectionRandomReader::Clone(u32 start, Ref<DataSectionRandomReader>& clone) const {
  if (start > GetDataSize()) return {Code::kArgument, "startOffset"};
  if (body_.framing.has_checksums()) return Code::kNotSupported;
  const SectionBody tail{body_.stream, body_.start + start, body_.stored_size - start};
  return PNEW(allocator(), clone, tail, parent_.get());
}

}  // namespace kx::ooc
