// A read-only table of texts in three chunks of a RIFF file: the header "STMC", the records sorted
// by key in "STMF", and optionally the records sorted by value in "STMR". Its characters are either
// bytes or, for the operations with a "W", 16-bit units.
#pragma once

#include "common/datafiles/riff_reader.h"

namespace kx {

class stringmap_reader {
 public:
  static constexpr ModuleInfo kModule{"STRINGMAPREADER", "5.0", mrblriff_reader::kModule.id};

  explicit stringmap_reader(const ResourceBundle& rsrc) : log_(rsrc, kModule), heap_(rsrc.heap) {}

  // Reads the next chunks of `riff`, which may be closed afterwards. The name is for messages.
  ErrorCode ObjOpen(std::string_view name, mrblriff_reader& riff);
  ErrorCode ObjClose();

  // A result lies in the map and has a NUL behind it. A miss gives kNotFound; an operation of the
  // other width, or one that needs a table which the map lacks, kNotSupported.

  ErrorCode Map(std::string_view key, std::string_view& value) const;
  ErrorCode ReverseMap(std::string_view value, std::string_view& key) const;
  ErrorCode WMap(std::u16string_view key, std::u16string_view& value) const;
  ErrorCode WReverseMap(std::u16string_view value, std::u16string_view& key) const;

  // These find the record whose text is the longest prefix of `input`, and give that text's length.
  ErrorCode MapToken(std::string_view input, size_t& length, std::string_view& value) const;
  ErrorCode ReverseMapToken(std::string_view input, size_t& length, std::string_view& key) const;
  ErrorCode WMapToken(std::u16string_view input, size_t& length, std::u16string_view& value) const;
  ErrorCode WReverseMapToken(std::u16string_view input, size_t& length,
                             std::u16string_view& key) const;

  // The forward records of a map of bytes: each a key field, then a value field.
  ErrorCode MapGetRawData(ByteSpan& records) const;
  size_t key_size() const { return forward_.search_size; }
  size_t value_size() const { return forward_.result_size; }

 private:
  // A record is the field that is searched, then the field that is the result.
  struct Table {
    size_t character_size = 0;  // 0: the map has no such table
    size_t search_size = 0;     // both in characters
    size_t result_size = 0;
    size_t count = 0;
    DetachedData chunk;
    Vector<char16_t> aligned_copy{Heap()};  // of 16-bit records that lie at an odd address
    ByteSpan records;
  };
  template <class Char>
  class Records;

  ErrorCode Load(std::string_view name, mrblriff_reader& riff);
  ErrorCode LoadTable(std::string_view name, mrblriff_reader& riff, u32 id, Table& table);
  ErrorCode OpenChunk(std::string_view name, mrblriff_reader& riff, u32 id, size_t min_size) const;

  Log log_;
  Heap heap_;
  Table forward_;
  Table reverse_;
};

}  // namespace kx
