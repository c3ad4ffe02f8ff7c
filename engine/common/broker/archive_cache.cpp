#include "common/broker/archive_cache.h"

#include "common/broker/broker_codes.h"

namespace kx {

size_t ArchiveCache::FileStream::Read(std::span<u8> out) {
  ByteSpan bytes;
  last_result_ = file_.DataMap(position_, u32(out.size()), bytes);
  if (last_result_.failed()) return 0;
  const size_t count = std::min(bytes.size(), out.size());
  std::copy_n(bytes.begin(), count, out.begin());
  position_ += u32(count);
  file_.DataUnmap().Ignore();
  return count;
}

bool ArchiveCache::FileStream::Seek(u64 offset) {
  position_ = u32(offset);
  return position_ == offset;
}

ErrorCode ArchiveCache::OpenArchive::Explain(ErrorCode code) const {
  return code.failed() && stream.ran_out_of_memory()
             ? clcarchive::kModule.Error(Reason::kOutOfMemory)
             : code;
}

ErrorCode ArchiveCache::Add(const BrokerAddOn* header, std::string_view name, OsData file) {
  Owned<OpenArchive> archive;
  KX_TRY(clcarchive::kModule.Relabel(archive.Create(rsrc_.heap, std::move(file), rsrc_.heap)));
  KX_TRY(archive->Explain(
      archive->directory.Parse(name, archive->stream, clcarchive::Load::kFirstMember)));
  return kBrokerModule.Relabel(open_.Insert(header, std::move(archive)));
}

ErrorCode ArchiveCache::Attach(const BrokerAddOn* header, std::string_view member_name,
                               ArchiveMember& member) {
  OpenArchive& archive = **open_.Find(header);
  ++archive.members_open;
  member.cache_ = this;
  member.header_ = header;
  member.entry_ = archive.directory.Find(member_name);
  member.buffer_ = Vector<u8>(rsrc_.heap);
  if (member.entry_ != nullptr) return kOk;
  member.DataClose();
  return kUnknownBrokerString;
}

void ArchiveCache::Detach(const BrokerAddOn* header) {
  lock_
      .Locked(
          [&] { return --(*open_.Find(header))->members_open == 0 ? open_.Remove(header) : kOk; })
      .Ignore();
}

ErrorCode ArchiveCache::Read(const BrokerAddOn* header, const clcarchive::ClcArchiveEntry& entry,
                             u32 offset, u32 size, Vector<u8>& buffer) {
  return lock_.Locked([&] {
    OpenArchive& archive = **open_.Find(header);
    return archive.Explain(archive.directory.GetData(entry, offset, size, buffer));
  });
}

ErrorCode ArchiveMember::DataMap(u32 offset, u32 size, ByteSpan& bytes) {
  bytes = {};
  if (is_mapped()) return kBrokerModule.Error(Reason::kWrongState);
  if (offset > entry_->size) return kBrokerModule.Error(Reason::kBadData);
  const u32 rest = entry_->size - offset;
  size = size == kToEnd ? rest : std::min(size, rest);
  if (entry_->data.empty()) {
    KX_TRY(cache_->Read(header_, *entry_, offset, size, buffer_));
    bytes = mapped_ = buffer_.span().first(size);
  } else {
    bytes = mapped_ = entry_->data.span().subspan(offset, size);
  }
  return kOk;
}

ErrorCode ArchiveMember::DataUnmap() {
  if (!is_mapped()) return kBrokerModule.Error(Reason::kWrongState);
  mapped_ = {};
  buffer_.Reset();
  return kOk;
}

void ArchiveMember::DataClose() {
  DataUnmap().Ignore();
  if (is_open()) std::exchange(cache_, nullptr)->Detach(header_);
}

void ArchiveMember::Swap(ArchiveMember& other) {
  std::swap(cache_, other.cache_);
  std::swap(header_, other.header_);
  std::swap(entry_, other.entry_);
  buffer_.Swap(other.buffer_);
  std::swap(mapped_, other.mapped_);
}

}  // namespace kx
