/*
 * Fills the working sentence and keeps the lookups that the passes use. Words are appended one at
 * a time, each with a row of slots, one for each domain, while composed texts go into a pool that
 * Reset frees for reuse. The POS string is a snapshot: SetPos does not touch it, so
 * CreatePOSString has to run again before matches against it see new tags.
 */
#include "fe/prosody/pandp/sentence/pandp_sentence.h"

namespace kx::prosody::pandp {

void PandPSentence::Reset(std::string_view sentence_text) {
  text_ = sentence_text;
  phrase_type_.reset();
  words_.Clear();
  slots_.Clear();
  // The strings stay allocated and Store overwrites them, so views from earlier Store calls end
  // here.
  stored_count_ = 0;
  first_word_at_.Clear();
}

ErrorCode PandPSentence::AddWord(Word record) {
  const u16 from = record.From();
  if (from >= first_word_at_.size()) KX_TRY(first_word_at_.Resize(from + 1, kNoWord));
  KX_TRY(slots_.Resize((size() + 1) * rules_.domain_count));
  KX_TRY(words_.Emplace());
  if (first_word_at_[from] == kNoWord) first_word_at_[from] = u32(size() - 1);
  back().from = record.From();
  back().to = record.To();
  back().transcription = record.Text(LD_W_PHON);
  SetOrt(size() - 1, record.Orthography());
  return kOk;
}

ErrorCode PandPSentence::Store(std::initializer_list<std::string_view> pieces, Text& stored) {
  if (stored_count_ == stored_.size()) KX_TRY(stored_.Emplace(rules_.heap));
  KX_TRY(stored_[stored_count_].AssignAll(pieces));
  stored = stored_[stored_count_++].view();
  return kOk;
}

size_t PandPSentence::FindWordAt(i32 from) const {
  const u32* word = from >= 0 ? first_word_at_.GetElemAt(size_t(from)) : nullptr;
  return word != nullptr && *word != kNoWord ? *word : size();
}

void PandPSentence::AddSpan(size_t domain, size_t first, size_t last, Text label) {
  PandPSpan& start = At(first, domain).span;
  PandPSpan& end = At(last, domain).span;
  start.starts = end.ends = true;
  // The end points back to the start, which alone gets the last word and the label.
  start.first = end.first = u32(first);
  start.last = u32(last);
  start.label = label;
}

// The name NP over words 2 to 4 gives B-NP, I-NP, I-NP, each with phr_range 2; the name O stays
// bare.
ErrorCode PandPSentence::AddPHRRange(size_t first, size_t last, std::string_view name) {
  for (size_t i = first; i <= last; ++i) {
    const std::string_view place = i == first ? kBeginTag : kInsideTag;
    KX_TRY(Store({name == kOutsideTag ? "" : place, name}, words_[i].tmphr));
    words_[i].phr_range = first;
  }
  return kOk;
}

ErrorCode PandPSentence::CreatePOSString() {
  pos_string_.Clear();
  pos_offsets_.Clear();
  for (size_t i = 0; i < size(); ++i) {
    if (i > 0) KX_TRY(pos_string_.AppendChar(' '));
    // Taken behind the blank: DT NN gives the offsets 0 and 3.
    KX_TRY(pos_offsets_.Add(pos_string_.size()));
    KX_TRY(pos_string_.Append(Pos(i)));
  }
  pos_subject_ = RegexSubject(pos_string_);
  return kOk;
}

}  // namespace kx::prosody::pandp
