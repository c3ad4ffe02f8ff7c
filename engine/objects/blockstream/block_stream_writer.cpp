#include "objects/blockstream/block_stream_writer.h"

#include "objects/model/param_db.h"

namespace kx::ooc {
namespace {

constexpr Framing FramingOf(Checksums checksums) {
  return {checksums == Checksums::kOn ? kStandardBlockSize : 0};
}

}  // namespace

Status BinBlockStreamWriter::Con(IStream& stream, Checksums checksums) {
  stream_ = &stream;
  checksums_ = checksums;
  return kOk;
}

Status BinBlockStreamWriter::Con(IStream& stream, Checksums checksums, u32 type, u32 version,
                                 u32 max_sections) {
  KX_TRY(Con(stream, checksums));
  return max_sections > 0 ? WriteHeader(type, version, max_sections) : kOk;
}

Status BinBlockStreamWriter::WriteHeader(u32 type, u32 version, u32 max_sections) {
  if (IsHeaderWritten()) return Code::kInternal;
  if (max_sections > kMaxSections) return Code::kLimit;
  KX_TRY(toc_.Resize(max_sections));
  const Framing framing = FramingOf(checksums_);
  const u16 toc_size = u16(framing.StoredSize(TocPayloadSize(max_sections)));
  header_ = {.type = type,
             .version = version,
             .block_size_field = u16(framing.block_size),
             .toc_size = toc_size,
             .wide_toc_size = toc_size};
  KX_TRY(WriteHeaderAndToc(kUnclosedCount));
  written_ = sizeof(StreamHeader) + toc_size;
  return kOk;
}

Status BinBlockStreamWriter::WriteHeaderAndToc(u32 count) {
  header_.size = u32(written_);
  header_.sum = header_.ComputeSum();
  KX_TRY(stream_->WriteAt(base_, ToBytes(header_)));

  DataSectionWriter toc(allocator());
  KX_TRY(toc.Con(*stream_, base_ + sizeof(StreamHeader), FramingOf(checksums_)));
  KX_TRY(toc.LendData(ToBytes(count)));
  for (const TocEntry& entry : toc_) KX_TRY(toc.LendData(ToBytes(entry)));
  return toc.Close();
}

Status BinBlockStreamWriter::BeginSection(u32 id, u32 value) {
  if (!IsHeaderWritten() || closed_ || open_section_value_) return Code::kState;
  if (count_ == toc_.size()) return DataError("too many sections");
  KX_TRY(stream_->WriteAt(base_ + written_, ToBytes(SectionHeader{id, 0, value})));
  toc_[count_++] = {id, 0, u32(written_)};
  written_ += sizeof(SectionHeader);
  open_section_value_ = value;
  return kOk;
}

Status BinBlockStreamWriter::EndSection(u64 size) {
  if (!open_section_value_) return Code::kState;
  if (written_ + size > std::numeric_limits<u32>::max()) return Code::kLimit;
  TocEntry& entry = toc_[count_ - 1];
  entry.size = u32(size);
  KX_TRY(stream_->WriteAt(base_ + entry.offset,
                          ToBytes(SectionHeader{entry.id, entry.size, *open_section_value_})));
  written_ += size;
  open_section_value_.reset();
  return kOk;
}

Status BinBlockStreamWriter::FetchSectionDataStreamWriter(u32 id, u32 version,
                                                          Ref<DataSectionWriter>& section) {
  KX_TRY(BeginSection(id, version));
  return PNEW(allocator(), section, *stream_, base_ + written_, FramingOf(checksums_));
}

Status BinBlockStreamWriter::ReturnSectionDataStreamWriter(Ref<DataSectionWriter>& section) {
  KX_TRY(section->Close());
  KX_TRY(EndSection(section->GetNbrBytesWritten()));
  section.Reset();
  return kOk;
}

Status BinBlockStreamWriter::AddSection(u32 id, u32 version, ByteSpan payload) {
  Ref<DataSectionWriter> section;
  KX_TRY(FetchSectionDataStreamWriter(id, version, section));
  KX_TRY(section->LendData(payload));
  return ReturnSectionDataStreamWriter(section);
}

Status BinBlockStreamWriter::FetchBinBlockStreamWriter2(u32 id, u32 type, u32 version,
                                                        u32 max_sections,
                                                        Ref<BinBlockStreamWriter>& nested) {
  KX_TRY(BeginSection(id, SectionHeader::kNestedStream));
  KX_TRY(PNEW(allocator(), nested, *stream_, checksums_));
  nested->base_ = base_ + written_;
  return max_sections > 0 ? nested->WriteHeader(type, version, max_sections) : kOk;
}

Status BinBlockStreamWriter::ReturnBinBlockStreamWriter(Ref<BinBlockStreamWriter>& nested) {
  KX_TRY(nested->Close());
  KX_TRY(EndSection(nested->nbrBytesWritten()));
  nested.Reset();
  return kOk;
}

Status BinBlockStreamWriter::AddDependencies(std::span<const Dependency> dependencies) {
  constexpr std::array<u8, 4> kZeros{};
  Ref<DataSectionWriter> section;
  KX_TRY(FetchSectionDataStreamWriter(kDependencySection, kVersion1, section));
  for (const auto& [key, text] : dependencies) {
    KX_TRY(section->LendData(ToBytes(key)));
    KX_TRY(section->LendData(AsBytes(text)));
    KX_TRY(section->LendData(ByteSpan(kZeros).subspan(text.size() % kZeros.size())));
  }
  return ReturnSectionDataStreamWriter(section);
}

Status BinBlockStreamWriter::AddInterruptible() {
  ParamDB params(allocator());
  Vector<u8> buffer(allocator());
  KX_TRY(params.AddPublicParam(kInterruptibleParam, kStatusInterruptible, {IsInterruptibleStatus}));
  KX_TRY(params.FetchBinaryBuffer(buffer));
  return AddSection(kParameterSection, kVersion1, buffer);
}

Status BinBlockStreamWriter::Close() {
  if (closed_) return kOk;
  // After a section that failed half-way the stream stays unclosed, which marks it as invalid.
  if (!IsHeaderWritten() || open_section_value_) return Code::kState;
  KX_TRY(WriteHeaderAndToc(count_));
  KX_TRY(stream_->WriteAt(base_ + written_, {}));  // leaves the stream behind its last byte
  closed_ = true;
  return base_ != 0 || stream_->Finish() ? kOk : Status(Code::kCallback, "pffinished");
}

u64 BinBlockStreamWriter::CalculateExpectedBinBlockSize(std::span<const u32> payload_sizes,
                                                        Checksums checksums) {
  const Framing framing = FramingOf(checksums);
  u64 size = sizeof(StreamHeader) + framing.StoredSize(TocPayloadSize(u32(payload_sizes.size())));
  for (u32 payload : payload_sizes) size += sizeof(SectionHeader) + framing.StoredSize(payload);
  return size;
}

}  // namespace kx::ooc
