// Reads the flat data files that begin with a directory of named parts: system dictionaries and
// rule grammars.
//
//   PartFile file(rsrc(), kModule, PartFile::kGrammar);
//   KX_TRY(file.Open(broker_string));
//   KX_TRY(file.MapPart("fe_depes", grammar_));  // a DetachedData; it outlives `file`
//
// The header is a u32 0xFEFF, "MARBELON", an 8-byte type tag and the u32 offset of the directory's
// end. A directory entry is a NUL-terminated name padded to a multiple of 4, the part's u32 offset,
// and in a grammar its u32 size. A dictionary's part begins with its size, that word included.
#pragma once

#include <optional>

#include "common/base/mrblstring.h"
#include "common/datafiles/paged_data.h"
#include "common/runtime/resource_bundle.h"

namespace kx {

class PartFile {
 public:
  struct Kind {
    std::string_view type_tag;
    u32 header_size;
    u32 header_alignment;  // in memory
    bool size_in_directory;
    Reason missing_part;
  };
  static constexpr Kind kSystemDictionary{"SYS_DCT", 40, 1, false, Reason::kNotFound};
  static constexpr Kind kGrammar{"depes", 72, 4, true, Reason::kBadData};

  // The reader's own failures carry the id of `module`; the broker's are passed on.
  PartFile(const ResourceBundle& rsrc, const ModuleInfo& module, const Kind& kind)
      : rsrc_(&rsrc), module_(module), kind_(kind), name_(rsrc.heap) {}

  // Reads the directory. A wrong header gives kIncompatibleData, a part that lies beyond the end
  // of the file kBadData. A file that cannot be opened raises no event; is_absent() then tells it
  // from a damaged one.
  ErrorCode Open(std::string_view broker_string);
  ErrorCode Close();
  bool is_open() const { return is_open_; }
  bool is_absent() const { return is_absent_; }

  // Names are compared without regard to case.
  bool HasPart(std::string_view name) const { return Find(name).has_value(); }
  // A dictionary's part comes without its size word. Any number of parts can be held at once.
  ErrorCode MapPart(std::string_view name, DetachedData& part) const;
  // The same for a part that is searched a little at a time: one that would be read into the heap,
  // and is larger than kMinPagedSize, is read in pages as they are fetched.
  ErrorCode PagePart(std::string_view name, PagedData& part) const;

  static constexpr u32 kMinPagedSize = 64 * 1024;

 private:
  struct Entry {
    u32 offset;
    u32 size;
  };

  ErrorCode OpenPart(std::string_view name, BrokerData& data, Entry& entry) const;
  ErrorCode OpenData(BrokerData& data) const;
  ErrorCode CheckHeader(ByteSpan header, u32& directory_size) const;
  ErrorCode CheckParts() const;
  ErrorCode ReadSizeWord(BrokerData& data, Entry& entry) const;
  std::optional<Entry> Find(std::string_view name) const;

  const ResourceBundle* rsrc_;
  ModuleInfo module_;
  Kind kind_;
  mrblstring name_;
  DetachedData directory_;
  bool is_open_ = false;
  bool is_absent_ = false;
};

}  // namespace kx
