/*
 * Carries out the edits that tags in the phonetic strings ask for. Word records are changed at
 * once, while changes to the sentence text are noted in one Edit per byte, so every pass works
 * with positions in the old text. Start sizes that list and has to come first;
 * AdjustSentenceAndMarkers builds the new text and a map from old to new positions, then moves
 * markers and records through it. The buffer text_ serves both for rebuilt phonetic strings and
 * for the new sentence text.
 */
#include "fe/prosody/common/word_editor.h"

#include "common/text/utf8.h"
#include "fe/prosody/common/phrasing.h"
#include "fe/prosody/common/words.h"

namespace kx::prosody {
namespace {

constexpr std::string_view kDeleteTag[] = {"{DEL}"};
constexpr std::string_view kCliticTags[] = {"{LPC}",  "{LEC}",  "{RPC}",  "{REC}",
                                            "{LPCC}", "{LECC}", "{RPCC}", "{RECC}"};
constexpr size_t kSplitMarkLength = kSplitMark.size() + 2;
constexpr size_t kMaxRebuiltPhonemes = 4999;

bool HasAny(std::string_view text, std::span<const std::string_view> tags) {
  return std::any_of(tags.begin(), tags.end(),
                     [&](std::string_view tag) { return Contains(text, tag); });
}

// On which sides a word leans on its neighbours.
struct Clitics {
  Clitics() = default;
  Clitics(std::string_view text, Word word) {
    const std::string_view phonemes = word.Text(LD_W_PHON);
    const auto tagged = [&](std::string_view always, std::string_view if_tied, size_t neighbour) {
      return Contains(phonemes, always) ||
             (CharAt(text, neighbour) == '_' && Contains(phonemes, if_tied));
    };
    // For a word at position 0 this wraps to the largest size_t, so CharAt has to cope with an
    // offset outside the text.
    const size_t before = size_t{word.From()} - 1;
    left_proclitic = tagged("{LPC}", "{LPCC}", before);
    left_enclitic = tagged("{LEC}", "{LECC}", before);
    right_proclitic = tagged("{RPC}", "{RPCC}", word.To());
    right_enclitic = tagged("{REC}", "{RECC}", word.To());
  }

  bool left_proclitic = false;
  bool left_enclitic = false;
  bool right_proclitic = false;
  bool right_enclitic = false;
};

// The offset behind `count` characters and the hyphens that follow them, if the word goes on there.
std::optional<size_t> SplitOffset(std::string_view word, int count) {
  size_t offset = 0;
  // Hyphens are passed without being counted. In "re-do" a count of 2 gives offset 3, so the
  // second part is "do"; a count of 0, or one that reaches the end, gives no split.
  for (; count > 0; --count) {
    offset = tts_kx_utf8_GetNextUtf8Offset(word, offset);
    while (CharAt(word, offset) == '-') ++offset;
  }
  return offset > 0 && offset < word.size() ? std::optional(offset) : std::nullopt;
}

// A second word starts later than these records, so inserting it behind the last of them keeps the
// records in order of their start.
Word LastRecordAtStartOf(Word word) {
  Word last = word;
  while (last.Next() && last.Next().From() == word.From()) last = last.Next();
  return last;
}

template <class T>
ErrorCode CopyField(Word source, Word target, ScalarField<LD_WORD_REC, T> field) {
  return source.Has(field) ? target.Set(field, source.Get(field)) : kOk;
}

template <class T>
ErrorCode CopyField(Word source, Word target, ArrayField<LD_WORD_REC, T> field) {
  return source.Has(field) ? target.SetArray(field, source.Array(field)) : kOk;
}

}  // namespace

// A field that the source lacks keeps the target's value. The span is copied too, so callers set
// the span they want afterwards.
ErrorCode hlp_CopyWordRec(Word source, Word target) {
  KX_TRY(CopyField(source, target, LD_W_TYPE));
  for (const auto field : {LD_W_FROMPOS, LD_W_TOPOS, LD_W_PRIORITY, LD_W_SILDUR, LD_W_OOV}) {
    KX_TRY(CopyField(source, target, field));
  }
  for (const auto field :
       {LD_W_PHON, LD_W_TNTAG, LD_W_POS, LD_W_CGN, LD_W_LNG, LD_W_HEXA, LD_W_MULTIPHON, LD_W_ORILNG,
        LD_W_PRM, LD_W_NLU, LD_W_SPTCHK, LD_W_SILTYPE}) {
    KX_TRY(CopyField(source, target, field));
  }
  return CopyField(source, target, LD_W_SGT);
}

ErrorCode WordEditor::Start(const Sentence& sentence) {
  sentence_ = sentence;
  edited_ = false;
  return edits_.Fill(sentence.Text().size(), Edit::kKeep);
}

void WordEditor::Mark(size_t position, Edit edit) {
  if (position >= edits_.size()) return;
  edits_[position] = edit;
  edited_ = true;
}

ErrorCode WordEditor::SetWithoutTags(Word word, std::span<const std::string_view> tags,
                                     std::string_view phonemes, std::string_view more_phonemes) {
  KX_TRY(text_.AssignAll({phonemes, more_phonemes}));
  // The limit applies to the string with its tags still in it. Without tags to remove, as in
  // SplitWord, the two parts are simply joined.
  text_.Truncate(kMaxRebuiltPhonemes);
  for (const std::string_view tag : tags) {
    for (size_t at = 0; (at = text_.view().find(tag, at)) != kNoOffset;) {
      // The search goes on at the same offset, since the next tag may have moved up to it.
      text_.Remove(at, tag.size());
    }
  }
  return word.Set(LD_W_PHON, text_);
}

ErrorCode WordEditor::DeleteWords() {
  for (Word next = RealWordFrom(sentence_.FirstWord()); next;) {
    const Word word = std::exchange(next, RealWordFrom(next.Next()));
    const std::string_view phonemes = word.Text(LD_W_PHON);
    if (!HasAny(phonemes, kDeleteTag)) continue;
    if (LiesInPrompt(sentence_, word.From())) {
      KX_TRY(SetWithoutTags(word, kDeleteTag, phonemes));
    } else {
      // The marks are made from the word's span, so they come before the record is deleted.
      MarkDeleted(word);
      KX_TRY(word.Delete());
    }
  }
  return kOk;
}

void WordEditor::MarkDeleted(Word word) {
  for (size_t position = word.From(); position < word.To(); ++position) {
    Mark(position, Edit::kDelete);
  }
  // One separator goes with the word, preferably the one behind it. Deleting "b" from "a b c"
  // drops bytes 2 and 3 and leaves "a c"; at the end of the text the blank in front goes instead.
  for (const size_t neighbour : {size_t{word.To()}, size_t{word.From()} - 1}) {
    if (Contains(" _", CharAt(sentence_.Text(), neighbour))) return Mark(neighbour, Edit::kDelete);
  }
}

ErrorCode WordEditor::SplitWords(PauseOfSplitWord pause) {
  // The loop comes to the inserted second word next, so a further mark in its phonemes splits it
  // again, counted from its own start.
  for (const Word word : RealWords(sentence_)) KX_TRY(SplitWord(word, pause));
  return kOk;
}

ErrorCode WordEditor::SplitWord(Word word, PauseOfSplitWord pause) {
  const std::string_view phonemes = word.Text(LD_W_PHON);
  const size_t mark = phonemes.find(kSplitMark);
  if (mark == kNoOffset) return kOk;
  const std::string_view head = phonemes.substr(0, mark);
  const std::string_view tail = Slice(phonemes, mark + kSplitMarkLength);
  const char digit = CharAt(phonemes, mark + kSplitMark.size());
  const bool well_formed = tts_kx_cstdlib_isdigit(digit) &&
                           CharAt(phonemes, mark + kSplitMarkLength - 1) == '}' && !tail.empty();
  // A malformed mark, or one with nothing behind it, is given a count of 0. That yields no offset,
  // and the mark is then dropped without a split.
  const std::optional<size_t> offset =
      SplitOffset(word.Orthography(), well_formed ? digit - '0' : 0);
  if (!offset || LiesInPrompt(sentence_, word.From())) return SetWithoutTags(word, {}, head, tail);

  const size_t split = word.From() + *offset;
  Word second;
  KX_TRY(LastRecordAtStartOf(word).InsertAfter(second));
  KX_TRY(hlp_CopyWordRec(word, second));
  // The copy already holds the pause and priority, so clearing them here leaves the pause at the
  // old end of the word.
  if (pause == PauseOfSplitWord::kMoves && word.Get(LD_W_SILDUR) != 0) {
    KX_TRY(word.Set(LD_W_SILDUR, 0));
    KX_TRY(word.Set(LD_W_PRIORITY, kNoPhrase));
  }
  // The second word takes its end and its phonemes from the first, so both must be set before the
  // first word is shortened.
  KX_TRY(second.SetSpan(split, word.To()));
  KX_TRY(second.Set(LD_W_PHON, tail));
  KX_TRY(word.SetSpan(word.From(), split));
  Mark(split, Edit::kInsertBlank);
  return word.Set(LD_W_PHON, head);
}

ErrorCode WordEditor::JoinClitics() {
  const std::string_view text = sentence_.Text();
  Word previous;
  Clitics before;
  for (Word next = RealWordFrom(sentence_.FirstWord()); next;) {
    const Word word = std::exchange(next, RealWordFrom(next.Next()));
    const Clitics own(text, word);
    const bool proclitic = before.right_proclitic || own.left_proclitic;
    const bool enclitic = before.right_enclitic || own.left_enclitic;
    // This is kept even when the word is joined below and its record deleted, because its
    // right-hand tags decide whether the next word joins as well. As `previous` stays the same
    // then, a chain of words gathers in the leftmost record.
    before = own;
    if (previous && (proclitic || enclitic) && !LiesInPrompt(sentence_, previous.From()) &&
        !LiesInPrompt(sentence_, word.From())) {
      KX_TRY(Join(previous, word, proclitic));
      continue;
    }
    const std::string_view phonemes = word.Text(LD_W_PHON);
    if (HasAny(phonemes, kCliticTags)) KX_TRY(SetWithoutTags(word, kCliticTags, phonemes));
    previous = word;
  }
  return kOk;
}

ErrorCode WordEditor::Join(Word left, Word right, bool proclitic) {
  // Saved because copying the right word's fields for a proclitic overwrites the left word's
  // start.
  const u16 from = left.From();
  const std::string_view left_phonemes = left.Text(LD_W_PHON);
  // Words that touch have no separator to lose, though a split may have asked for one.
  if (left.To() < right.From()) {
    Mark(right.From() - 1, Edit::kDelete);
  } else {
    Mark(right.From(), Edit::kKeep);
  }
  if (proclitic) KX_TRY(hlp_CopyWordRec(right, left));
  KX_TRY(SetWithoutTags(left, kCliticTags, left_phonemes, right.Text(LD_W_PHON)));
  KX_TRY(left.SetSpan(from, right.To()));
  return right.Delete();
}

ErrorCode WordEditor::BuildText() {
  const std::string_view old_text = sentence_.Text();
  KX_TRY(positions_.Resize(edits_.size() + 1));
  text_.Clear();
  for (size_t i = 0; i < edits_.size(); ++i) {
    if (edits_[i] == Edit::kInsertBlank) KX_TRY(text_.AppendChar(' '));
    // Taken after an inserted blank, so it is where the byte itself lands. Splitting "abcd" at 2
    // gives "ab cd" and the positions 0, 1, 3, 4, 5. A deleted byte gets the position of whatever
    // follows it.
    positions_[i] = u32(text_.size());
    if (edits_[i] != Edit::kDelete) KX_TRY(text_.AppendChar(CharAt(old_text, i)));
  }
  positions_.back() = u32(text_.size());
  return kOk;
}

size_t WordEditor::NewStart(size_t position) const {
  return positions_[std::min(position, edits_.size())];
}

size_t WordEditor::NewEnd(size_t position) const {
  // An end must stay in front of the inserted blank. In "ab cd" the old position 2 is a start at 3
  // but an end at 2.
  const bool blank_inserted = position < edits_.size() && edits_[position] == Edit::kInsertBlank;
  return NewStart(position) - (blank_inserted ? 1 : 0);
}

ErrorCode WordEditor::AdjustSentenceAndMarkers() {
  // Clearing the flag makes a second call do nothing. The edits themselves remain, so Start is
  // needed before another round.
  if (!std::exchange(edited_, false)) return kOk;
  KX_TRY(BuildText());
  KX_TRY(sentence_.Set(LD_SE_TEXT, text_));

  const std::span<MarkerT> markers = sentence_.Markers();
  const u32 base = BasePosition(markers);
  for (MarkerT& marker : markers) {
    // Marker positions count from the base, unlike those of the word records, so the base is taken
    // off for the lookup and added again.
    if (marker.cur_pos >= base) marker.cur_pos = base + u32(NewStart(marker.cur_pos - base));
  }
  if (!markers.empty()) markers.front().cur_len = u32(text_.size());

  for (Word next = sentence_.FirstWord(); next;) {
    const Word record = std::exchange(next, next.Next());
    const size_t from = NewStart(record.From());
    const size_t to = NewEnd(record.To());
    // A record whose bytes were all deleted has both ends at the same new position.
    KX_TRY(from < to ? record.SetSpan(from, to) : record.Delete());
  }
  return kOk;
}

}  // namespace kx::prosody
