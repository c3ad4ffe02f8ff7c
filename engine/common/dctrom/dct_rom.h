// Reads a dictionary file: a part-directory file whose parts are sub-dictionaries and data blocks.
// A part is mapped when it is first asked for, and stays so; a large sub-dictionary that would be
// read into the heap is read in pages as look-ups reach them.
//
//   DctRom dictionary(rsrc);
//   KX_TRY(dictionary.open_DctRom("sysdct"));
//   KX_TRY(dictionary.init_DctRom("xtscfg"));
//   if (dictionary.DctLookup(key, DctRom::Case::kFolded) == DctRom::kFound)
//   Use(dictionary.entry());
#pragma once

#include "common/datafiles/part_file.h"
#include "common/dctrom/dct_table.h"

namespace kx {

class DctRom {
 public:
  enum Outcome : u32 { kFound = 0, kUnreadable = 10, kNotFound = 20 };
  enum class Case { kAsIs, kFolded };

  // The file is opened through the broker of `rsrc`, which must outlive this object.
  explicit DctRom(const ResourceBundle& rsrc);

  // A wrong header gives kIncompatibleData; the broker's failures are passed on, without an event.
  ErrorCode open_DctRom(std::string_view broker_string);
  void close_DctRom();
  bool is_open() const { return file_.is_open(); }
  // Whether opening failed because there is no such file.
  bool is_absent() const { return file_.is_absent(); }

  // Names are compared without regard to case.
  bool query_DctRom(std::string_view name) const { return is_open() && file_.HasPart(name); }
  // Selects the sub-dictionary to search: kNotFound without it, kIncompatibleData for a bad one.
  ErrorCode init_DctRom(std::string_view name);
  // Unmaps the selected one.
  void exit_DctRom();

  // Of the selected sub-dictionary. No entry is longer than GetMaxOutLen().
  u16 GetMaxOutLen() const { return u16(std::max<int>(table_.max_value_length() - 1, 0)); }
  char GetFieldSeparator() const { return table_.separator(); }

  // kFolded looks for the key in ASCII lower case. The key must not lie in an earlier result.
  Outcome DctLookup(std::string_view key, Case key_case = Case::kAsIs);
  // Why the last look-up was kUnreadable: kIncompatibleData for damaged data, else the failure to
  // read them.
  ErrorCode unreadable_reason() const { return unreadable_reason_; }
  // What that found: NUL-terminated copies, and the first of them.
  std::span<char* const> entries() const { return entries_.span(); }
  std::string_view entry() const { return entries_.empty() ? "" : entries_.front(); }

  // Any part as it is stored; kNotFound without it.
  ErrorCode GetDataBlock(std::string_view name, ByteSpan& block);

 private:
  struct Part {
    mrblstring name;
    PagedData data;
    std::optional<DctTable> table;  // once it has been used as a sub-dictionary
  };

  // A sub-dictionary is searched a page at a time; a data block is used whole, so it is read at
  // once, without keeping its file open.
  enum class Access { kPaged, kWhole };

  // A part that is held already is used as it is held.
  ErrorCode Map(std::string_view name, Access access, size_t& index);

  PartFile file_;
  Vector<Part> parts_;
  std::optional<size_t> selected_;
  DctTable table_;
  Vector<char> value_;
  Vector<char*> entries_;
  ErrorCode unreadable_reason_;
};

}  // namespace kx
