// The archives that are open. An archive opens with its first member, is shared by all its members
// across the instances of an engine class, and closes with the last one.
#pragma once

#include "common/base/mrblmap.h"
#include "common/broker/clcarchive.h"
#include "common/os/os_data.h"
#include "common/runtime/resource_bundle.h"

namespace kx {

struct BrokerAddOn;
class ArchiveMember;

class ArchiveCache {
 public:
  explicit ArchiveCache(const ResourceBundle& rsrc) : rsrc_(rsrc), open_(rsrc.heap) {}
  ErrorCode Open() { return lock_.ObjOpen(rsrc_.critsec); }
  // Once the last member has closed.
  ErrorCode Close() { return lock_.ObjClose(); }

  // An archive is known by its header. `open_file(OsData&)` is called unless it is open already.
  // A member that it lacks gives kModuleNotFound.
  template <class OpenFile>
  ErrorCode OpenMember(const BrokerAddOn* header, std::string_view archive_name,
                       std::string_view member_name, ArchiveMember& member, OpenFile open_file) {
    return lock_.Locked([&] {
      if (open_.Find(header) == nullptr) {
        OsData file;
        KX_TRY(open_file(file));
        KX_TRY(Add(header, archive_name, std::move(file)));
      }
      return Attach(header, member_name, member);
    });
  }

 private:
  friend ArchiveMember;

  // The archive's file as the stream that the block-stream reader asks for.
  class FileStream final : public ooc::IStream {
   public:
    explicit FileStream(OsData file) : file_(std::move(file)) {}
    size_t Read(std::span<u8> out) override;
    bool Seek(u64 offset) override;
    bool ran_out_of_memory() const { return last_result_.Is(Reason::kOutOfMemory); }

   private:
    OsData file_;
    u32 position_ = 0;
    ErrorCode last_result_;
  };

  struct OpenArchive {
    OpenArchive(OsData file, Heap heap) : stream(std::move(file)), directory(heap) {}
    // The stream can only report a short read; this tells a refused buffer from a cut file.
    ErrorCode Explain(ErrorCode code) const;

    FileStream stream;
    clcarchive directory;
    u32 members_open = 0;
  };

  ErrorCode Add(const BrokerAddOn* header, std::string_view name, OsData file);
  ErrorCode Attach(const BrokerAddOn* header, std::string_view member_name, ArchiveMember& member);
  void Detach(const BrokerAddOn* header);
  ErrorCode Read(const BrokerAddOn* header, const clcarchive::ClcArchiveEntry& entry, u32 offset,
                 u32 size, Vector<u8>& buffer);

  const ResourceBundle& rsrc_;
  CritSec lock_;  // also keeps the members of an archive from reading its file at the same time
  mrblmap<const BrokerAddOn*, Owned<OpenArchive>> open_;
};

// An open member, with the operations of OsData.
class ArchiveMember {
 public:
  ArchiveMember() = default;
  ArchiveMember(const ArchiveMember&) = delete;
  ArchiveMember& operator=(const ArchiveMember&) = delete;
  ~ArchiveMember() { DataClose(); }

  bool is_open() const { return cache_ != nullptr; }
  bool is_mapped() const { return mapped_.data() != nullptr; }
  ByteSpan mapped() const { return mapped_; }
  // Whether the member is held in memory, so that a range is mapped without being read.
  bool maps_in_place() const { return is_open() && !entry_->data.empty(); }

  ErrorCode DataMap(u32 offset, u32 size, ByteSpan& bytes);
  ErrorCode DataUnmap();
  void DataClose();
  void Swap(ArchiveMember& other);

 private:
  friend ArchiveCache;

  ArchiveCache* cache_ = nullptr;
  const BrokerAddOn* header_ = nullptr;
  const clcarchive::ClcArchiveEntry* entry_ = nullptr;
  Vector<u8> buffer_{Heap()};
  ByteSpan mapped_;
};

}  // namespace kx
