#include "common/datafiles/string_map.h"

namespace kx {
namespace {

enum class Event { kOutOfMemory = 28000, kWrongChunk = 28001, kChunkTooSmall = 28002 };
enum class Width : u16 { kBytes = 0, kUnits = 1 };

constexpr size_t kHeaderSize = 5 * sizeof(u16);
constexpr ErrorCode kNotFound = stringmap_reader::kModule.Error(Reason::kNotFound);
constexpr ErrorCode kNotSupported = stringmap_reader::kModule.Error(Reason::kNotSupported);

}  // namespace

// A table seen as records of one character type, and the searches in it.
template <class Char>
class stringmap_reader::Records {
  using Text = std::basic_string_view<Char>;

 public:
  explicit Records(const Table& table) : table_(table) {}

  bool AllFieldsAreTerminated() const {
    for (size_t i = 0; i < table_.count; ++i) {
      if (SearchText(i).size() == table_.search_size) return false;
      if (ResultText(i).size() == table_.result_size) return false;
    }
    return true;
  }

  ErrorCode Map(Text text, Text& result) const {
    result = {};
    if (table_.character_size != sizeof(Char)) return kNotSupported;
    const size_t end = UpperBound(text, table_.count);
    if (end == 0 || SearchText(end - 1) != text) return kNotFound;
    result = ResultText(end - 1);
    return kOk;
  }

  // The last record that does not sort behind the input either is its longest prefix, or shares
  // with it a beginning that no prefix in the table goes beyond; then the search is for that.
  ErrorCode MapToken(Text input, size_t& length, Text& result) const {
    length = 0;
    result = {};
    if (table_.character_size != sizeof(Char)) return kNotSupported;
    for (size_t end = table_.count; (end = UpperBound(input, end)) > 0;) {
      const Text candidate = SearchText(--end);
      const auto shared_end =
          std::mismatch(candidate.begin(), candidate.end(), input.begin(), input.end()).first;
      input = input.substr(0, shared_end - candidate.begin());
      if (input.empty()) break;
      if (input.size() < candidate.size()) continue;
      length = input.size();
      result = ResultText(end);
      return kOk;
    }
    return kNotFound;
  }

 private:
  // Of the first `count` records, the number that do not sort behind `text`.
  size_t UpperBound(Text text, size_t count) const {
    size_t low = 0;
    for (size_t high = count; low < high;) {
      const size_t middle = (low + high) / 2;
      if (SearchText(middle) <= text) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return low;
  }

  Text SearchText(size_t index) const { return Field(index, 0, table_.search_size); }
  Text ResultText(size_t index) const {
    return Field(index, table_.search_size, table_.result_size);
  }
  Text Field(size_t index, size_t offset, size_t size) const {
    const auto* records = reinterpret_cast<const Char*>(table_.records.data());
    const Text field(records + index * (table_.search_size + table_.result_size) + offset, size);
    return field.substr(0, field.find(Char{}));
  }

  const Table& table_;
};

ErrorCode stringmap_reader::ObjOpen(std::string_view name, mrblriff_reader& riff) {
  LogScope scope(log_, "stringmap_reader_ObjOpen");
  forward_ = Table();
  reverse_ = Table();
  const ErrorCode result = Load(name, riff);
  if (result.failed()) ObjClose().Ignore();
  return scope.End(result);
}

ErrorCode stringmap_reader::ObjClose() {
  LogScope scope(log_, "stringmap_reader_ObjClose");
  ErrorCode result;
  for (Table* table : {&forward_, &reverse_}) {
    result.KeepFirstFailure(table->chunk.Release());
    *table = Table();
  }
  return scope.End(result);
}

ErrorCode stringmap_reader::Load(std::string_view name, mrblriff_reader& riff) {
  KX_TRY(OpenChunk(name, riff, FourCC("STMC"), kHeaderSize));
  ByteReader in;
  KX_TRY(riff.GetChunkData(in));
  const auto width = Width(in.U16());
  forward_.search_size = reverse_.result_size = in.U16();
  forward_.result_size = reverse_.search_size = in.U16();
  forward_.count = in.U16();
  reverse_.count = in.U16();
  KX_TRY(riff.CloseChunk());
  if (width > Width::kUnits) {
    return log_.Fail(Event::kWrongChunk, Reason::kBadData, {"file", name, "chunk", "STMC"});
  }

  forward_.character_size = width == Width::kBytes ? sizeof(char) : sizeof(char16_t);
  KX_TRY(LoadTable(name, riff, FourCC("STMF"), forward_));
  if (reverse_.count == 0) return kOk;
  reverse_.character_size = forward_.character_size;
  return LoadTable(name, riff, FourCC("STMR"), reverse_);
}

ErrorCode stringmap_reader::LoadTable(std::string_view name, mrblriff_reader& riff, u32 id,
                                      Table& table) {
  const size_t characters = table.count * (table.search_size + table.result_size);
  KX_TRY(OpenChunk(name, riff, id, characters * table.character_size));
  KX_TRY(riff.DetachChunkData(table.chunk));
  KX_TRY(riff.CloseChunk());
  table.records = table.chunk.bytes().first(characters * table.character_size);

  const bool misaligned = reinterpret_cast<uintptr_t>(table.records.data()) % table.character_size;
  if (misaligned && characters > 0) {
    table.aligned_copy = Vector<char16_t>(heap_);
    if (table.aligned_copy.Resize(characters).failed()) {
      return log_.Fail(Event::kOutOfMemory, Reason::kOutOfMemory);
    }
    std::memcpy(table.aligned_copy.data(), table.records.data(), table.records.size());
    table.records = {reinterpret_cast<const u8*>(table.aligned_copy.data()), table.records.size()};
  }

  const bool sound = table.character_size == sizeof(char)
                         ? Records<char>(table).AllFieldsAreTerminated()
                         : Records<char16_t>(table).AllFieldsAreTerminated();
  if (sound) return kOk;
  return log_.Fail(Event::kChunkTooSmall, Reason::kBadData,
                   {"file", name, "chunk", FourCCText(id).CStr()});
}

ErrorCode stringmap_reader::OpenChunk(std::string_view name, mrblriff_reader& riff, u32 id,
                                      size_t min_size) const {
  RiffChunk chunk;
  KX_TRY(riff.OpenChunk(chunk));
  if (chunk.id == id && chunk.size >= min_size) return kOk;
  return log_.Fail(chunk.id != id ? Event::kWrongChunk : Event::kChunkTooSmall, Reason::kBadData,
                   {"file", name, "chunk", FourCCText(id).CStr()});
}

ErrorCode stringmap_reader::Map(std::string_view key, std::string_view& value) const {
  return Records<char>(forward_).Map(key, value);
}

ErrorCode stringmap_reader::ReverseMap(std::string_view value, std::string_view& key) const {
  return Records<char>(reverse_).Map(value, key);
}

ErrorCode stringmap_reader::WMap(std::u16string_view key, std::u16string_view& value) const {
  return Records<char16_t>(forward_).Map(key, value);
}

ErrorCode stringmap_reader::WReverseMap(std::u16string_view value, std::u16string_view& key) const {
  return Records<char16_t>(reverse_).Map(value, key);
}

ErrorCode stringmap_reader::MapToken(std::string_view input, size_t& length,
                                     std::string_view& value) const {
  return Records<char>(forward_).MapToken(input, length, value);
}

ErrorCode stringmap_reader::ReverseMapToken(std::string_view input, size_t& length,
                                            std::string_view& key) const {
  return Records<char>(reverse_).MapToken(input, length, key);
}

ErrorCode stringmap_reader::WMapToken(std::u16string_view input, size_t& length,
                                      std::u16string_view& value) const {
  return Records<char16_t>(forward_).MapToken(input, length, value);
}

ErrorCode stringmap_reader::WReverseMapToken(std::u16string_view input, size_t& length,
                                             std::u16string_view& key) const {
  return Records<char16_t>(reverse_).MapToken(input, length, key);
}

ErrorCode stringmap_reader::MapGetRawData(ByteSpan& records) const {
  const bool of_bytes = forward_.character_size == sizeof(char);
  records = of_bytes ? forward_.records : ByteSpan();
  return of_bytes ? kOk : kNotSupported;
}

}  // namespace kx
