#include "common/sentence/nlu_string.h"

#include "common/base/strings.h"

namespace kx {
namespace {

constexpr char kEntryEnd = ';';
constexpr char kKeyEnd = ':';
constexpr size_t kMaxMergedLength = 127;  // of a key or value that Override takes over

std::string_view FirstEntry(std::string_view text) { return text.substr(0, text.find(kEntryEnd)); }

size_t ValueOffset(const NluEntry& entry) { return entry.offset + entry.key.size() + 1; }

void DropTrailingEntryEnd(mrblstring& nlu) {
  if (nlu.view().ends_with(kEntryEnd)) nlu.Truncate(nlu.size() - 1);
}

ErrorCode JoinPair(mrblstring& nlu, std::string_view key, std::optional<std::string_view> value) {
  KX_TRY(tts_kx_hlp_NLUStrJoin(nlu, key));
  return value ? nlu.AppendAll({":", *value}) : kOk;
}

std::optional<NluEntry> FindInAnyPosition(std::string_view nlu, std::string_view entry) {
  const std::string_view wanted = FirstEntry(entry);
  for (const NluEntry& candidate : NluEntries(nlu)) {
    if (candidate.text.size() == wanted.size() && candidate.text.substr(1) == wanted.substr(1)) {
      return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace

size_t tts_kx_hlp_NLUStrLength(std::string_view entry) { return FirstEntry(entry).size(); }

std::optional<std::string_view> tts_kx_hlp_NLUStrNext(std::string_view entry) {
  const size_t length = tts_kx_hlp_NLUStrLength(entry);
  return length < entry.size() ? std::optional(entry.substr(length + 1)) : std::nullopt;
}

size_t tts_kx_hlp_NLUStrKeyLen(std::string_view entry) {
  return std::min(entry.find_first_of(":;"), entry.size());
}

size_t tts_kx_hlp_NLUStrValueLen(std::string_view value) { return tts_kx_hlp_NLUStrKeyLen(value); }

std::optional<std::string_view> tts_kx_hlp_NLUStrKeyValue(std::string_view entry) {
  const size_t length = tts_kx_hlp_NLUStrKeyLen(entry);
  return CharAt(entry, length) == kKeyEnd ? std::optional(entry.substr(length + 1)) : std::nullopt;
}

NluEntries::NluEntries(std::string_view nlu)
    : nlu_(nlu), offset_(nlu.find_first_not_of(kEntryEnd)) {}

NluEntry NluEntries::operator*() const {
  const std::string_view text = FirstEntry(nlu_.substr(offset_));
  std::optional<std::string_view> value = tts_kx_hlp_NLUStrKeyValue(text);
  if (value) value = value->substr(0, tts_kx_hlp_NLUStrValueLen(*value));
  return {offset_, text, text.substr(0, tts_kx_hlp_NLUStrKeyLen(text)), value};
}

void NluEntries::operator++() {
  offset_ = nlu_.find_first_not_of(kEntryEnd, nlu_.find(kEntryEnd, offset_));
}

std::optional<NluEntry> tts_kx_hlp_NLUStrFind(std::string_view nlu, std::string_view key) {
  for (const NluEntry& entry : NluEntries(nlu)) {
    if (entry.key == key) return entry;
  }
  return std::nullopt;
}

std::string_view NluValue(std::string_view nlu, std::string_view key) {
  const std::optional<NluEntry> entry = tts_kx_hlp_NLUStrFind(nlu, key);
  return entry ? entry->value.value_or("") : "";
}

ErrorCode tts_kx_hlp_NLUStrSet(mrblstring& nlu, std::string_view key, std::string_view value) {
  const std::optional<NluEntry> entry = tts_kx_hlp_NLUStrFind(nlu, key);
  if (!entry) return JoinPair(nlu, key, value.empty() ? std::nullopt : std::optional(value));
  if (entry->value) return nlu.Replace(ValueOffset(*entry), entry->value->size(), value);
  if (value.empty()) return kOk;
  KX_TRY(nlu.Insert(ValueOffset(*entry) - 1, ":"));
  return nlu.Insert(ValueOffset(*entry), value);
}

ErrorCode tts_kx_hlp_NLUStrAppend(mrblstring& nlu, std::string_view key, std::string_view text,
                                  std::string_view separator) {
  const std::optional<NluEntry> entry = tts_kx_hlp_NLUStrFind(nlu, key);
  if (!entry || entry->value.value_or("").empty()) return tts_kx_hlp_NLUStrSet(nlu, key, text);
  const size_t value_end = ValueOffset(*entry) + entry->value->size();
  KX_TRY(nlu.Insert(value_end, separator));
  return nlu.Insert(value_end + separator.size(), text);
}

ErrorCode tts_kx_hlp_NLUStrJoin(mrblstring& nlu, std::string_view entries) {
  if (entries.empty()) {
    DropTrailingEntryEnd(nlu);
    return kOk;
  }
  const bool separated = nlu.empty() || nlu.back() == kEntryEnd;
  return nlu.AppendAll({separated ? "" : ";", entries});
}

bool tts_kx_hlp_NLUStrStrip(mrblstring& nlu, size_t offset) {
  const std::string_view entry = Slice(nlu, offset);
  const size_t length = tts_kx_hlp_NLUStrLength(entry);
  nlu.Remove(offset, length + 1);
  return length < entry.size();
}

ErrorCode tts_kx_hlp_NLUStrOverride(mrblstring& nlu, std::string_view source, bool boundary_only) {
  for (const NluEntry& entry : NluEntries(source)) {
    const std::string_view key = entry.key.substr(0, kMaxMergedLength);
    const std::string_view value = entry.value.value_or("").substr(0, kMaxMergedLength);
    if (entry.IsSpan()) {
      KX_TRY(JoinPair(nlu, key, entry.value ? std::optional(value) : std::nullopt));
    } else if (!boundary_only || key == "BND") {
      KX_TRY(tts_kx_hlp_NLUStrSet(nlu, key, value));
    }
  }
  return kOk;
}

ErrorCode tts_kx_hlp_NLUStrAddI(mrblstring& nlu, std::string_view entry) {
  return nlu.AppendAll({nlu.empty() ? "I" : ";I", Slice(FirstEntry(entry), 1)});
}

bool tts_kx_hlp_NLUStrSearchI(std::string_view nlu, std::string_view entry) {
  return FindInAnyPosition(nlu, entry).has_value();
}

void tts_kx_hlp_NLUStrRemoveI(mrblstring& nlu, std::string_view entry) {
  if (const std::optional<NluEntry> found = FindInAnyPosition(nlu, entry)) {
    tts_kx_hlp_NLUStrStrip(nlu, found->offset);
  }
  DropTrailingEntryEnd(nlu);
}

}  // namespace kx
