#include "common/broker/clcarchive.h"

#include "common/base/byte_reader.h"
#include "common/base/strings.h"

namespace kx {
namespace {

using ooc::Status;

constexpr Status kDamaged = ooc::Code::kData;
constexpr std::array<u8, 3> kNewestFormat = {5, 2, 4};
constexpr size_t kZerosBehindData = 3;

bool IsAcceptedVersion(u32 version, std::string_view archive_name) {
  constexpr u32 kOldestVersion = 0x60000;
  const auto accepts = [&](u32 supported) {
    return ooc::tts_kx_BinBlockStreamReader_IsVersionAccepted(version, supported);
  };
  if (accepts(kOldestVersion)) return !Contains(archive_name, "/cfg4");
  return accepts(clcarchive::kNewestVersion) || accepts(0x90000) || accepts(0x80000) ||
         accepts(0x70100);
}

ErrorCode ToErrorCode(Status status) {
  if (status.ok()) return kOk;
  return clcarchive::kModule.Error(status.code() == ooc::Code::kResource ? Reason::kOutOfMemory
                                                                         : Reason::kBadData);
}

template <class T>
Status ReadValue(ooc::DataSectionRandomReader& section, T& value) {
  std::array<u8, sizeof(T)> bytes;
  KX_TRY(section.Read(bytes));
  value = std::bit_cast<T>(bytes);
  return kOk;
}

}  // namespace

ErrorCode clcarchive::Parse(std::string_view name, ooc::IStream& stream, Load load) {
  members_.Clear();
  return ToErrorCode(ReadDirectory(name, stream, load));
}

Status clcarchive::ReadDirectory(std::string_view name, ooc::IStream& stream, Load load) {
  ooc::Ref<ooc::BinBlockStreamReader> reader;
  u32 version = 0;
  KX_TRY(ooc::PNEW(members_.heap(), reader, stream));
  KX_TRY(reader->GetSectionDataRandomReader(kSection, 0, section_, version));
  KX_TRY(section_->RequireComplete());

  u32 marker = 0;
  std::array<u8, 3> format{};
  u32 count = 0;
  KX_TRY(ReadValue(*section_, marker));
  KX_TRY(ReadValue(*section_, format));
  KX_TRY(ReadValue(*section_, count));
  if (!IsAcceptedVersion(version, name) || marker != FourCC("JVAR") || format > kNewestFormat)
    return kDamaged;

  for (u32 i = 0; i < count; ++i) KX_TRY(ReadMember(i == 0 || load == Load::kAllMembers));
  return kOk;
}

Status clcarchive::ReadMember(bool hold_in_memory) {
  const Heap heap = members_.heap();
  ClcArchiveEntry member{mrblstring(heap), Vector<u8>(heap), Vector<Record>(heap)};
  u16 name_length = 0;
  KX_TRY(ReadValue(*section_, name_length));
  KX_TRY(member.name.Resize(name_length));
  KX_TRY(section_->Read({reinterpret_cast<u8*>(member.name.begin()), name_length}));

  KX_TRY(ReadValue(*section_, member.size));
  member.offset = section_->position();
  KX_TRY(hold_in_memory ? ReadPadded(member.size, member.data)
                        : section_->Seek(u64{member.offset} + member.size));
  KX_TRY(ReadRecords(member));
  return members_.Add(std::move(member));
}

Status clcarchive::ReadRecords(ClcArchiveEntry& member) {
  for (;;) {
    std::array<u8, 9> bytes;
    KX_TRY(section_->Read(bytes));
    ByteReader in(bytes);
    const Record record{in.U8(), in.U32(), in.U32()};
    if (record.width == 0 && record.start == 0 && record.count == 0) return kOk;
    if (record.start > member.size || record.width * record.count + record.start > member.size)
      return kDamaged;
    KX_TRY(member.records.Add(record));
  }
}

Status clcarchive::ReadPadded(u32 size, Vector<u8>& buffer) {
  if (size > section_->remaining()) return kDamaged;
  KX_TRY(buffer.Fill(size + kZerosBehindData, 0));
  return section_->Read(buffer.span().first(size));
}

const clcarchive::ClcArchiveEntry* clcarchive::Find(std::string_view name) const {
  for (const ClcArchiveEntry& member : members_) {
    if (EqualsNoCase(member.name, name)) return &member;
  }
  return nullptr;
}

ErrorCode clcarchive::GetData(const ClcArchiveEntry& member, u32 offset, u32 size,
                              Vector<u8>& buffer) {
  KX_TRY(ToErrorCode(section_->Seek(u64{member.offset} + offset)));
  const Status read = ReadPadded(size, buffer);
  if (read.failed()) buffer.Reset();
  return ToErrorCode(read);
}

}  // namespace kx
