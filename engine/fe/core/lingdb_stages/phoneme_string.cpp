/*
 * Turns the words of a sentence into one phoneme string and moves the markers from text positions
 * to positions in that string. A Builder has to be run as Begin, then AddWord for the spoken words
 * in order, then Finish. Each step takes its markers from the front of unmoved_, so no marker is
 * placed twice. Sentences without text get only their pauses, and their markers stay as they are.
 */
#include "fe/core/lingdb_stages/phoneme_string.h"

#include "common/base/numbers.h"
#include "common/sentence/text_edit.h"

namespace kx {
namespace {

// first_word opens a prompt with begin, and later_word carries it on. Any other word closes it
// with end, even another first_word, which then opens a new one.
struct PromptKind {
  WordType first_word;
  WordType later_word;
  std::string_view begin;
  std::string_view end;
};
constexpr PromptKind kPromptKinds[] = {
    {WORD_BEG_PROMPT, WORD_PROMPT, "\x10\x12", "\x12\x10"},
    {WORD_BEG_REC_PROMPT, WORD_REC_PROMPT, "\x10\x13", "\x13\x10"}};

u32 SumOfPauses(std::span<const MarkerT> markers) {
  u32 sum = 0;
  for (const MarkerT& marker : markers) {
    if (marker.type == MARKER_INSERT_PAUSE) sum += marker.value();
  }
  return sum;
}

// A pause of 0 gives "#" and one of 250 gives "#[250]".
ErrorCode AppendSilence(u32 pause, mrblstring& out) {
  return pause == 0 ? out.AppendChar('#') : out.AppendAll({"#[", tts_kx_QZ_utoa(pause), "]"});
}

// A '*' behind '-' marks a real word boundary and stays, so "a*b-*c" becomes "a-b-*c". The
// phonemes are changed in place.
void JoinInnerWords(std::span<char> phonemes) {
  for (size_t i = 1; i < phonemes.size(); ++i) {
    if (phonemes[i] == '*' && phonemes[i - 1] != '-') phonemes[i] = '-';
  }
}

class Builder {
 public:
  Builder(std::span<MarkerT> markers, mrblstring& out)
      : out_(out), base_(BasePosition(markers)), unmoved_(markers) {}

  ErrorCode Begin();
  ErrorCode AddWord(const Word& word);
  ErrorCode Finish();

 private:
  ErrorCode AppendSeparator();
  ErrorCode OpenPrompt(WordType type);
  ErrorCode ClosePrompt();
  void MoveMarkersTo(const Word& word, size_t pause_position);
  std::span<MarkerT> TakeMarkers(size_t count);

  mrblstring& out_;
  u32 base_;
  std::span<MarkerT> unmoved_;
  Word last_written_;
  const PromptKind* prompt_ = nullptr;
  // Each word overwrites this, so Finish sees only what the last one left.
  u32 pause_at_last_mark_ = 0;
};

// The markers at the very start stay there.
ErrorCode Builder::Begin() {
  return AppendSilence(SumOfPauses(TakeMarkers(LeadingMarkerCount(unmoved_))), out_);
}

ErrorCode Builder::AddWord(const Word& word) {
  // This comes before the test for phonemes, so a silent word closes a prompt too.
  if (prompt_ != nullptr && !word.Is(prompt_->later_word)) KX_TRY(ClosePrompt());
  const std::string_view phonemes = word.Text(LD_W_PHON);
  if (phonemes.empty()) {
    MoveMarkersTo(word, out_.size());
    return kOk;
  }

  const size_t separator = out_.size();
  const bool after_pause = last_written_.Has(LD_W_SILDUR);
  KX_TRY(AppendSeparator());
  KX_TRY(OpenPrompt(word.Type()));
  // With "#abc" written and a pause of 200, the separator "%#[200]" starts at 4 and ends at 11.
  // Markers up to the last pause marker go to 4, the others to 11 or behind the opening of a
  // prompt.
  MoveMarkersTo(word, after_pause ? separator : out_.size());
  last_written_ = word;
  return out_.Append(phonemes);
}

ErrorCode Builder::Finish() {
  KX_TRY(ClosePrompt());
  // The final silence is not yet appended, so this position lies just behind its '#'.
  for (MarkerT& marker : unmoved_) marker.cur_pos = base_ + u32(out_.size()) + 1;
  return AppendSilence(SumOfPauses(unmoved_) + pause_at_last_mark_, out_);
}

ErrorCode Builder::AppendSeparator() {
  if (!last_written_) return kOk;
  const std::optional<u16> pause = last_written_.Find(LD_W_SILDUR);
  return pause ? out_.AppendAll({"%#[", tts_kx_QZ_utoa(*pause), "]"}) : out_.Append("-*");
}

ErrorCode Builder::OpenPrompt(WordType type) {
  for (const PromptKind& kind : kPromptKinds) {
    if (kind.first_word != type) continue;
    prompt_ = &kind;
    return out_.Append(kind.begin);
  }
  return kOk;
}

ErrorCode Builder::ClosePrompt() {
  return prompt_ != nullptr ? out_.Append(std::exchange(prompt_, nullptr)->end) : kOk;
}

// The markers up to the word go to its phonemes, but those up to the last pause marker to the
// pause.
void Builder::MoveMarkersTo(const Word& word, size_t pause_position) {
  size_t count = 0;
  size_t before_pause = 0;
  // The sum is made in 64 bits so that it cannot wrap. The loop stops at the first marker behind
  // the word's start and so relies on markers sorted by position.
  while (count < unmoved_.size() && unmoved_[count].cur_pos <= u64{base_} + word.From()) {
    if (unmoved_[count++].type == MARKER_INSERT_PAUSE) before_pause = count;
  }
  const std::span<MarkerT> markers = TakeMarkers(count);
  for (size_t i = 0; i < count; ++i) {
    markers[i].cur_pos = base_ + u32(i < before_pause ? pause_position : out_.size());
  }
  // A word of one byte may be the closing punctuation mark: a pause before it ends the sentence.
  pause_at_last_mark_ = word.From() + 1 == word.To() ? SumOfPauses(markers) : 0;
}

std::span<MarkerT> Builder::TakeMarkers(size_t count) {
  // The shortened list is worked out before the exchange, which returns the old one, whose first
  // count markers are the ones taken.
  return std::exchange(unmoved_, unmoved_.subspan(count)).first(count);
}

}  // namespace

ErrorCode BuildPhonemeString(const Sentence& sentence, bool keep_inner_words, mrblstring& out) {
  out.Clear();
  Builder builder(sentence.Markers(), out);
  KX_TRY(builder.Begin());
  for (const Word word : sentence.SpokenWords()) {
    if (!keep_inner_words) JoinInnerWords(word.Array(LD_W_PHON));
    KX_TRY(builder.AddWord(word));
  }
  return builder.Finish();
}

ErrorCode BuildPauseString(std::span<const MarkerT> markers, mrblstring& out) {
  out.Clear();
  const size_t leading = LeadingMarkerCount(markers);
  const u32 first_pause = SumOfPauses(markers.first(leading));
  const u32 last_pause = SumOfPauses(markers.subspan(leading));
  if (first_pause == 0 && last_pause == 0) return kOk;
  // Once either pause is set both silences are written: 0 and 300 give "##[300]".
  KX_TRY(AppendSilence(first_pause, out));
  return AppendSilence(last_pause, out);
}

}  // namespace kx
