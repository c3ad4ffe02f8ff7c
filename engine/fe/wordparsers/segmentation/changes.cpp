/*
 * Carries what the grammar changed into the sentence's text, one syllable at a time. For each
 * syllable of the analysed words, one cursor finds its column in the old layers and another in the
 * new ones; a different reading is replaced, and a changed separator becomes an inserted or
 * removed space. Neither cursor can go back, so the words have to come in text order. Edits go
 * through SegSentence::Replace, which marks them so that RebuildMarkers finds the stretches
 * afterwards. A refused result puts back the copies taken beforehand.
 */
#include "fe/wordparsers/segmentation/changes.h"

#include "common/text/utf8.h"

namespace kx::wordseg {
namespace {

constexpr size_t kMaxWordBytes = 64;
constexpr std::string_view kSeparators = " *";
// Gives up the grammar's result, not the sentence.
constexpr ErrorCode kNotApplicable = kModule.Error(Reason::kValueRefused);

// U+00D7 and U+FF0A: the column of these signs is just their key.
bool IsMultiplicationSign(std::string_view group) { return group == "d700" || group == "0aff"; }

// A place in both layers of a pair. It only moves forward.
class ColumnCursor {
 public:
  explicit ColumnCursor(LayerPair layers) : rest_(layers) {}

  std::string_view keys() const { return rest_.keys; }

  // Moves on over whole characters, as many as the first `bytes` of the keys hold.
  void Advance(size_t bytes) {
    // The texts are cut first because TextBytes counts characters in the keys as they stand before
    // the cut.
    rest_.texts.remove_prefix(TextBytes(bytes));
    rest_.keys = Slice(rest_.keys, bytes);
  }

  bool SeekKey(std::string_view key) {
    const size_t found = keys().find(key);
    if (found != std::string_view::npos) Advance(found);
    return found != std::string_view::npos;
  }

  // With no separator ahead, find_first_of gives npos and the minimum lets the column reach to the
  // end of the keys.
  size_t ColumnLength() const { return std::min(keys().find_first_of(kSeparators), keys().size()); }

  // The text under the first `bytes` of the keys, without the `padding` characters.
  ErrorCode ReadSyllable(size_t bytes, std::string_view padding, mrblstring& syllable) const {
    // Tokens drops the padding and the remaining pieces are joined: under the key column 604f,
    // "ni3~" is read as "ni3".
    syllable.Clear();
    for (const std::string_view piece : Tokens(rest_.texts.substr(0, TextBytes(bytes)), padding))
      KX_TRY(syllable.Append(piece));
    return kOk;
  }

 private:
  // Keys and texts match by character, not by byte, so a length in one becomes a character count
  // and then a byte length in the other.
  size_t TextBytes(size_t key_bytes) const {
    return tts_kx_Utf8_LengthInBytes(rest_.texts,
                                     tts_kx_Utf8_LengthInUtf8chars(keys().substr(0, key_bytes)));
  }

  LayerPair rest_;
};

class ChangeApplier {
 public:
  ChangeApplier(LayerPair before, LayerPair after, SegSentence& sentence)
      : sentence_(sentence),
        log_(sentence.log),
        in_pinyin_(sentence.form == Form::kPinyin),
        before_(before),
        after_(after),
        in_(before),
        out_(after),
        old_(sentence.text.heap()),
        new_(sentence.text.heap()) {}

  ErrorCode Run() {
    for (const WordDef& word : sentence_.words) {
      if (word.bopomofo || word.group_count() == 0) continue;
      // Asked anew for each word, since earlier edits shift the text that follows.
      position_ = sentence_.Offset(word);
      KX_LOG(log_, kLogDetail, "DOING hexStr=%.*s posInSentStr=%zu", KX_SV(word.hex), position_);
      std::string_view characters = word.orthography;
      for (size_t group = 0; group < word.group_count(); ++group) {
        const std::string_view character =
            characters.substr(0, SyllableLength(characters, Form::kCharacters));
        characters.remove_prefix(character.size());
        // The key is what the first layer holds for the syllable: its hex group in the pinyin
        // form, otherwise the character itself.
        KX_TRY(ApplySyllable(in_pinyin_ ? word.Group(group) : character, word.Group(group)));
      }
    }
    return kOk;
  }

 private:
  ErrorCode Refuse(Event event, LogArguments arguments = {}) const {
    log_.OutPublic(event, arguments);
    return kNotApplicable;
  }

  ErrorCode ApplySyllable(std::string_view key, std::string_view group) {
    KX_LOG(log_, kLogDetail, "\t%s=%.*s", in_pinyin_ ? "thisHexStr" : "thisOrthStr", KX_SV(key));
    KX_TRY(ReadOldSyllable(key));
    // A space says that the word ends here, a joint that it goes on; '\0' means the end of the
    // layer, where there is no boundary to compare.
    const char old_separator = CharAt(in_.keys(), in_.ColumnLength());
    KX_TRY(ReadNewSyllable(key, group));
    KX_LOG(log_, kLogDetail, "processing words IN=_%s_ OUT=_%s_", old_.CStr(), new_.CStr());
    if (new_ != old_) KX_TRY(ReplaceReading());
    position_ += new_.size();
    KX_LOG(log_, kLogDetail, "posInSentStr=%zu", position_);

    out_.Advance(key.size());
    out_.Advance(out_.keys().find_first_not_of(kLayerFiller));
    if (old_separator != '\0') KX_TRY(ChangeBoundary(old_separator, CharAt(out_.keys(), 0)));
    // One character is enough for in_ to leave the start of the current key, so a repeated
    // syllable finds its next column and not the same one again. out_ stands on the separator and
    // steps over it.
    for (ColumnCursor* cursor : {&in_, &out_})
      cursor->Advance(tts_kx_utf8_GetNextUtf8Offset(cursor->keys(), 0));
    return kOk;
  }

  ErrorCode ReadOldSyllable(std::string_view key) {
    // An empty key would be found at once in whatever column comes next, so it is refused before
    // the search.
    if (key.empty() || !in_.SeekKey(key)) {
      return Refuse(Event::kSyllableLost,
                    {in_pinyin_ ? "hex1(first 4 chars)" : "orth1", in_.keys(),
                     in_pinyin_ ? "hex2" : "orth2", key, "OutL1", after_.keys});
    }
    const size_t start = before_.keys.size() - in_.keys().size();
    const size_t length = in_.ColumnLength();
    if (length > kMaxSyllableBytes)
      return Refuse(Event::kTooLong,
                    {"(L1InIdx)start position", start, "end position", start + length});
    return in_.ReadSyllable(length, "~", old_);
  }

  ErrorCode ReadNewSyllable(std::string_view key, std::string_view group) {
    if (!out_.SeekKey(key))
      return Refuse(Event::kSyllableLost,
                    {"hex1(first 4 chars)", out_.keys(), "hex2", group, "OutL1", after_.keys});
    const size_t start = after_.keys.size() - out_.keys().size();
    const size_t length = IsMultiplicationSign(group) ? key.size() : out_.ColumnLength();
    if (length > kMaxSyllableBytes)
      return Refuse(Event::kTooLong, {"start position", start, "end position", start + length});
    return out_.ReadSyllable(length, "~ ", new_);
  }

  // Only the pinyin form can take a new reading, and that reading must split completely into
  // syllables. Its length may differ, as Replace moves the rest of the text.
  ErrorCode ReplaceReading() {
    if (!in_pinyin_)
      return Refuse(Event::kBadReplacement,
                    {"original word", old_, "different from replacement word", new_});
    if (CountSyllables(new_, Form::kPinyin) == 0)
      return Refuse(Event::kBadReplacement, {"original pinyin", old_, "replacement pinyin", new_});
    KX_LOG(log_, kLogDetail, "updating pinyin from \"%s\" to \"%s\"", old_.CStr(), new_.CStr());
    // This fails with kFailure and not with the refusal code, so ApplyChanges hands the error on
    // instead of restoring the copies.
    if (const size_t size = sentence_.text.size(); position_ + old_.size() > size) {
      return log_.Fail(Event::kInconsistent, Reason::kFailure,
                       {"incorrect position detected : pos", position_, " - diff",
                        i64(new_.size()) - i64(old_.size()), "exceeds len", size});
    }
    if (MarkerT* word = sentence_.FindMarker(MARKER_WORD, position_))
      word->cur_len = u32(new_.size());
    KX_TRY(sentence_.Replace(position_, old_.size(), new_));
    KX_LOG(log_, kLogDetail, "AFTER pinyin rule      =\"%s\"", sentence_.text.CStr());
    return kOk;
  }

  // position_ is already past the new syllable. In "ni3hao3" a joint that became a space is
  // inserted at 3, giving "ni3 hao3" and position 4. Apart from space to joint and joint to space,
  // a change is refused.
  ErrorCode ChangeBoundary(char before, char after) {
    if (before == after) return kOk;
    if (before == ' ' && after == kSyllableJoint) return RemoveBoundary();
    if (before != kSyllableJoint || after != ' ' || position_ > sentence_.text.size())
      return Refuse(Event::kResultNotApplied);
    KX_LOG(log_, kLogDetail, "insert boundary at position %zu", position_);
    KX_TRY(sentence_.Replace(position_++, 0, " "));
    KX_LOG(log_, kLogDetail, "AFTER insert rule      =\"%s\" posInSentStr=%zu",
           sentence_.text.CStr(), position_);
    return kOk;
  }

  ErrorCode RemoveBoundary() {
    KX_LOG(log_, kLogDetail, "delete boundary at position %zu", position_);
    const std::string_view text = sentence_.text;
    const bool between_words =
        position_ > 0 && position_ + 1 < text.size() && text[position_] == ' ';
    // The length is measured from the space before to the space after, or to the ends of the text;
    // if rfind finds none, npos + 1 wraps to 0. For "ni3 hao3" at position 3 it is 8 - 0, with the
    // space itself counted in.
    if (!between_words || std::min(text.find(' ', position_ + 1), text.size()) -
                                  (text.rfind(' ', position_ - 1) + 1) >
                              kMaxWordBytes) {
      return Refuse(Event::kTooLong, {"deleting boundary at position", position_,
                                      "exceeds max pinyin length", kMaxWordBytes});
    }
    KX_TRY(sentence_.Replace(position_, 1, ""));
    // Replace marks as many bytes as it puts in, here none. The first byte of the second word is
    // therefore marked by hand, or a stretch whose sole change is the lost space would keep its
    // old markers.
    sentence_.regions[position_] = kChanged;
    sentence_.syllable_marks[position_] = ' ';
    KX_LOG(log_, kLogDetail, "AFTER delete rule      =\"%s\" posInSentStr=%zu",
           sentence_.text.CStr(), position_ - 1);
    return kOk;
  }

  SegSentence& sentence_;
  const Log& log_;
  bool in_pinyin_;
  LayerPair before_;
  LayerPair after_;
  ColumnCursor in_;
  ColumnCursor out_;
  size_t position_ = 0;  // of the current syllable in the text
  mrblstring old_;
  mrblstring new_;
};

}  // namespace

ErrorCode ApplyChanges(LayerPair before, LayerPair after, SegSentence& sentence) {
  const Heap heap = sentence.text.heap();
  mrblstring text(heap), regions(heap), syllable_marks(heap);
  Vector<MarkerT> markers(heap);
  // The edits work in place on these four members, so they are copied before the first one. The
  // words are not edited and need no copy.
  KX_TRY(text.Assign(sentence.text));
  KX_TRY(regions.Assign(sentence.regions));
  KX_TRY(syllable_marks.Assign(sentence.syllable_marks));
  KX_TRY(markers.Assign(sentence.markers));

  ErrorCode result = ChangeApplier(before, after, sentence).Run();
  if (result.ok()) result = RebuildMarkers(sentence);
  // Success and real errors leave here. Only a refusal goes on to the swaps, and it then counts as
  // success.
  if (result != kNotApplicable) return sentence.log.Report(result, Event::kResultNotApplied);

  sentence.log.OutPublic(Event::kInconsistent);
  KX_LOG(sentence.log, kLogDetail, "!! Restoring backup as post-processing fails !!");
  sentence.text.Swap(text);
  sentence.regions.Swap(regions);
  sentence.syllable_marks.Swap(syllable_marks);
  sentence.markers.Swap(markers);
  return kOk;
}

}  // namespace kx::wordseg
