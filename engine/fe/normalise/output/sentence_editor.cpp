/*
 * Turns the pieces that the rules returned into edits of the sentence. `RewriteText` builds the
 * new text beside the old one and notes a `Change` for each piece that differs; `MoveWords` and
 * `MoveMarkers` use these to map old offsets to new ones. Joins are only collected at first, and
 * `JoinWords` carries them out once the records hold new offsets. The changes start from old
 * offsets, so records and markers may be moved just once per sentence.
 */
#include "fe/normalise/output/sentence_editor.h"

namespace kx::normout {
namespace {

// Word numbers are kept as `u8` in `joins_`, where 256 would wrap to 0.
constexpr size_t kLastJoinableWord = 255;

// The rules' text comes without fillers, so a filler character that the sentence itself holds must
// not count as a change. Only `old` is stripped: a filler in `text` would make the two differ.
bool EqualButForFillers(std::string_view old, std::string_view text) {
  for (const char ch : old) {
    if (ch == kLayerFiller) continue;
    if (!text.starts_with(ch)) return false;
    text.remove_prefix(1);
  }
  return text.empty();
}

}  // namespace

ErrorCode SentenceEditor::Apply(const Sentence& sentence) {
  sentence_ = sentence;
  KX_TRY(RewriteText());
  if (text_.size() >= kMaxFieldCount) return kLingdbModule.Error(Reason::kNoRoom);
  KX_TRY(MoveWords());
  // Needs the moved records, as it edits `text_` at their offsets, and must come before `text_` is
  // stored. It swaps single bytes, so no offset shifts.
  KX_TRY(JoinWords());
  KX_TRY(sentence.Set(LD_SE_TEXT, text_));
  KX_LOG(log_, kLogDetail, "new SE_TEXT : %s", text_.CStr());
  MoveMarkers();
  return kOk;
}

ErrorCode SentenceEditor::RewriteText() {
  text_.Clear();
  changes_.Clear();
  joins_.Clear();
  copied_ = 0;
  tag_cursor_ = sentence_.FirstWord();
  const std::span<const Piece> pieces = layers_.pieces();
  for (size_t index = 0; index < pieces.size(); ++index) {
    const Piece& piece = pieces[index];
    const std::string_view text = output_.TextOf(index);
    if (!piece.is_separator) {
      const std::string_view old = Between(sentence_.Text(), piece.from, piece.to);
      const bool same = EqualButForFillers(old, text);
      const size_t number = index / 2;  // words and separators alternate
      KX_LOG(log_, kLogDetail, "COMPARE WORD[%zu] \"%.*s\" and \"%.*s\"", number, KX_SV(text),
             KX_SV(old));
      if (same) continue;
      KX_LOG(log_, kLogDetail, "   UPDATE WORD[%zu] \"%.*s\" and \"%.*s\"", number, KX_SV(text),
             KX_SV(old));
      KX_TRY(RewritePiece(piece, text));
    } else if (Contains(text, kJoinMark)) {
      // A separator inside one record has the same word number as the piece before it, and there
      // is nothing to join there.
      const bool between_records = pieces[index - 1].word != piece.word;
      if (between_records && MayJoin(piece.word)) KX_TRY(joins_.Add(u8(piece.word)));
    } else if (piece.from < piece.to) {
      // Not reached for words that touch: their blank exists only in the layers and must not get
      // into the text.
      KX_TRY(RewritePiece(piece, text));
    }
  }
  return text_.Append(Slice(sentence_.Text(), copied_));
}

ErrorCode SentenceEditor::RewritePiece(const Piece& piece, std::string_view text) {
  KX_TRY(word_.Assign(text));
  KX_TRY(StoreTags(piece.from));
  for (size_t at; (at = word_.view().find(kJoinMark)) != kNoOffset;) {
    KX_TRY(word_.Replace(at, kJoinMark.size(), "-"));
  }
  const std::string_view source = sentence_.Text();
  // With its tag moved out, "ten▲pl▼" is "ten" again: the record got the tag, but the text has no
  // change to note.
  if (EqualButForFillers(Between(source, piece.from, piece.to), word_)) return kOk;

  KX_TRY(text_.Append(Between(source, copied_, piece.from)));
  KX_TRY(changes_.Add({piece.from, piece.to, text_.size(), text_.size() + word_.size()}));
  copied_ = piece.to;
  return text_.Append(word_);
}

// Moves the tags out of the word, each into the next case and gender record.
ErrorCode SentenceEditor::StoreTags(size_t word_start) {
  for (size_t open; (open = word_.view().find(kAnnotationOpen)) != kNoOffset;) {
    while (tag_cursor_ && !(tag_cursor_.Is(WORD_CASEGENDER) && tag_cursor_.From() >= word_start)) {
      tag_cursor_ = tag_cursor_.Next();
    }
    const size_t close = word_.view().find(kAnnotationClose, open);
    if (close == kNoOffset || !tag_cursor_) {
      return log_.Fail(Event::kWrongGrammar, Reason::kBadArgument,
                       {"message", "Wrong normout depes grammar"});
    }
    // The tag is read out of `word_`, so it must be stored before `Remove` takes it away.
    KX_TRY(tag_cursor_.Set(LD_W_TNTAG, Between(word_, open + kAnnotationOpen.size(), close)));
    tag_cursor_ = tag_cursor_.Next();
    word_.Remove(open, close + kAnnotationClose.size() - open);
  }
  return kOk;
}

bool SentenceEditor::MayJoin(size_t word) const {
  if (word > kLastJoinableWord) return false;
  const Word first = layers_.words()[word - 1];
  const Word second = layers_.words()[word];
  const std::span<const MarkerT> markers = sentence_.Markers();
  const auto separates = [&](const MarkerT& marker) {
    const size_t offset = OffsetOf(marker, BasePosition(markers));
    return SeparatesWords(marker.type) && offset > first.From() && offset < second.To();
  };
  return std::ranges::none_of(markers, separates) && !LiesInPrompt(sentence_, first.From()) &&
         !LiesInPrompt(sentence_, second.From());
}

const SentenceEditor::Change* SentenceEditor::LastChangeBefore(size_t position) const {
  // `changes_` is in text order. A change that starts exactly at `position` does not count, so the
  // start of a changed word moves only with the changes before it.
  const Change* behind = std::ranges::lower_bound(changes_, position, {}, &Change::from);
  return behind == changes_.begin() ? nullptr : behind - 1;
}

// A position inside a changed word keeps its distance from the word's end.
size_t SentenceEditor::Moved(size_t position) const {
  const Change* change = LastChangeBefore(position);
  if (change == nullptr) return position;
  // If bytes 4 to 9 became 4 to 6, position 9 gives max(15, 13) - 9 = 6, and 5 gives max(11, 13) -
  // 9 = 4, so nothing falls before the new start. Subtracting last keeps the unsigned values from
  // wrapping.
  return std::max(position + change->new_to, change->new_from + change->to) - change->to;
}

ErrorCode SentenceEditor::MoveWords() const {
  for (const Word word : sentence_.Words()) {
    const size_t from = Moved(word.From());
    const size_t to = Moved(word.To());
    KX_LOG(log_, kLogDetail, "WORDREC[%d] %d,%d --> %zu,%zu", word.id(), word.From(), word.To(),
           from, to);
    if (from != word.From() || to != word.To()) KX_TRY(word.SetSpan(from, to));
  }
  return kOk;
}

// A marker inside a changed word keeps its distance from the word's start, but one on the last
// byte, which usually is punctuation, from its end.
void SentenceEditor::MoveMarkers() const {
  const std::span<MarkerT> markers = sentence_.Markers();
  const u32 base = BasePosition(markers);
  for (MarkerT& marker : markers.subspan(LeadingMarkerCount(markers))) {
    const size_t offset = OffsetOf(marker, base);
    const Change* change = LastChangeBefore(offset);
    const bool inside = change != nullptr && offset + 1 < change->to;
    // If bytes 4 to 9 became 4 to 6, a marker at 6 would stay at 6, past the new word's last byte;
    // the cap, `Moved(8)` = 5, holds it on that byte.
    marker.cur_pos = u32(
        base + (inside ? std::min(change->new_from + offset - change->from, Moved(change->to - 1))
                       : Moved(offset)));
  }
  if (!markers.empty()) markers.front().cur_len = u32(text_.size());
}

ErrorCode SentenceEditor::JoinWords() {
  std::span<const u8> joins = joins_.span();
  Word current;
  for (size_t index = 0; index < layers_.words().size(); ++index) {
    // `current` stays the head of a chain: joins 1 and 2 both go into word 0. `joins_` is
    // ascending, so looking at its front is enough.
    if (!joins.empty() && joins.front() == index) {
      KX_TRY(Join(current, layers_.words()[index]));
      joins = joins.subspan(1);
    } else {
      current = layers_.words()[index];
    }
    // Such a transcription is that of several words, which the text must show too.
    if (Contains(current.Text(LD_W_PHON), "-*")) {
      const size_t end = std::min<size_t>(current.To(), text_.size());
      std::replace(text_.begin() + std::min<size_t>(current.From(), end), text_.begin() + end, '-',
                   '_');
    }
  }
  return kOk;
}

ErrorCode SentenceEditor::Join(Word first, Word second) {
  const size_t separator = size_t{second.From()} - 1;
  // Words at 0 to 3 and 4 to 9 get a '-' at byte 3 and become one record from 0 to 9. Where two
  // words touch, the check spares a letter that ends the first.
  if (IsWordSeparator(CharAt(text_, separator))) text_[separator] = '-';
  KX_TRY(word_.AssignAll({first.Text(LD_W_PHON), "-", second.Text(LD_W_PHON)}));
  KX_TRY(first.Set(LD_W_PHON, word_));
  KX_TRY(first.Set(LD_W_TOPOS, second.To()));
  if (const std::optional<u16> pause = second.Find(LD_W_SILDUR))
    KX_TRY(first.Set(LD_W_SILDUR, *pause));
  return second.Delete();
}

}  // namespace kx::normout
