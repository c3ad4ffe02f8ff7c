#include "fe/wordparsers/arabic/sentence.h"

#include "common/base/sort.h"
#include "fe/wordparsers/arabic/spacing.h"

namespace kx::arabic {
namespace {

constexpr size_t kMaxTextLength = 0xffff;
constexpr size_t kMaxWords = 9998;
constexpr ErrorCode kTooLong = kModule.Error(Reason::kBadArgument);

bool IsNumber(std::string_view word) {
  return tts_kx_cstdlib_isdigit(word[0]) && word.find_first_not_of("0123456789.,") == word.npos;
}

// The flag that the words of the region which this marker opens get, or null.
bool AraWordRecord::*RegionFlag(const MarkerT& marker) {
  if (marker.type == MARKER_SET_TN && EqualsNoCase(marker.text(), "spell"))
    return &AraWordRecord::spelled;
  if (marker.type == MARKER_SET_LANG && EqualsNoCase(marker.text(), "latin"))
    return &AraWordRecord::latin;
  if (marker.type == MARKER_SET_TYPE_OF_INPUT && marker.value() == UTOI_ORTH_DIACRITIZED)
    return &AraWordRecord::prediacritised;
  return nullptr;
}

}  // namespace

ErrorCode AraDiacriticStore::Add(size_t position, char character, bool is_letter) {
  KX_TRY(positions_.Add(u32(position)));
  KX_TRY(are_letters_.Add(is_letter));
  return characters_.AppendChar(character);
}

void AraDiacriticStore::Clear() {
  positions_.Clear();
  characters_.Clear();
  are_letters_.Clear();
}

size_t AraDiacriticStore::IndexOf(size_t position) const {
  return std::lower_bound(positions_.begin(), positions_.end(), position) - positions_.begin();
}

std::string_view AraDiacriticStore::Between(size_t first, size_t last) const {
  return characters_.view().substr(IndexOf(first), IndexOf(last + 1) - IndexOf(first));
}

std::optional<char> AraDiacriticStore::VariantAt(size_t position) const {
  const std::string_view entries = Between(position, position);
  if (entries.empty() || !are_letters_[IndexOf(position + 1) - 1]) return std::nullopt;
  return entries.back();
}

std::string_view AraDiacriticStore::VowelsBefore(size_t position) const {
  std::string_view entries = Between(position, position);
  if (VariantAt(position)) entries.remove_suffix(1);
  return entries;
}

void AraDiacriticStore::LogEntries(const Log& log) const {
  if (positions_.empty() || !log.IsOn(kLogDetail)) return;
  log.OutText(kLogDetail, "Identified %zu Diacritics", positions_.size());
  for (size_t i = 0; i < positions_.size(); ++i)
    log.OutText(kLogDetail, "(%u,%c)", positions_[i], characters_[i]);
}

ErrorCode AraSentence::Prepare(std::string_view text, std::span<const MarkerT> markers) {
  if (text.size() > kMaxTextLength) return kTooLong;
  KX_TRY(text_.Assign(UpToNul(text)));
  KX_LOG(log_, kLogDetail, "Processing Sentence \"%s\"", text_.CStr());
  KX_TRY(markers_.Assign(markers));
  StableSort(markers_.span().subspan(LeadingMarkerCount(markers)),
             [](const MarkerT& a, const MarkerT& b) {
               return std::pair(a.cur_pos, a.ref_pos) < std::pair(b.cur_pos, b.ref_pos);
             });

  KX_TRY(CleanSpacing(text_, markers_, settings_, log_));
  KX_TRY(FindWords());
  ClassifyWords();
  KX_TRY(Standardize());
  KX_TRY(written_.Assign(text_));
  for (const AraWordRecord& word : words_) {
    if (word.latin || word.digits || word.punctuation || word.spelled || word.prediacritised)
      continue;
    settings_.ApplyEmbeddedRules(text_.span().subspan(word.start, word.end - word.start));
  }
  KX_TRY(Strip());
  store_.LogEntries(log_);
  KX_LOG(log_, kLogDetail, "Processing Normalized Sentence \"%s\"", text_.CStr());
  return kOk;
}

std::string_view AraSentence::TextOf(size_t first_word, size_t last_word) const {
  const size_t start = words_[first_word].start;
  return text_.view().substr(start, words_[last_word].end - start);
}

size_t AraSentence::RegionEnd(const MarkerT& opening, MarkerType closing) const {
  return std::min(EndOfRegion(markers_, opening, closing), text_.size());
}

ErrorCode AraSentence::FindWords() {
  words_.Clear();
  MarkerT reference = markers_.front();
  for (size_t at = 0; at < text_.size();) {
    if (text_[at] == ' ') ++at;
    AraWordRecord word(heap_);
    word.start = word.written_start = at;
    const MarkerT* phonetic = FindMarkerAt(markers_, MARKER_SET_PHON, at);
    word.phonetic = phonetic != nullptr && RegionEnd(*phonetic, MARKER_SET_TN) > at;
    word.end = word.written_end = word.phonetic
                                      ? RegionEnd(*phonetic, MARKER_SET_TN)
                                      : std::min(text_.view().find(' ', at), text_.size());
    at = word.phonetic ? word.end : word.end + 1;
    if (word.start == word.end) continue;

    if (const MarkerT* marker = FindMarkerAt(markers_, MARKER_WORD, word.start)) {
      reference = *marker;
    } else if (!word.phonetic) {
      KX_LOG(log_, kLogDetail,
             "Could not resolve references pos (previously logged as Public 54004), thispos=%zu",
             word.start);
    }
    word.ref_pos = reference.ref_pos;
    word.ref_len = reference.ref_len;
    if (words_.size() == kMaxWords) return kTooLong;
    KX_TRY(words_.Add(std::move(word)));
  }
  return kOk;
}

void AraSentence::ClassifyWords() {
  for (size_t i = 0; i < words_.size(); ++i) {
    words_[i].digits = IsNumber(TextOf(i, i));
    words_[i].punctuation = settings_.IsPunctuationWord(TextOf(i, i));
  }
  for (const MarkerT& marker : markers_) {
    const auto flag = RegionFlag(marker);
    if (flag == nullptr) continue;
    const size_t end = RegionEnd(marker, marker.type);
    for (AraWordRecord& word : words_)
      word.*flag |= word.start >= Offset(marker) && word.end <= end;
  }
}

ErrorCode AraSentence::Standardize() {
  if (settings_.standardizations.empty()) return kOk;
  mrblstring copy(heap_);
  KX_TRY(copy.Assign(text_));
  for (const auto& [from, to] : settings_.standardizations) {
    for (size_t at = copy.view().find(from); at != std::string_view::npos;
         at = copy.view().find(from, at + 1)) {
      to.view().copy(&copy[at], to.size());
    }
    KX_LOG(log_, kLogDetail, "Got Standardized Sentence     \"%s\"", copy.CStr());
  }
  for (const AraWordRecord& word : words_) {
    if (!word.latin && !word.spelled)
      copy.view().copy(&text_[word.start], word.end - word.start, word.start);
  }
  return kOk;
}

// Works in place: the text only shrinks.
ErrorCode AraSentence::Strip() {
  store_.Clear();
  Vector<u32> new_offsets(heap_);
  KX_TRY(new_offsets.Resize(text_.size() + 1));
  size_t kept = 0;
  const AraWordRecord* word = words_.begin();
  for (size_t at = 0; at < text_.size(); ++at) {
    new_offsets[at] = u32(kept);
    while (word != words_.end() && word->end <= at) ++word;
    const bool strips = word != words_.end() && word->start <= at && !word->latin &&
                        !word->prediacritised && !word->spelled;
    const char ch = text_[at];
    const bool is_variant = strips && settings_.IsMappedLetter(ch);
    const bool is_vowel = strips && !is_variant && settings_.IsDiacritic(ch);
    if (is_variant || is_vowel) KX_TRY(store_.Add(kept, ch, is_variant));
    if (!is_vowel) text_[kept++] = is_variant ? kPlainAlif : ch;
  }
  new_offsets.back() = u32(kept);

  for (AraWordRecord& stripped : words_) {
    stripped.start = new_offsets[stripped.start];
    stripped.end = new_offsets[stripped.end];
  }
  for (MarkerT& marker : markers_.span().subspan(1)) {
    marker.cur_pos = BasePosition(markers_) + new_offsets[std::min(Offset(marker), text_.size())];
  }
  text_.Truncate(kept);
  return kOk;
}

ErrorCode AraSentence::Finish() {
  markers_.RemoveIf([first = markers_.data()](const MarkerT& marker) {
    return &marker != first && marker.type == MARKER_WORD;
  });
  i64 growth = 0;
  for (size_t index = 0, last = 0; index < words_.size(); index = last + 1)
    KX_TRY(WriteWord(index, last, growth));
  if (text_.size() > kMaxTextLength) return kTooLong;
  markers_.front().cur_len = u32(text_.size());
  return kOk;
}

// Writes the word, or the group up to `last` that it begins. `growth` is that of the text so far.
ErrorCode AraSentence::WriteWord(size_t index, size_t& last, i64& growth) {
  AraWordRecord& word = words_[index];
  last = word.prediacritised ? index : word.span_end.value_or(index);
  const size_t start = word.start + growth;
  const size_t end = words_[last].end + growth;
  const std::string_view stripped = text_.view().substr(start, end - start);
  std::string_view form =
      written_.view().substr(word.written_start, word.written_end - word.written_start);
  if (word.prediacritised) {
    KX_LOG(log_, kLogDetail, "PROCESSING VOWELLED word [%zu] %zu,%zu \"%.*s\"", index, start, end,
           KX_SV(stripped));
  } else if (word.span_end) {
    KX_LOG(log_, kLogDetail, "PROCESSING dict word [%zu-%zu] %zu,%zu \"%.*s\"", index, last, start,
           end, KX_SV(stripped));
    form = word.form;
  } else if (word.has_ngram_form) {
    KX_LOG(log_, kLogDetail, "PROCESSING ngram word [%zu] %zu,%zu \"%.*s\"", index, start, end,
           KX_SV(stripped));
    settings_.UndoEmbeddedRules(word.form.span());
    form = word.form;
  } else {
    KX_LOG(log_, kLogDetail, "PROCESSING word [%zu] %zu,%zu \"%.*s\"", index, start, end,
           KX_SV(stripped));
  }

  const TextEdit edit{start, stripped.size(), form.size()};
  KX_TRY(text_.Replace(start, stripped.size(), form));
  if (edit.growth() != 0) MoveMarkers(markers_, edit, AtInsertion::kStays);
  if (word.phonetic && start == end) ReopenPhoneticRegion(start, form.size());
  growth += edit.growth();
  return markers_.AddElemAt(IndexBehind(markers_, start),
                            {.type = MARKER_WORD,
                             .ref_pos = word.ref_pos,
                             .ref_len = word.ref_len,
                             .cur_pos = u32(BasePosition(markers_) + start)});
}

// A phonetic word of nothing but vowel marks was stripped away whole, and the marker that closes it
// came to lie on its start. That one and those behind it belong at the end of the restored word.
void AraSentence::ReopenPhoneticRegion(size_t start, size_t length) {
  MarkerT* opening = FindMarkerAt(markers_, MARKER_SET_PHON, start);
  if (opening == nullptr) return;
  MarkerT* const end = markers_.begin() + IndexBehind(markers_, start);
  const auto closes = [](const MarkerT& marker) { return marker.type == MARKER_SET_TN; };
  for (MarkerT& marker : std::span(std::find_if(opening, end, closes), end)) {
    marker.cur_pos += u32(length);
  }
}

}  // namespace kx::arabic
