// Opens a block stream and hands out readers for its sections; dropping a reader returns it. A
// section is named by its id and its instance, the number of earlier sections with that id. A
// failed operation leaves the reader usable. Interruptible() of stream.h gives the other form of
// each.
#pragma once

#include "common/base/mrblstring.h"
#include "objects/blockstream/data_section.h"

namespace kx::ooc {

struct ReaderOptions {
  // What opening does about a header that is not in order.
  enum Strictness {
    kStrict,         // fails
    kInterruptible,  // only notes a bad checksum or missing bytes, for IsValidHeaderCRC
    kLenient,        // only notes whatever is wrong
  };

  Strictness strictness = kStrict;
  bool check_checksums = true;
};

class BinBlockStreamReader : public Extends<BinBlockStreamReader, RefCounted> {
 public:
  using Extends::Extends;
  Status Con(IStream& stream, ReaderOptions options = {});
  ~BinBlockStreamReader() override;

  // Opens strictly a stream that may not have arrived yet; `reader` is then empty and the flag set.
  static Status CreateForInterruptibleStream(OOCAllocator allocator, IStream& stream,
                                             bool check_checksums,
                                             Ref<BinBlockStreamReader>& reader,
                                             bool& not_enough_data);

  u32 GetType() const { return header_.type; }
  u32 GetVersion() const { return header_.version; }
  u32 GetSize() const { return header_.size; }
  u16 GetAlignment() const { return header_.alignment; }
  bool IsValidHeaderCRC() const { return header_valid_; }
  bool IsInterruptible() const { return interruptible_status_ == kStatusInterruptible; }
  IStream& BorrowIStream() const { return *stream_; }
  Status CheckVersion(u32 supported) const;

  size_t GetNrSections() const { return toc_.size(); }
  u32 GetNrSectionInstances(u32 id) const { return CountInstances(id, toc_.size()); }
  u32 GetSectionID(size_t index, u32& instance) const;
  Status IsDataSection(u32 id, u32 instance, bool& is_data) const;

  Status FetchSectionDataStreamReader(u32 id, u32 instance, Ref<DataSectionReader>& section,
                                      u32& version) const;
  // These two readers keep this one alive.
  Status GetSectionDataRandomReader(u32 id, u32 instance, Ref<DataSectionRandomReader>& section,
                                    u32& version);
  Status FetchBinBlockStreamReader(u32 id, u32 instance, Ref<BinBlockStreamReader>& nested);
  // A whole payload of an accepted version. A section that is absent gives no data.
  Status GetSectionDataIfAvailable(u32 id, u32 instance, u32 supported_version,
                                   Vector<u8>& data) const;

  Status FetchDependency(u32 key, std::optional<mrblstring>& text) const;
  Status FetchDependencyTypes(Vector<u32>& keys) const;
  Status CheckDependency(u32 key, std::string_view expected) const;

  // Reads and verifies the whole stream, nested streams included.
  Status CheckCRC(ChecksumResult& result) const;

 private:
  Status Open(IStream& stream, u64 base, bool check_checksums);
  Status ReadHeader();
  Status ReadToc();
  Status ReadParameters();
  bool HasChecksums() const;
  u32 CountInstances(u32 id, size_t before) const;
  Status SeekSection(const TocEntry& entry, SectionBody& body, u32& value) const;
  Status SeekSection(u32 id, u32 instance, bool want_data, SectionBody& body, u32& value) const;
  const TocEntry* FindEntry(u32 id, u32 instance) const;
  template <class Visit>
  Status ForEachDependency(Visit visit) const;
  Status VerifySections(int depth, u64& budget, ChecksumResult& result) const;
  Status VerifyPayload(const SectionBody& body, ChecksumResult& result) const;

  IStream* stream_ = nullptr;
  u64 base_ = 0;
  bool check_checksums_ = true;
  StreamHeader header_;
  Vector<TocEntry> toc_{allocator()};
  u32 interruptible_status_ = kStatusUnknown;
  bool header_valid_ = false;
  bool finish_on_destroy_ = false;
  Ref<RefCounted> parent_;
};

}  // namespace kx::ooc
