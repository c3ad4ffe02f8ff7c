#include "common/datafiles/part_file.h"

#include "common/base/strings.h"
#include "common/broker/broker.h"

namespace kx {
namespace {

constexpr u32 kByteOrderMark = 0xFEFF;
constexpr std::string_view kSignature = "MARBELON";
constexpr size_t kTypeTagSize = 8;
constexpr u32 kWordSize = sizeof(u32);

// Maps the last range that `data` will be asked for, and hands both over.
ErrorCode Detach(BrokerData data, u32 offset, u32 size, DetachedData& detached) {
  ByteSpan bytes;
  if (size > 0) KX_TRY(data.DataMap(offset, size, bytes));
  const ErrorCode frozen = data.DataFreeze();
  if (!frozen.Is(Reason::kNotSupported)) KX_TRY(frozen);
  detached = DetachedData(bytes, std::move(data));
  return kOk;
}

}  // namespace

ErrorCode PartFile::Open(std::string_view broker_string) {
  KX_TRY(Close());
  KX_TRY(module_.Relabel(name_.Assign(broker_string)));
  BrokerData data;
  const ErrorCode opened = OpenData(data);
  is_absent_ = opened.failed() && !opened.Is(Reason::kOutOfMemory);
  KX_TRY(opened);

  u32 directory_size = 0;
  KX_TRY(data.WithRange(0, kind_.header_size,
                        [&](ByteSpan header) { return CheckHeader(header, directory_size); }));
  KX_TRY(Detach(std::move(data), kind_.header_size, directory_size, directory_));
  if (const ErrorCode checked = CheckParts(); checked.failed()) {
    directory_.Release().Ignore();
    return checked;
  }
  is_open_ = true;
  return kOk;
}

// Parts are mapped when they are first asked for, so a file cut short would otherwise open and
// then lack them.
ErrorCode PartFile::CheckParts() const {
  BrokerData data;
  KX_TRY(OpenData(data));
  for (ByteReader in = directory_.reader(); !in.at_end();) {
    in.CString();
    in.Align(kWordSize);
    Entry entry{in.U32(), kind_.size_in_directory ? in.U32() : 0};
    if (!in.ok()) return module_.Error(Reason::kBadData);
    if (!kind_.size_in_directory) KX_TRY(ReadSizeWord(data, entry));
    if (entry.size == 0) continue;
    if (!std::in_range<u32>(u64{entry.offset} + entry.size)) return module_.Error(Reason::kBadData);
    KX_TRY(data.WithRange(entry.offset + entry.size - 1, 1, [](ByteSpan) { return kOk; }));
  }
  return kOk;
}

ErrorCode PartFile::Close() {
  is_open_ = is_absent_ = false;
  return directory_.Release();
}

ErrorCode PartFile::MapPart(std::string_view name, DetachedData& part) const {
  BrokerData data;
  Entry entry{};
  KX_TRY(OpenPart(name, data, entry));
  return Detach(std::move(data), entry.offset, entry.size, part);
}

ErrorCode PartFile::PagePart(std::string_view name, PagedData& part) const {
  BrokerData data;
  Entry entry{};
  KX_TRY(OpenPart(name, data, entry));
  if (entry.size > kMinPagedSize && !data.maps_in_place()) {
    return part.Page(std::move(data), entry.offset, entry.size, rsrc_->heap, module_);
  }
  DetachedData whole;
  KX_TRY(Detach(std::move(data), entry.offset, entry.size, whole));
  part = PagedData(std::move(whole));
  return kOk;
}

ErrorCode PartFile::OpenPart(std::string_view name, BrokerData& data, Entry& entry) const {
  const std::optional<Entry> found = Find(name);
  if (!found) return module_.Error(kind_.missing_part);
  entry = *found;
  KX_TRY(OpenData(data));
  return kind_.size_in_directory ? kOk : ReadSizeWord(data, entry);
}

ErrorCode PartFile::OpenData(BrokerData& data) const {
  if (rsrc_->broker == nullptr) return module_.Error(Reason::kBadArgument);
  return rsrc_->broker->DataOpen(name_, data, Report::kQuietly);
}

ErrorCode PartFile::CheckHeader(ByteSpan header, u32& directory_size) const {
  ByteReader in(header);
  in.Require(reinterpret_cast<uintptr_t>(header.data()) % kind_.header_alignment == 0);
  in.Require(in.U32() == kByteOrderMark);
  in.Require(EqualsNoCase(in.Text(kSignature.size()), kSignature));
  in.Require(StartsWithNoCase(in.Text(kTypeTagSize), kind_.type_tag));
  const u32 directory_end = in.U32();
  if (!in.Require(directory_end >= kind_.header_size)) {
    return module_.Error(Reason::kIncompatibleData);
  }
  directory_size = directory_end - kind_.header_size;
  return kOk;
}

// Turns the entry of a dictionary's part into that of the content behind its size word.
ErrorCode PartFile::ReadSizeWord(BrokerData& data, Entry& entry) const {
  return data.WithRange(entry.offset, kWordSize, [&](ByteSpan word) {
    const u32 size = ByteReader(word).U32();
    if (size < kWordSize || !std::in_range<u32>(u64{entry.offset} + size)) {
      return module_.Error(Reason::kBadData);
    }
    entry = {entry.offset + kWordSize, size - kWordSize};
    return kOk;
  });
}

std::optional<PartFile::Entry> PartFile::Find(std::string_view name) const {
  for (ByteReader in = directory_.reader(); !in.at_end();) {
    const std::string_view entry_name = in.CString();
    in.Align(kWordSize);
    const Entry entry{in.U32(), kind_.size_in_directory ? in.U32() : 0};
    if (in.ok() && EqualsNoCase(entry_name, name)) return entry;
  }
  return std::nullopt;
}

}  // namespace kx
