/*
 * Builds the output text of a block with one map entry per byte, which holds the byte's language
 * and whether it separates words. Start comes first, then the text and markers, and MarkLanguages
 * once the text is complete. That call settles the languages word by word and merges the language
 * markers with the others. Those markers point at strings in names_, so they must be written out
 * before the next Start.
 */
#include "fe/normalise/characters/output_block.h"

#include <optional>

#include "common/base/sort.h"
#include "common/sentence/text_edit.h"
#include "fe/support/normalised_text.h"

namespace kx::characters {
namespace {

constexpr size_t kStandardNames = 2;

// Of two markers at one position, a type or language goes before MARKER_SET_PHON whatever their
// ref_pos, so that the region is set before its phonemes come.
bool ComesBefore(const MarkerT& a, const MarkerT& b) {
  const auto sets_region = [](const MarkerT& marker) {
    return marker.type == MARKER_SET_TN || marker.type == MARKER_SET_LANG;
  };
  if (a.cur_pos != b.cur_pos) return a.cur_pos < b.cur_pos;
  if (sets_region(a) && b.type == MARKER_SET_PHON) return true;
  if (sets_region(b) && a.type == MARKER_SET_PHON) return false;
  return a.ref_pos < b.ref_pos;
}

}  // namespace

ErrorCode OutputBlock::Start(u32 base) {
  base_ = base;
  text_.Clear();
  map_.Clear();
  markers_.Clear();
  marker_texts_.Clear();
  // The first two names stay from block to block. They must be added in this order, since their
  // indexes have to match Language::kLatin and Language::kNormal.
  names_.Truncate(kStandardNames);
  Language added;
  KX_TRY(AddLangStrs(kLatinName, added));
  return AddLangStrs(kNormalName, added);
}

ErrorCode OutputBlock::Write(std::string_view text, Language language) {
  return Append(text, {language, false});
}

ErrorCode OutputBlock::WriteSeparator(std::string_view text) {
  return Append(text, {map_.empty() ? Language::kNone : map_.back().language, true});
}

ErrorCode OutputBlock::Append(std::string_view text, UnixlitMapEntry entry) {
  for (const char ch : text) {
    KX_TRY(ReportRefusal(map_.Add({entry.language, entry.separator || ch == ' '})));
    KX_TRY(text_.AppendChar(ch));
  }
  return kOk;
}

ErrorCode OutputBlock::AddMarker(MarkerT marker, i64 position) {
  marker.cur_pos = u32(std::max<i64>(position, 0));
  if (marker.type == MARKER_WORD) marker.cur_len = 0;
  return markers_.Add(marker);
}

ErrorCode OutputBlock::Keep(std::string_view text, MarkerArg& copy) {
  KX_TRY(ReportRefusal(marker_texts_.Emplace(heap_)));
  KX_TRY(ReportRefusal(marker_texts_.back().Assign(text)));
  copy = marker_texts_.back().CStr();
  return kOk;
}

ErrorCode OutputBlock::AddLangStrs(std::string_view name, Language& language) {
  // A name that is not found gets the index it will have once added: the first after the two
  // standard names gets 2, and 2 again when asked for later. An index that reaches kNone is not
  // added.
  const size_t index = size_t(std::find(names_.begin(), names_.end(), name) - names_.begin());
  language = Language(std::min(index, size_t(Language::kNone)));
  if (index < names_.size() || language == Language::kNone) return kOk;
  mrblstring copy(heap_);
  KX_TRY(ReportRefusal(copy.Assign(name)));
  return ReportRefusal(names_.Add(std::move(copy)));
}

ErrorCode OutputBlock::ReportRefusal(ErrorCode code) const {
  return code.ok() ? code : log_.Fail(Event::kNoMemoryForMap, Reason::kOutOfMemory);
}

// A word with a Latin letter is Latin as a whole, and so are the separators behind it.
void OutputBlock::SettleLanguages() {
  const auto is_separator = [](const UnixlitMapEntry& entry) { return entry.separator; };
  const auto is_latin = [](const UnixlitMapEntry& entry) {
    return entry.language == Language::kLatin;
  };
  // Each turn takes one word and the separators behind it. For "a1 2" with a Latin "a", the first
  // three bytes become Latin and the "2" becomes normal.
  for (UnixlitMapEntry* entry = map_.begin(); entry != map_.end();) {
    UnixlitMapEntry* word_end = std::find_if(entry, map_.end(), is_separator);
    const bool latin = std::any_of(entry, word_end, is_latin);
    for (auto* end = std::find_if_not(word_end, map_.end(), is_separator); entry != end; ++entry) {
      if (latin) entry->language = Language::kLatin;
      // NameOf indexes names_ by the language, so kNone must not remain.
      if (entry->language == Language::kNone) entry->language = Language::kNormal;
      KX_LOG(log_, kLogDetail, "LANGMAP[%u] = %s [%s]", u32(entry - map_.begin()),
             entry->separator ? "sp" : "  ", NameOf(entry->language));
    }
  }
}

ErrorCode OutputBlock::MarkLanguages() {
  SettleLanguages();
  merged_.Clear();
  std::span<const MarkerT> rest = markers_.span();
  std::optional<size_t> phonetic;  // the marker of a phonetic region that is open
  for (size_t at = 0; at < map_.size(); ++at) {
    if (at > 0 && map_[at].language == map_[at - 1].language) continue;
    for (; !rest.empty() && OffsetOf(rest.front(), base_) <= at; rest = rest.subspan(1)) {
      if (rest.front().type == MARKER_SET_PHON) phonetic = merged_.size();
      if (rest.front().type == MARKER_SET_TN) phonetic.reset();
      KX_TRY(merged_.Add(rest.front()));
    }
    // If a phonetic region opens on a blank at offset 4 and a language starts at 5, the phonetic
    // marker moves to 5, where ComesBefore puts the language in front of it.
    if (phonetic) MoveOverSeparators(merged_[*phonetic], at);
    KX_TRY(merged_.Add(
        {.type = MARKER_SET_LANG, .cur_pos = u32(base_ + at), .arg = NameOf(map_[at].language)}));
  }
  KX_TRY(merged_.Append(rest));
  markers_.Swap(merged_);
  // The first marker stays in front whatever its position, as the stage reads a length from it
  // afterwards.
  if (!markers_.empty()) StableSort(markers_.span().subspan(1), ComesBefore);
  return kOk;
}

void OutputBlock::MoveOverSeparators(MarkerT& marker, size_t limit) const {
  for (size_t at = OffsetOf(marker, base_); at < limit && map_[at].separator; ++at) {
    ++marker.cur_pos;
  }
}

}  // namespace kx::characters
