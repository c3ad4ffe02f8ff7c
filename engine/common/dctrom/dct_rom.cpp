#include "common/dctrom/dct_rom.h"

#include <array>

#include "common/base/strings.h"
#include "interfaces/fe_dctlkp.h"

namespace kx {

DctRom::DctRom(const ResourceBundle& rsrc)
    : file_(rsrc, kDctLkpModule, PartFile::kSystemDictionary),
      parts_(rsrc.heap),
      value_(rsrc.heap),
      entries_(rsrc.heap) {}

ErrorCode DctRom::open_DctRom(std::string_view broker_string) {
  close_DctRom();
  return file_.Open(broker_string);
}

void DctRom::close_DctRom() {
  exit_DctRom();
  parts_.Clear();
  file_.Close().Ignore();
}

ErrorCode DctRom::Map(std::string_view name, Access access, size_t& index) {
  for (index = 0; index < parts_.size(); ++index) {
    if (EqualsNoCase(parts_[index].name, name)) return kOk;
  }
  if (!query_DctRom(name)) return kDctLkpModule.Error(Reason::kNotFound);
  Part part{mrblstring(parts_.heap()), {}, {}};
  KX_TRY(kDctLkpModule.Relabel(part.name.Assign(name)));
  if (access == Access::kPaged) {
    KX_TRY(file_.PagePart(name, part.data));
  } else {
    DetachedData whole;
    KX_TRY(file_.MapPart(name, whole));
    part.data = PagedData(std::move(whole));
  }
  return kDctLkpModule.Relabel(parts_.Add(std::move(part)));
}

ErrorCode DctRom::init_DctRom(std::string_view name) {
  selected_.reset();
  table_ = {};
  entries_.Clear();
  size_t index = 0;
  KX_TRY(Map(name, Access::kPaged, index));

  Part& part = parts_[index];
  if (!part.table) {
    DctTable table;
    bool valid = false;
    KX_TRY(kDctLkpModule.Relabel(table.Load(part.data, valid)));
    if (!valid) return kDctLkpModule.Error(Reason::kIncompatibleData);
    const size_t value_size = std::max<size_t>(value_.size(), table.max_value_length());
    KX_TRY(kDctLkpModule.Relabel(value_.Resize(value_size)));
    KX_TRY(kDctLkpModule.Relabel(entries_.Reserve(table.max_entry_count())));
    part.table = table;
  }
  selected_ = index;
  table_ = *part.table;
  return kOk;
}

void DctRom::exit_DctRom() {
  if (selected_) parts_.Remove(*selected_);
  selected_.reset();
  table_ = {};
  entries_.Clear();
}

DctRom::Outcome DctRom::DctLookup(std::string_view key, Case key_case) {
  entries_.Clear();
  unreadable_reason_ = kDctLkpModule.Error(Reason::kIncompatibleData);
  std::array<char, DctTable::kMaxKeyLength> folded;
  if (!selected_ || key.empty() || key.size() > folded.size()) return kNotFound;
  if (key_case == Case::kFolded) {
    MakeLower({folded.data(), key.copy(folded.data(), key.size())});
    key = {folded.data(), key.size()};
  }

  size_t length = 0;
  DctTable::Outcome outcome = DctTable::Outcome::kDamaged;
  const ErrorCode read =
      table_.Find(parts_[*selected_].data, key, value_.span().first(table_.max_value_length()),
                  length, outcome);
  if (read.failed()) {
    unreadable_reason_ = kDctLkpModule.Relabel(read);
    return kUnreadable;
  }
  if (outcome != DctTable::Outcome::kFound) {
    return outcome == DctTable::Outcome::kAbsent ? kNotFound : kUnreadable;
  }
  for (size_t at = 0; at < length; at += std::strlen(&value_[at]) + 1) {
    if (entries_.size() == table_.max_entry_count()) return kUnreadable;
    entries_.Add(&value_[at]).Ignore();  // there is room
  }
  return kFound;
}

ErrorCode DctRom::GetDataBlock(std::string_view name, ByteSpan& block) {
  block = {};
  size_t index = 0;
  KX_TRY(Map(name, Access::kWhole, index));
  PagedData& data = parts_[index].data;
  return kDctLkpModule.Relabel(data.Fetch(0, data.size(), block));
}

}  // namespace kx
