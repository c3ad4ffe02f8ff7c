/*
 * Opens a little-endian container held in a stream: a fixed header, a table of contents, and
 * sections that hold either framed data or a whole nested stream. Open reads these in that order
 * and stores them in header_ and toc_, on which the lookups then rest. A lookup goes from id and
 * instance to a table entry, then to the section's own header, and ends in a SectionBody from
 * which a data reader or a nested reader is built. Nested readers share the one stream and differ
 * in base_, to which their offsets are relative. CheckCRC walks the same structure recursively
 * with a reader of its own.
 */
#include "objects/blockstream/block_stream_reader.h"

#include "common/base/byte_reader.h"
#include "objects/model/param_db.h"

namespace kx::ooc {
namespace {

constexpr Status kBadHeaderChecksum = DataError("Checksum error in data header");
constexpr Status kNotConsistent = DataError("Stream data not consistent");
constexpr Status kNoDependencySection = DataError("Buffer not compatible (no dependency section)");
constexpr std::string_view kFormatNotSupported = "Stream format not supported";

// Streams nest three deep in the library's own formats.
constexpr int kMaxNesting = 64;

// Reads as many bytes as the record has in memory and reinterprets them, so a Record must be
// trivially copyable and laid out as in the stream. `record` is unchanged after a failure.
template <class Record>
Status ReadRecord(IStream& stream, u64 offset, Record& record) {
  std::array<u8, sizeof(Record)> bytes;
  KX_TRY(stream.ReadAt(offset, bytes));
  record = std::bit_cast<Record>(bytes);
  return kOk;
}

// Strict readers tolerate nothing, lenient ones all but a resource failure. Interruptible ones
// accept just the two failures that a partly written stream can show, and recognise them by
// comparison with the constants.
bool IsTolerated(Status failure, ReaderOptions::Strictness strictness) {
  if (strictness == ReaderOptions::kLenient) return failure.code() != Code::kResource;
  return strictness == ReaderOptions::kInterruptible &&
         (failure == kBadHeaderChecksum || failure == kNotEnoughData);
}

}  // namespace

// After a tolerated failure the result is kOk although Open stopped early: header_valid_ has not
// been set by it, and the table may be unread. The status is assigned before Open because Open
// consults it to decide whether to read the parameter section.
Status BinBlockStreamReader::Con(IStream& stream, ReaderOptions options) {
  if (options.strictness != ReaderOptions::kStrict) interruptible_status_ = kStatusInterruptible;
  const Status opened = Open(stream, 0, options.check_checksums);
  if (opened.failed() && !IsTolerated(opened, options.strictness)) return opened;
  finish_on_destroy_ = true;
  return kOk;
}

// Only Con and CreateForInterruptibleStream set the flag. Readers that are merely opened, such as
// nested ones and those of CheckCRC, share the stream with another reader and must not finish it.
BinBlockStreamReader::~BinBlockStreamReader() {
  if (finish_on_destroy_) stream_->Finish();
}

// When too little has arrived, the result is kOk with `not_enough_data` set and `reader` null, so
// callers must test the flag before they use the reader.
Status BinBlockStreamReader::CreateForInterruptibleStream(OOCAllocator allocator, IStream& stream,
                                                          bool check_checksums,
                                                          Ref<BinBlockStreamReader>& reader,
                                                          bool& not_enough_data) {
  reader.Reset();
  Ref<BinBlockStreamReader> fresh;
  KX_TRY(fresh.Allocate(allocator));
  fresh->interruptible_status_ = kStatusInterruptible;
  KX_TRY(Interruptible(fresh->Open(stream, 0, check_checksums), not_enough_data));
  // An attempt that came too early must leave the stream unfinished, since its destructor runs on
  // return and the caller may try again on the same stream.
  fresh->finish_on_destroy_ = !not_enough_data;
  if (!not_enough_data) reader = fresh;
  return kOk;
}

// The order matters: the header gives the size and framing of the table, and the table is needed
// to find the parameter section. header_valid_ comes last, so it is set only when all of them were
// read.
Status BinBlockStreamReader::Open(IStream& stream, u64 base, bool check_checksums) {
  stream_ = &stream;
  base_ = base;
  check_checksums_ = check_checksums;
  KX_TRY(ReadHeader());
  KX_TRY(ReadToc());
  if (!IsInterruptible()) KX_TRY(ReadParameters());
  header_valid_ = true;
  return kOk;
}

Status BinBlockStreamReader::ReadHeader() {
  KX_TRY(ReadRecord(*stream_, base_, header_));
  // A stored sum of 0 means that the header carries none. The sum is tested before the other
  // fields, so damage to a summed header is reported as a checksum error, which interruptible
  // readers tolerate.
  if (check_checksums_ && header_.sum != 0 && header_.sum != header_.ComputeSum())
    return kBadHeaderChecksum;
  if (header_.byte_order != StreamHeader::kLittleEndian)
    return DataError("data has wrong byte ordering");
  // The table's size is stored twice, and the two copies must agree.
  const bool known = header_.magic == StreamHeader::kMagic &&
                     header_.wide_toc_size == header_.toc_size &&
                     header_.format_version == StreamHeader::kFormatVersion;
  return known ? kOk : DataError("Wrong stream format");
}

Status BinBlockStreamReader::ReadToc() {
  DataSectionReader toc(allocator());
  KX_TRY(toc.Con({stream_, base_ + sizeof(StreamHeader), header_.toc_size,
                  Framing::FromHeaderField(header_.block_size_field)},
                 check_checksums_));
  ByteSpan bytes;
  ChecksumResult checked{};
  KX_TRY(toc.BorrowDataBlockWithCheck(bytes, checked));
  if (checked == ChecksumResult::kMismatch) return kBadHeaderChecksum;
  // The table has to fit into a single block with room to spare: one that fills the block is
  // refused like one too short for its count.
  if (bytes.size() < sizeof(u32) || bytes.size() >= toc.GetDataBlockSize())
    return {Code::kLimit, kFormatNotSupported};

  ByteReader in(bytes);
  const u32 count = in.U32();
  // The count comes from the stream, so it is held against the bytes present before it sizes an
  // allocation. Three entries, for example, take 36 bytes behind the count.
  if (!in.RequireRoom(count, sizeof(TocEntry))) return kNotConsistent;
  KX_TRY(toc_.Resize(count));
  // Braces evaluate their elements from left to right, which keeps the three reads in stored
  // order.
  for (TocEntry& entry : toc_) entry = {in.U32(), in.U32(), in.U32()};
  return kOk;
}

Status BinBlockStreamReader::ReadParameters() {
  const u32 sections = GetNrSectionInstances(kParameterSection);
  if (sections > 1) return DataError("Buffer corrupted (more than one parameter section)");
  // A stream without a parameter section counts as not interruptible.
  if (sections == 0) {
    interruptible_status_ = kStatusNotInterruptible;
    return kOk;
  }
  Ref<DataSectionReader> section;
  u32 version = 0;
  ByteSpan buffer;
  ParamDB params(allocator());
  KX_TRY(FetchSectionDataStreamReader(kParameterSection, 0, section, version));
  KX_TRY(section->BorrowDataBlock(buffer));
  // Binds the parameter to the member, so that loading the buffer writes the status there. It must
  // be registered before the load.
  KX_TRY(params.AddPublicParam(kInterruptibleParam, kStatusUnknown,
                               {IsInterruptibleStatus, &interruptible_status_}));
  KX_TRY(params.LoadBinaryBuffer(buffer));
  return interruptible_status_ != kStatusUnknown
             ? kOk
             : DataError("Stream interruptible status can not be UNKNOWN");
}

Status BinBlockStreamReader::CheckVersion(u32 supported) const {
  return tts_kx_BinBlockStreamReader_IsVersionAccepted(GetVersion(), supported) ? Code::kOk
                                                                                : Code::kVersion;
}

u32 BinBlockStreamReader::CountInstances(u32 id, size_t before) const {
  return u32(std::count_if(toc_.begin(), toc_.begin() + before,
                           [&](const TocEntry& entry) { return entry.id == id; }));
}

// The instance is the entry's rank among those with the same id. With the ids 7, 9, 7, index 2
// gives id 7 and instance 1, which FindEntry leads back to the same entry. `index` must be below
// the size of the table.
u32 BinBlockStreamReader::GetSectionID(size_t index, u32& instance) const {
  instance = CountInstances(toc_[index].id, index);
  return toc_[index].id;
}

const TocEntry* BinBlockStreamReader::FindEntry(u32 id, u32 instance) const {
  for (const TocEntry& entry : toc_) {
    // The count goes down only on a matching id, because && skips the second test otherwise.
    if (entry.id == id && instance-- == 0) return &entry;
  }
  return nullptr;
}

Status BinBlockStreamReader::SeekSection(const TocEntry& entry, SectionBody& body,
                                         u32& value) const {
  SectionHeader header{};
  KX_TRY(ReadRecord(*stream_, base_ + entry.offset, header));
  // The section repeats its id and size in front of its data, and a difference from the table
  // fails before `body` or `value` is filled in.
  if (header.id != entry.id || header.size != entry.size) return DataError("CRC checking failed");
  body = {stream_, base_ + entry.offset + sizeof(SectionHeader), entry.size,
          Framing::FromHeaderField(header_.block_size_field)};
  value = header.value;
  return kOk;
}

Status BinBlockStreamReader::SeekSection(u32 id, u32 instance, bool want_data, SectionBody& body,
                                         u32& value) const {
  const TocEntry* entry = FindEntry(id, instance);
  if (entry == nullptr) return DataError("Data not found in the stream");
  KX_TRY(SeekSection(*entry, body, value));
  // `value` is the version of a data section, or the mark of a nested stream. It stays filled in
  // when the kind is the wrong one, which IsDataSection relies on.
  const bool is_data = value != SectionHeader::kNestedStream;
  return is_data == want_data ? kOk : DataError(kFormatNotSupported);
}

Status BinBlockStreamReader::IsDataSection(u32 id, u32 instance, bool& is_data) const {
  SectionBody body;
  u32 value = 0;
  const Status found = SeekSection(id, instance, true, body, value);
  is_data = found.ok();
  // A nested stream makes the search fail too, but that is an answer and not an error; the value
  // tells the two apart.
  return value == SectionHeader::kNestedStream ? kOk : found;
}

Status BinBlockStreamReader::FetchSectionDataStreamReader(u32 id, u32 instance,
                                                          Ref<DataSectionReader>& section,
                                                          u32& version) const {
  SectionBody body;
  KX_TRY(SeekSection(id, instance, true, body, version));
  return PNEW(allocator(), section, body, check_checksums_);
}

Status BinBlockStreamReader::GetSectionDataRandomReader(u32 id, u32 instance,
                                                        Ref<DataSectionRandomReader>& section,
                                                        u32& version) {
  SectionBody body;
  KX_TRY(SeekSection(id, instance, true, body, version));
  return PNEW(allocator(), section, body, this);
}

Status BinBlockStreamReader::FetchBinBlockStreamReader(u32 id, u32 instance,
                                                       Ref<BinBlockStreamReader>& nested) {
  SectionBody body;
  u32 value = 0;
  Ref<BinBlockStreamReader> fresh;
  KX_TRY(SeekSection(id, instance, false, body, value));
  KX_TRY(fresh.Allocate(allocator()));
  KX_TRY(fresh->Open(*stream_, body.start, check_checksums_));
  // Keeps the outer reader alive as long as the nested one, since the outer reader's destructor
  // may finish the stream they share.
  fresh->parent_ = Ref<RefCounted>(this);
  nested = fresh;
  return kOk;
}

Status BinBlockStreamReader::GetSectionDataIfAvailable(u32 id, u32 instance, u32 supported_version,
                                                       Vector<u8>& data) const {
  data.Clear();
  // A missing section is no failure: it yields kOk and empty data.
  if (FindEntry(id, instance) == nullptr) return kOk;
  Ref<DataSectionReader> section;
  u32 version = 0;
  KX_TRY(FetchSectionDataStreamReader(id, instance, section, version));
  if (!tts_kx_BinBlockStreamReader_IsVersionAccepted(version, supported_version))
    return Code::kVersion;
  const Status filled = section->FillData(data);
  if (filled.failed()) data.Reset();
  return filled;
}

// Each record is a u32 key, a NUL-terminated text and padding to a multiple of four: "en" takes 4
// + 3 + 1 = 8 bytes. The texts point into a local buffer, so `visit` must copy what it keeps. Its
// first failure ends the walk.
template <class Visit>
Status BinBlockStreamReader::ForEachDependency(Visit visit) const {
  if (GetNrSectionInstances(kDependencySection) > 1) return kNoDependencySection;
  Vector<u8> entries(allocator());
  KX_TRY(GetSectionDataIfAvailable(kDependencySection, 0, kVersion1, entries));
  for (ByteReader in(entries); !in.at_end();) {
    const u32 key = in.U32();
    const std::string_view text = in.CString();
    in.Align(sizeof(u32));
    if (!in.ok()) return kNotConsistent;
    KX_TRY(visit(key, text));
  }
  return kOk;
}

Status BinBlockStreamReader::FetchDependency(u32 key, std::optional<mrblstring>& text) const {
  text.reset();
  return ForEachDependency([&](u32 stored_key, std::string_view stored) {
    // The first of several records with the same key wins. Without a match the result is kOk and
    // `text` stays empty.
    return stored_key == key && !text ? text.emplace(allocator()).Assign(stored) : kOk;
  });
}

Status BinBlockStreamReader::FetchDependencyTypes(Vector<u32>& keys) const {
  keys.Clear();
  return ForEachDependency([&](u32 key, std::string_view) { return keys.Add(key); });
}

Status BinBlockStreamReader::CheckDependency(u32 key, std::string_view expected) const {
  // Stricter than FetchDependency, which takes a missing section for an empty one.
  if (GetNrSectionInstances(kDependencySection) != 1) return kNoDependencySection;
  std::optional<mrblstring> text;
  KX_TRY(FetchDependency(key, text));
  if (!text) return DataError("Buffer not compatible (dependency not found)");
  return *text == expected ? kOk : DataError("Buffer not compatible (dependency do not match)");
}

bool BinBlockStreamReader::HasChecksums() const {
  return !check_checksums_ || (header_.sum != 0 && header_.block_size_field != 0);
}

Status BinBlockStreamReader::CheckCRC(ChecksumResult& result) const {
  result = ChecksumResult::kVerified;
  // More bytes may have arrived since this reader was opened.
  BinBlockStreamReader fresh(allocator());
  // Marks the reader as interruptible so that Open leaves out the parameter section.
  fresh.interruptible_status_ = kStatusInterruptible;
  Status walked = fresh.Open(*stream_, base_, check_checksums_);
  u64 budget = fresh.GetSize();
  if (walked.ok()) walked = fresh.VerifySections(0, budget, result);
  // Success leaves here as well, with the result that VerifySections has set. Only data and limit
  // failures are turned into a result.
  if (walked.code() != Code::kData && walked.code() != Code::kLimit) return walked;
  result = walked == kNotEnoughData ? ChecksumResult::kNotEnoughData : ChecksumResult::kMismatch;
  return kOk;
}

// `budget` is what is left of the stream's size: sections that overlap must not multiply the work.
Status BinBlockStreamReader::VerifySections(int depth, u64& budget, ChecksumResult& result) const {
  // `result` must be kVerified on entry. Anything else ends the walk at every level, so one nested
  // stream without checksums decides the result for the whole.
  if (!HasChecksums()) result = ChecksumResult::kNoChecksums;
  for (size_t i = 0; i < toc_.size() && result == ChecksumResult::kVerified; ++i) {
    SectionBody body;
    u32 value = 0;
    KX_TRY(SeekSection(toc_[i], body, value));
    const bool is_nested = value == SectionHeader::kNestedStream;
    // A nested stream is charged for its headers alone, because its sections are charged when they
    // are walked in turn. A data section with 1000 stored bytes costs its header plus 1000.
    const u64 cost = sizeof(SectionHeader) + (is_nested ? sizeof(StreamHeader) : body.stored_size);
    // Comparing before the subtraction keeps the unsigned budget from wrapping round.
    if (cost > budget || depth == kMaxNesting) return kNotConsistent;
    budget -= cost;
    if (!is_nested) {
      KX_TRY(VerifyPayload(body, result));
      continue;
    }
    BinBlockStreamReader nested(allocator());
    KX_TRY(nested.Open(*stream_, body.start, check_checksums_));
    KX_TRY(nested.VerifySections(depth + 1, budget, result));
  }
  return kOk;
}

Status BinBlockStreamReader::VerifyPayload(const SectionBody& body, ChecksumResult& result) const {
  DataSectionReader section(allocator());
  KX_TRY(section.Con(body, check_checksums_));
  ByteSpan block;
  // An empty block marks the end of the payload. A mismatch is passed on through `result` with
  // kOk, whereas missing bytes come back as a failure that CheckCRC translates.
  do {
    ChecksumResult checked{};
    KX_TRY(section.BorrowDataBlockWithCheck(block, checked));
    if (checked == ChecksumResult::kMismatch) result = checked;
  } while (!block.empty() && result == ChecksumResult::kVerified);
  return kOk;
}

}  // namespace kx::ooc
