#include "fe/input/text/escape_definitions.h"

#include "common/runtime/component.h"
#include "fe/input/blocks/marker_lists.h"

namespace kx {
namespace {

// What the back ends can do, whatever the data say.
constexpr EscapeDefinitions::Range kPitchRange{MARKER_SET_PITCH_100, 50, 200};

ErrorCode ResultOf(const ByteReader& in) {
  return in.ok() ? kOk : kEscapeCodes.Error(Reason::kBadData);
}

template <class Row, class Predicate>
const Row* FindRow(const Vector<Row>& rows, Predicate fits) {
  const Row* row = std::find_if(rows.begin(), rows.end(), fits);
  return row != rows.end() ? row : nullptr;
}

template <class Row>
const Row* RowOfType(const Vector<Row>& rows, MarkerType type) {
  return FindRow(rows, [type](const Row& row) { return row.type == type; });
}

}  // namespace

ErrorCode EscapeDefinitions::Load(mrblriff_reader& riff) {
  if (loaded_) return kOk;
  const ErrorCode code = ReadChunks(riff);
  if (code.failed()) Free();
  return IsContainerOutOfMemory(code) ? kEscapeCodes.Relabel(code) : code;
}

void EscapeDefinitions::Free() {
  loaded_ = false;
  patterns_ = {};
  keys_.Reset();
  ranges_.Reset();
  validations_.Reset();
  word_lists_.Reset();
  default_texts_.Reset();
}

ErrorCode EscapeDefinitions::ReadChunks(mrblriff_reader& riff) {
  Vector<u8> pattern_area(heap_);
  KX_TRY(riff.ForEachChunk([&](const RiffChunk& chunk) {
    switch (chunk.id) {
      case FourCC("EMAP"):
        return ReadTable(riff, &EscapeDefinitions::ReadKey);
      case FourCC("ENRG"):
        return ReadTable(riff, &EscapeDefinitions::ReadRange);
      case FourCC("EVDN"):
        return ReadTable(riff, &EscapeDefinitions::ReadValidation);
      case FourCC("EENU"):
        return ReadTable(riff, &EscapeDefinitions::ReadWordList);
      case FourCC("ESTR"):
        return ReadTable(riff, &EscapeDefinitions::ReadDefaultText);
      case FourCC("EPAT"):
        return ReadPatterns(riff, pattern_area);
      default:
        return kOk;
    }
  }));
  // Only now, because the chunks may come in any order.
  for (Validation& row : validations_)
    KX_TRY(regex_.LoadAt(pattern_area.span(), row.pattern_offset, row.pattern));
  return kOk;
}

ErrorCode EscapeDefinitions::ReadTable(mrblriff_reader& riff, RowReader read_row) {
  loaded_ = true;
  ByteReader in;
  KX_TRY(riff.GetChunkData(in));
  for (u16 rows = in.U16(); rows > 0 && in.ok(); --rows) KX_TRY((this->*read_row)(riff, in));
  return ResultOf(in);
}

ErrorCode EscapeDefinitions::ReadKey(const mrblriff_reader& riff, ByteReader& in) {
  const u16 kind = in.U16();
  mrblstring name(heap_);
  KX_TRY(riff.ReadStringW(in, name));
  const MarkerType type{in.U16()};
  const u32 value = in.U32();
  if (kind != kEscapeKeyKind) return kOk;
  return keys_.Add(
      {std::move(name), type, value != kEscapeNoDefault ? std::optional(value) : std::nullopt});
}

ErrorCode EscapeDefinitions::ReadRange(const mrblriff_reader&, ByteReader& in) {
  const Range range{MarkerType{in.U16()}, in.U32(), in.U32()};
  return ranges_.Add(range.type == kPitchRange.type ? kPitchRange : range);
}

ErrorCode EscapeDefinitions::ReadValidation(const mrblriff_reader&, ByteReader& in) {
  return validations_.Add({MarkerType{in.U16()}, in.U32(), EscapeValueKind{in.U16()}, {}});
}

ErrorCode EscapeDefinitions::ReadWordList(const mrblriff_reader& riff, ByteReader& in) {
  WordList list{MarkerType{in.U16()}, Vector<Word>(heap_)};
  for (u16 words = in.U16(); words > 0 && in.ok(); --words) {
    mrblstring text(heap_);
    KX_TRY(riff.ReadStringW(in, text));
    KX_TRY(list.words.Add({std::move(text), in.U16()}));
  }
  return word_lists_.Add(std::move(list));
}

ErrorCode EscapeDefinitions::ReadDefaultText(const mrblriff_reader& riff, ByteReader& in) {
  DefaultText row{mrblstring(heap_), Vector<MarkerType>(heap_)};
  KX_TRY(riff.ReadStringW(in, row.text));
  for (const u16 type : in.Array<u16>(in.U16())) KX_TRY(row.types.Add(MarkerType{type}));
  return default_texts_.Add(std::move(row));
}

ErrorCode EscapeDefinitions::ReadPatterns(mrblriff_reader& riff, Vector<u8>& area) {
  loaded_ = true;
  ByteReader in;
  KX_TRY(riff.GetChunkData(in));
  const u32 area_size = in.U32();
  in.Skip(in.U32());
  KX_TRY(area.Assign(in.Bytes(area_size)));
  mrblstring name(heap_);
  for (u16 rows = in.U16(); rows > 0 && in.ok(); --rows) {
    KX_TRY(riff.ReadStringW(in, name));
    in.Skip(sizeof(u16));
    const u32 offset = in.U32();
    RegexPattern* pattern = PatternNamed(name);
    if (pattern != nullptr && !*pattern) KX_TRY(regex_.LoadAt(area.span(), offset, *pattern));
  }
  return ResultOf(in);
}

RegexPattern* EscapeDefinitions::PatternNamed(std::string_view name) {
  if (name == kEscapeStartPattern) return &patterns_.start;
  if (name == kEscapeKeyFormPattern) return &patterns_.key_form;
  return name == kEscapeSlashFormPattern ? &patterns_.slash_form : nullptr;
}

const EscapeDefinitions::Key* EscapeDefinitions::FindKey(std::string_view name) const {
  return FindRow(keys_, [name](const Key& key) { return EqualsNoCase(key.name, name); });
}

const EscapeDefinitions::Range* EscapeDefinitions::FindRange(MarkerType type) const {
  return RowOfType(ranges_, type);
}

const EscapeDefinitions::Validation* EscapeDefinitions::FindValidation(MarkerType type) const {
  return RowOfType(validations_, type);
}

std::optional<u32> EscapeDefinitions::DefaultValue(MarkerType type) const {
  const Key* key = RowOfType(keys_, type);
  return key != nullptr ? key->default_value : std::nullopt;
}

std::optional<std::string_view> EscapeDefinitions::DefaultString(MarkerType type) const {
  for (const DefaultText& row : default_texts_) {
    if (std::count(row.types.begin(), row.types.end(), type) > 0) return row.text.view();
  }
  const bool has_normal =
      type == MARKER_SET_DOMAIN || type == MARKER_SET_TN || type == MARKER_SET_LANG;
  if (default_texts_.empty() && has_normal) return tts_kx_getMarkerArgStr(ReadoutArg::kNormal);
  return std::nullopt;
}

bool EscapeDefinitions::HasValueWords(MarkerType type) const {
  return RowOfType(word_lists_, type) != nullptr;
}

std::optional<u32> EscapeDefinitions::NumberOfWord(MarkerType type, std::string_view word) const {
  const WordList* list = RowOfType(word_lists_, type);
  if (list == nullptr) return std::nullopt;
  const Word* found = FindRow(list->words, [word](const Word& row) { return row.text == word; });
  return found != nullptr ? std::optional<u32>(found->number) : std::nullopt;
}

}  // namespace kx
