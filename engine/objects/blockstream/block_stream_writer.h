// Writes a block stream, one section at a time: fetch a writer for it, fill it, return it. A stream
// that was never closed is recognisably invalid.
#pragma once

#include <string_view>

#include "objects/blockstream/data_section.h"

namespace kx::ooc {

enum class Checksums { kOff, kOn };

// What a stream was built with or against, as a text under a number.
struct Dependency {
  u32 key;
  std::string_view text;
};

class BinBlockStreamWriter : public Extends<BinBlockStreamWriter, RefCounted> {
 public:
  using Extends::Extends;
  // Without a header; WriteHeader must come next.
  Status Con(IStream& stream, Checksums checksums);
  // Writes the header too, unless `max_sections` is 0.
  Status Con(IStream& stream, Checksums checksums, u32 type, u32 version, u32 max_sections);
  ~BinBlockStreamWriter() override { Close().Ignore(); }

  Status WriteHeader(u32 type, u32 version, u32 max_sections);
  bool IsHeaderWritten() const { return written_ > 0; }

  Status FetchSectionDataStreamWriter(u32 id, u32 version, Ref<DataSectionWriter>& section);
  Status ReturnSectionDataStreamWriter(Ref<DataSectionWriter>& section);
  // Both steps, for a payload that is at hand.
  Status AddSection(u32 id, u32 version, ByteSpan payload);

  // The nested stream's type is its section's id, or `type`.
  Status FetchBinBlockStreamWriter(u32 id, u32 version, u32 max_sections,
                                   Ref<BinBlockStreamWriter>& nested) {
    return FetchBinBlockStreamWriter2(id, id, version, max_sections, nested);
  }
  Status FetchBinBlockStreamWriter2(u32 id, u32 type, u32 version, u32 max_sections,
                                    Ref<BinBlockStreamWriter>& nested);
  Status ReturnBinBlockStreamWriter(Ref<BinBlockStreamWriter>& nested);
  // Both steps around `fill(nested)`.
  template <class Fill>
  Status AddNestedStream(u32 id, u32 max_sections, Fill fill) {
    Ref<BinBlockStreamWriter> nested;
    KX_TRY(FetchBinBlockStreamWriter(id, kVersion1, max_sections, nested));
    KX_TRY(fill(*nested));
    return ReturnBinBlockStreamWriter(nested);
  }

  Status AddDependencies(std::span<const Dependency> dependencies);
  // Says that the stream's bytes may arrive piecemeal.
  Status AddInterruptible();

  Status Close();
  u64 nbrBytesWritten() const { return written_; }

  // The size of a stream that has room for just these payloads.
  static u64 CalculateExpectedBinBlockSize(std::span<const u32> payload_sizes, Checksums checksums);

 private:
  Status WriteHeaderAndToc(u32 count);
  Status BeginSection(u32 id, u32 value);
  Status EndSection(u64 size);

  IStream* stream_ = nullptr;
  Checksums checksums_ = Checksums::kOn;
  u64 base_ = 0;
  u64 written_ = 0;
  StreamHeader header_;
  Vector<TocEntry> toc_{allocator()};  // room for all sections, zero beyond the count
  u32 count_ = 0;
  std::optional<u32> open_section_value_;
  bool closed_ = false;
};

}  // namespace kx::ooc
