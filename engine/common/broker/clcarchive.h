// An archive container: many named data files in one section of a block stream.
//
//   "JVAR", u8 major, u8 minor, u8 revision, u32 member count, then for each member
//   u16 name length, name, u32 size, data, and records {u8, u32, u32} up to one of all zeros
#pragma once

#include "objects/blockstream/block_stream_reader.h"

namespace kx {

class clcarchive {
 public:
  static constexpr ModuleInfo kModule{"KCLCAPI", "5.0", 0xc1};
  static constexpr u32 kSection = 0x1fe6ad1f;
  static constexpr u32 kNewestVersion = 0xa0000;

  // The first member is always held in memory.
  enum class Load { kFirstMember, kAllMembers };

  // `count` items of `width` bytes from `start` in the member's data. Checked and kept, never used.
  struct Record {
    u8 width;
    u32 start;
    u32 count;
  };

  struct ClcArchiveEntry {
    mrblstring name;
    Vector<u8> data;  // as GetData gives them; empty unless held in memory
    Vector<Record> records;
    u32 size = 0;
    u32 offset = 0;
  };

  explicit clcarchive(Heap heap) : members_(heap) {}

  // Reads the directory. The stream must outlive the archive.
  ErrorCode Parse(std::string_view name, ooc::IStream& stream, Load load);

  // The first member of that name, in any case, or null.
  const ClcArchiveEntry* Find(std::string_view name) const;

  // A range inside the member, with three zero bytes behind it for those who read it as text.
  ErrorCode GetData(const ClcArchiveEntry& member, u32 offset, u32 size, Vector<u8>& buffer);

 private:
  ooc::Status ReadDirectory(std::string_view name, ooc::IStream& stream, Load load);
  ooc::Status ReadMember(bool hold_in_memory);
  ooc::Status ReadRecords(ClcArchiveEntry& member);
  ooc::Status ReadPadded(u32 size, Vector<u8>& buffer);

  ooc::Ref<ooc::DataSectionRandomReader> section_;
  Vector<ClcArchiveEntry> members_;
};

}  // namespace kx
