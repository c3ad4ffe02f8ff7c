/*
 * Turns a word into readings and hands them out one at a time. WordAnalysis lowers the word, has
 * it parsed into items_ and sets current_ to the first reading; GetReading writes the reading at
 * current_ as text, runs the phonological rules on its phones and moves on. Knowledge bases must
 * be set by StartWordAnalysis before that, and are kept as pointers. The free functions at the end
 * convert constituent lists and phone strings without using this state.
 */
#include "fe/mosynt/words/word_interface.h"

#include <cstring>

#include "common/text/char_class.h"
#include "common/text/utf8.h"
#include "fe/mosynt/base/text_helpers.h"
#include "fe/mosynt/data/constituents.h"

namespace kx::mosynt {
namespace {

constexpr u32 kTwoLevelSequence = 0;
constexpr u32 kPhonologySequence = 1;
constexpr size_t kMaxWordBytes = 5000;
constexpr std::string_view kWrapMark = "\u25c4";
constexpr std::string_view kRawPrefix = "{VOC}";
constexpr std::string_view kZelmPrefix = "[ZELM]";

}  // namespace

void tts_kx_mosynt_ResetMosyntWS(MosyntWS* workspace) {
  if (workspace != nullptr) *workspace = {};
}

// Looks at the first item alone; once current_ has passed its last reading the span is empty,
// which ends the caller's loop.
std::span<MosyntReading> MosyntWordAnaState::remaining() {
  if (items_.empty()) return {};
  std::span<MosyntReading> readings = items_[0].readings.span();
  return current_ < readings.size() ? readings.subspan(current_) : std::span<MosyntReading>();
}

// The cached output depends on the symbol table and the rules, which a new start may change, so it
// goes too. The pointers to the knowledge bases stay.
void MosyntWordAnaState::ClearResults() {
  items_.Clear();
  current_ = 0;
  cache_valid_ = false;
  cache_input_.Clear();
  cache_output_.Clear();
}

ErrorCode MosyntWordAnaState::StartWordAnalysis(const KbSymTab& symtab, const KbLex* full_forms,
                                                const KbLex* morphemes, const KbLex* sub_morphemes,
                                                const KbWGram& grammar, const KbFst& fsts) {
  ClearResults();
  symtab_ = &symtab;
  full_form_count_ = 1;
  full_forms_ = {full_forms};
  morpheme_count_ = 1;
  morphemes_ = {morphemes};
  sub_morphemes_ = sub_morphemes;
  grammar_ = &grammar;
  KX_TRY(fsts.getFSTSeq(kTwoLevelSequence, two_level_));
  return fsts.getFSTSeq(kPhonologySequence, phonology_);
}

ErrorCode MosyntWordAnaState::WordAnalysis(MosyntEnv& env, std::string_view word,
                                           WordAnalyses analyses, bool& found, i32& lowest_cost) {
  found = false;
  lowest_cost = 0;
  if (symtab_ == nullptr || grammar_ == nullptr) return kMissingArgument;
  TextArray<kMaxWordBytes> lowered;
  for (size_t at = 0; at < word.size();) {
    std::string_view character;
    KX_TRY(tts_kx_utf8_getUTF8Char(word, at, character));
    if (character.empty()) break;  // a NUL ends the word
    Utf8Char lower;
    tts_kx_utf8_ToLower(word, at, lower);
    // Steps by the length of the source character, as its lower case may take another number of
    // bytes.
    at += character.size();
    // One byte stays free: with 4998 bytes held, a one-byte character still goes in and a two-byte
    // one does not.
    if (lowered.size() + lower.size() + 1 <= kMaxWordBytes) lowered.App(lower.view());
  }
  const WordKnowledge knowledge{
      .symtab = *symtab_,
      .full_forms = std::span(full_forms_).first(full_form_count_),
      .morphemes = std::span(morphemes_).first(morpheme_count_),
      .sub_morphemes = sub_morphemes_,
      .two_level = two_level_,
      .grammar = *grammar_,
  };
  KX_TRY(tts_kx_mosyntwordana_ParseWord(env, kTraceOff, knowledge, false, lowered, analyses, found,
                                        items_));
  // The cache is kept from word to word, since its key is the phone string and not the word.
  current_ = 0;
  const std::span<MosyntReading> readings = remaining();
  if (found && !readings.empty()) {
    lowest_cost = std::ranges::min_element(readings, {}, &MosyntReading::cost)->cost;
  }
  return kOk;
}

ErrorCode MosyntWordAnaState::GetReading(MosyntEnv& env, bool wrap, bool& found,
                                         BoundedText& cons_feat, BoundedText& phones, i32& cost) {
  cons_feat.Clear();
  phones.Clear();
  found = false;
  cost = 0;
  const std::span<MosyntReading> readings = remaining();
  if (readings.empty()) return kOk;
  const MosyntReading& reading = readings.front();
  const KbSymTab& symtab = *symtab_;
  found = true;
  tts_kx_mosyntkbsymtab_AppDecomprConsToString(symtab, reading.cons, cons_feat);

  tts_kx_mosyntdata_LexEleListToPhonString(env, symtab, reading.cons, reading.elements.span(),
                                           phones);
  // Readings that differ in constituents alone often share their phones, and then the rules need
  // not run again. The capacity belongs to the key because the text is cut to the buffer: a result
  // made for a small buffer may be too short for a larger one.
  if (cache_valid_ && cache_capacity_ == phones.capacity() &&
      cache_input_.view() == phones.view()) {
    phones.Copy(cache_output_);
  } else {
    // Invalid until both halves are stored, so a failure in between cannot pair the new input with
    // the old output. The input is copied first because the rules overwrite `phones`.
    cache_valid_ = false;
    KX_TRY(Own(cache_input_.Assign(phones)));
    KX_TRY(tts_kx_mosyntwordpho_TreatSingleReadingString(env, kTraceOff, symtab, phonology_,
                                                         &reading, phones));
    KX_TRY(Own(cache_output_.Assign(phones)));
    cache_capacity_ = phones.capacity();
    cache_valid_ = true;
  }
  cost = reading.cost;
  if (wrap) {
    // The marks go around the phones in place; the phones give way at their end.
    const size_t marks = 2 * kWrapMark.size();
    // Each mark takes 3 bytes, so a capacity of 100 leaves 93 for the phones, and phones and marks
    // together stay one below the capacity.
    phones.Truncate(phones.capacity() > marks ? phones.capacity() - 1 - marks : 0);
    const size_t length = phones.size();
    phones.App(kWrapMark, kWrapMark);
    const std::span<char> text = phones.span();
    if (text.size() == length + marks) {
      // Both marks stand at the end by now. For "ab" the two letters move from 0 to 3, over the
      // first mark, and a mark is written at 0, which gives "◄ab◄". The ranges may overlap, hence
      // memmove.
      std::memmove(text.data() + kWrapMark.size(), text.data(), length);
      kWrapMark.copy(text.data(), kWrapMark.size());
    }
  }
  // Reached on success only; after a failure the next call tries the same reading again.
  ++current_;
  return kOk;
}

void MosyntWordAnaState::SkipToFirstOptimalReading() {
  const std::span<MosyntReading> readings = remaining();
  if (readings.empty()) return;
  // min_element gives the first of equals: costs 7, 4, 4 move current_ by one. The dearer readings
  // behind that one are still given later.
  const auto best = std::ranges::min_element(readings, {}, &MosyntReading::cost);
  current_ += size_t(best - readings.begin());
}

void tts_kx_mosynt_NumPOSListToPOSList(const KbSymTab& symtab, std::string_view ids,
                                       BoundedText& out) {
  out.Clear();
  size_t at = 0;
  for (TextArray<100> part; tts_kx_mosyntbase_GetSepPartStr(ids, at, kConsListSeparator, part);) {
    u32 id = 0;
    tts_kx_mosyntpal_StringToCard(part, id);
    if (!out.empty()) out.App(kConsListSeparator);
    tts_kx_mosyntkbsymtab_AppDecomprConsToString(symtab, id, out);
  }
}

ErrorCode tts_kx_mosynt_QZPlusMapping(MosyntEnv& env, const KbSymTab& symtab, const KbFst& fsts,
                                      std::string_view phones, BoundedText& out) {
  // `phones` must not be a view of `out`, which is emptied before `phones` is read.
  out.Clear();
  if (phones.starts_with(kZelmPrefix)) {
    out.Copy(phones);
    tts_kx_mosynt_RemoveInitSubstr(out, kZelmPrefix);
    return kOk;
  }
  if (kRawPrefix.size() < out.capacity()) out.App(kRawPrefix, phones);
  FstSeq sequence;
  KX_TRY(fsts.getFSTSeq(kPhonologySequence, sequence));
  KX_TRY(tts_kx_mosyntwordpho_QZPlusMapping(env, kTraceOff, symtab, sequence, out));
  // The prefix was put on for the mapping alone and comes off again, also when the sequence is too
  // short for a mapping and the text came back as it was.
  tts_kx_mosynt_RemoveInitSubstr(out, kRawPrefix);
  return kOk;
}

}  // namespace kx::mosynt
