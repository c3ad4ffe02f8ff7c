/*
 * Edits the text and markers of phonetic regions, each running from its opening marker to the next
 * type-of-input marker. Separating regions and merging their words change only markers and have to
 * come before the alphabets are rewritten. HandleExtendedToi comes after that, because it picks
 * regions by the engine's own alphabet type, and it has a WrittenRegion change text and markers
 * together. Positions count from the sync marker at index 0, so that marker must be there.
 */
#include "fe/input/word/phonetic_regions.h"

#include "common/base/mrblstring.h"
#include "common/text/char_class.h"
#include "fe/input/blocks/marked_text.h"
#include "fe/input/blocks/marker_lists.h"

namespace kx {
namespace {

constexpr char kWordJoiner = '-';

bool IsBlankAt(std::string_view text, size_t position) {
  return tts_kx_utf8_BelongsToSet(CharClass::kBlank, text, position);
}

// Accepts the words that begin from one current position up to another.
auto IsWordIn(u32 from, u32 to) {
  // The bounds are captured by value, so the test stays the same while the markers they came from
  // are moved or removed.
  return [=](const IntMarkerT& marker) {
    return marker.type == MARKER_WORD && marker.cur_pos >= from && marker.cur_pos < to;
  };
}

void RemoveLaterWords(MarkerBlock& markers, size_t kept, u32 to) {
  const auto in_region = IsWordIn(markers[kept].cur_pos, to);
  markers.Truncate(std::remove_if(markers.begin() + kept + 1, markers.end(), in_region) -
                   markers.begin());
}

// Gives the written text as many words as the phonemes have: surplus words are joined to the last
// one that counts, and missing ones are placeholders.
ErrorCode FitWrittenText(std::string_view written, size_t wanted, TextBlock& fitted) {
  fitted.Clear();
  written = TrimClass(written, CharClass::kBlankOrUnderscore);
  size_t words = 0;
  bool in_word = false;
  for (size_t at = 0, next = 0; at < written.size(); at = next) {
    next = tts_kx_utf8_GetNextUtf8Offset(written, at);
    const bool separates = tts_kx_utf8_BelongsToSet(CharClass::kBlankOrUnderscore, written, at);
    if (!separates && !in_word) ++words;
    in_word = !separates;
    // Words are counted as they begin, so separators become joiners once the last wanted word has
    // begun. "New York City" gives "New York-City" for two words, "New-York-City" for one, and for
    // four it gets one placeholder.
    KX_TRY(separates && words >= wanted ? fitted.Add(kWordJoiner)
                                        : fitted.Append(written.substr(at, next - at)));
  }
  for (; words < wanted; ++words) KX_TRY(fitted.Append(kPhoneticPlaceholder));
  return kOk;
}

// One phonetic region that has a written text.
class WrittenRegion {
 public:
  // The maximum makes the region empty, not negative, if the closer's offset lies before the
  // opener's.
  WrittenRegion(DataContainer& data, size_t opener)
      : data_(data),
        markers_(data.out_markers),
        opener_(opener),
        closer_(OutputText(data).NextTypeOfInput(opener)),
        start_(OutputText(data).OffsetAt(opener)),
        end_(std::max(start_, OutputText(data).OffsetAt(closer_))) {}

  // `tn_type` is the string of the kind of normalisation before the region, if one was set.
  ErrorCode Handle(std::optional<u32> tn_type) {
    // The order matters. The phonemes are read before the written text overwrites them, the word
    // is split while the old positions still hold, and the normalisation marker goes in before the
    // blanks, which leave it in place. The word is measured last, on the final text.
    size_t words = 0;
    KX_TRY(MovePhonemesIntoMarker(words));
    if (words > 0) KX_TRY(SplitWordAtStart());
    KX_TRY(ReplaceByWrittenText(words));
    // Without phonemes the written text is ordinary text, and its word may run on into what
    // follows: "Bob" before "by" is measured as "Bobby", unless another phonetic region begins
    // there.
    if (words == 0) {
      MeasureFirstWord(NextRegionStart());
      markers_[opener_].type = MARKER_UNDEF;
      return kOk;
    }
    if (!HasTnMarkerAtEnd()) KX_TRY(InsertTnMarker(tn_type));
    KX_TRY(SetOffByBlanks());
    if (const std::optional<size_t> word = MeasureFirstWord(data_.out_text.size()))
      RemoveLaterWords(markers_, *word, PositionOf(end_));
    return kOk;
  }

 private:
  u32 PositionOf(size_t offset) const { return OutputText(data_).PositionOf(offset); }

  // Leaves `words` at 0 and the opener unchanged if the region names no alphabet or holds no
  // phonetic word. Otherwise the opener itself becomes the MARKER_SET_PHON and keeps its
  // extension, from which the written text is read later.
  ErrorCode MovePhonemesIntoMarker(size_t& words) {
    IntMarkerT& opener = markers_[opener_];
    if (opener.extension_alphabet == PhoneticAlphabet::kNone) return kOk;
    const std::string_view phonemes =
        TrimClass(data_.out_text.view().substr(start_, end_ - start_), CharClass::kBlank);
    words = tts_kx_utf8_countNbrOfPhonWords(phonemes).count;
    if (words == 0) return kOk;
    u32 offset = 0;
    KX_TRY(data_.strings.AddString(phonemes, offset));
    opener.type = MARKER_SET_PHON;
    opener.arg = offset;
    return kOk;
  }

  // A blank is about to part the region from a word that runs into it.
  ErrorCode SplitWordAtStart() {
    const IntMarkerT& opener = markers_[opener_];
    const size_t index = OutputText(data_).Find(1, [&](const IntMarkerT& marker) {
      return marker.type == MARKER_WORD && marker.cur_pos < opener.cur_pos &&
             marker.cur_end() > opener.cur_pos;
    });
    if (index == markers_.size()) return kOk;
    // The opener's own stretch of the reference text goes to neither part. A word at 0 with
    // current length 10 and an opener at 4 give lengths 4 and 6. If the word's reference is 0 to
    // 20 and the opener's 4 to 10, the head gets 0 to 4 and the tail 10 to 20.
    IntMarkerT& head = markers_[index];
    IntMarkerT tail = head;
    tail.cur_pos = opener.cur_pos;
    tail.cur_len = head.cur_end() - tail.cur_pos;
    tail.ref_pos = std::min(opener.ref_end(), head.ref_end());
    tail.ref_len = head.ref_end() - tail.ref_pos;
    head.cur_len -= tail.cur_len;
    head.ref_len = std::max(opener.ref_pos, head.ref_pos) - head.ref_pos;
    // The tail goes in before the closer, so the closer's index moves up by one.
    ++closer_;
    return markers_.AddElemAt(opener_ + 1, tail);
  }

  ErrorCode ReplaceByWrittenText(size_t words) {
    TextBlock& written = data_.work_text;
    KX_TRY(FitWrittenText(markers_[opener_].extension, words, written));
    KX_TRY(data_.out_text.Replace(start_, end_ - start_, written.view()));
    // AdjustMarkerPositions compares word ends with the end of the sync marker, so the new length
    // has to be set first.
    markers_[0].cur_len = u32(data_.out_text.size());
    const size_t settings =
        GatherSettingsAtEnd(markers_.span(), opener_ + 1, closer_, start_, end_);
    // The words of a region that its rewriting emptied stand at its start, and stay there.
    const size_t first_behind = start_ == end_ ? closer_ : opener_ + 1;
    AdjustMarkerPositions(markers_.span(), first_behind, start_, end_,
                          i32(written.size()) - i32(end_ - start_));
    end_ = start_ + written.size();
    // The adjustment drew the gathered settings to the region's start, and they belong at its new
    // end.
    for (IntMarkerT& marker : markers_.span().subspan(closer_ - settings, settings))
      marker.cur_pos = PositionOf(end_);
    return kOk;
  }

  // Gives the region's word at its start the length that it has now, up to `limit` at most, and
  // returns its index. A word of a region before it that rewriting emptied may stand there too.
  std::optional<size_t> MeasureFirstWord(size_t limit) {
    const MarkedText sentence = OutputText(data_);
    // Only a word exactly at the start matches. Searching from behind the opener passes over the
    // words of an earlier region at the same position.
    const size_t word =
        sentence.Find(opener_ + 1, IsWordIn(PositionOf(start_), PositionOf(start_ + 1)));
    if (word == markers_.size()) return std::nullopt;
    size_t end = start_;
    while (end < limit && !IsBlankAt(sentence.text, end)) ++end;
    markers_[word].cur_len = u32(end - start_);
    return word;
  }

  // Where the next phonetic region begins, when one begins right behind the written text; else the
  // end of the text. The written text is a word of its own.
  size_t NextRegionStart() const {
    const MarkedText sentence = OutputText(data_);
    for (size_t index = closer_; index < markers_.size(); ++index) {
      const IntMarkerT& marker = markers_[index];
      if (sentence.OffsetOf(marker) > end_) break;
      if (marker.type == MARKER_SET_TYPE_OF_INPUT &&
          (marker.value() != UTOI_ORTH || marker.extension != nullptr))
        return end_;
    }
    return sentence.text.size();
  }

  bool HasTnMarkerAtEnd() const {
    return std::any_of(markers_.begin(), markers_.end(), [&](const IntMarkerT& marker) {
      return marker.type == MARKER_SET_TN && marker.cur_pos == PositionOf(end_);
    });
  }

  // Returns to the normalisation that held before the region, or else to the normal one.
  // Afterwards `closer_` is the index of the new marker, and the steps that follow do not read it.
  ErrorCode InsertTnMarker(std::optional<u32> tn_type) {
    u32 offset = tn_type.value_or(kNoString);
    if (!tn_type)
      KX_TRY(data_.strings.FindOrAddString(tts_kx_getMarkerArgStr(ReadoutArg::kNormal), offset));
    const IntMarkerT* closer = markers_.GetElemAt(closer_);
    return markers_.AddElemAt(closer_,
                              {.origin = MarkerOrigin::kSystem,
                               .type = MARKER_SET_TN,
                               .ref_pos = closer ? closer->ref_pos : markers_.back().ref_end(),
                               .cur_pos = PositionOf(end_),
                               .arg = offset});
  }

  ErrorCode SetOffByBlanks() {
    const TextBlock& text = data_.out_text;
    if (start_ > 0 && !IsBlankAt(text.view(), start_ - 1)) {
      // The blank takes the old start and pushes the opener and the region's words along, so both
      // offsets step over it.
      KX_TRY(InsertBlank(start_++));
      ++end_;
    }
    // A blank on either side of the end is enough. An inserted one lies outside the region, so
    // `end_` stays as it is.
    const bool touches =
        end_ < text.size() && !IsBlankAt(text.view(), end_) && !IsBlankAt(text.view(), end_ - 1);
    return touches ? InsertBlank(end_) : kOk;
  }

  // A MARKER_SET_TN at the place stays before the blank.
  ErrorCode InsertBlank(size_t offset) {
    KX_TRY(data_.out_text.AddElemAt(offset, ' '));
    const u32 position = PositionOf(offset);
    for (IntMarkerT& marker : markers_.span().subspan(1)) {
      if (marker.cur_pos > position || (marker.cur_pos == position && marker.type != MARKER_SET_TN))
        ++marker.cur_pos;
    }
    ++markers_[0].cur_len;
    return kOk;
  }

  DataContainer& data_;
  MarkerBlock& markers_;
  size_t opener_;  // indexes of markers; there may be none that closes the region
  size_t closer_;
  size_t start_;  // offsets in the text
  size_t end_;
};

}  // namespace

ErrorCode SeparatePhoneticRegions(MarkerBlock& markers) {
  PhoneticRegionWalk walk(PhoneticRegionWalk::Regions::kEveryAlphabet);
  for (size_t index = 1; index < markers.size(); ++index) {
    const IntMarkerT marker = markers[index];
    if (walk.Take(marker) != PhoneticRegionWalk::Step::kClosesAndOpens) continue;
    // The index steps onto the marker that was pushed back and the loop then passes it, so the
    // walk neither takes it twice nor sees the inserted one.
    KX_TRY(markers.AddElemAt(index++, {.origin = MarkerOrigin::kSystem,
                                       .type = MARKER_SET_TYPE_OF_INPUT,
                                       .ref_pos = marker.ref_pos,
                                       .cur_pos = marker.cur_pos,
                                       .arg = u32{UTOI_ORTH}}));
  }
  return kOk;
}

void PreProcessExtendedTOIWords(DataContainer& data) {
  for (size_t opener = 1; opener < data.out_markers.size(); ++opener) {
    const MarkedText sentence = OutputText(data);
    const IntMarkerT& marker = sentence.markers[opener];
    if (marker.type != MARKER_SET_TYPE_OF_INPUT || marker.value() < UTOI_PHON_XTS) continue;
    const u32 end = sentence.PositionOf(sentence.OffsetAt(sentence.NextTypeOfInput(opener)));
    const auto in_region = IsWordIn(marker.cur_pos, end);
    const size_t first = sentence.Find(1, in_region);
    if (first == sentence.markers.size()) continue;

    IntMarkerT& word = sentence.markers[first];
    const auto last = std::find_if(sentence.markers.rbegin(), sentence.markers.rend(), in_region);
    // Words at 5 with length 3 and at 9 with length 4 become one at 5 with length 8. RewriteRegion
    // gives a region's words the length of all its phonemes, so two words left here would both
    // cover the whole.
    word.cur_len = last->cur_end() - word.cur_pos;
    word.ref_len = last->ref_end() - word.ref_pos;
    RemoveLaterWords(data.out_markers, first, end);
  }
}

ErrorCode HandleExtendedToi(DataContainer& data) {
  std::optional<u32> tn_type;
  for (size_t index = 1; index < data.out_markers.size(); ++index) {
    const IntMarkerT& marker = data.out_markers[index];
    if (marker.type == MARKER_SET_TN) tn_type = marker.value();
    if (IsTypeOfInput(marker, UTOI_PHON_QZP) && marker.extension != nullptr)
      KX_TRY(WrittenRegion(data, index).Handle(tn_type));
  }
  return kOk;
}

size_t GatherSettingsAtEnd(std::span<IntMarkerT> markers, size_t first, size_t last, size_t start,
                           size_t end) {
  const MarkedText sentence{"", markers};
  const u32 from = sentence.PositionOf(start);
  const u32 to = sentence.PositionOf(end);
  size_t moved = 0;
  last = std::min(last, markers.size());
  // Going backwards keeps the order, as each setting is rotated to just before those already
  // moved. Setting A, word, setting B, word becomes word, word, setting A, setting B, and the
  // result is 2. Positions are left for the caller to set.
  for (size_t index = last; index-- > first;) {
    const IntMarkerT& marker = markers[index];
    const bool inside = marker.cur_pos >= from && marker.cur_pos < to;
    if (!inside || (marker.type != MARKER_SET_TN && marker.type != MARKER_SET_LANG)) continue;
    std::rotate(markers.begin() + index, markers.begin() + index + 1,
                markers.begin() + (last - moved));
    ++moved;
  }
  return moved;
}

void AdjustMarkerPositions(std::span<IntMarkerT> markers, size_t first, size_t start, size_t end,
                           i32 growth) {
  const IntMarkerT& sync = markers[0];
  const u32 from = sync.cur_pos + u32(start);
  const u32 to = sync.cur_pos + u32(end);
  for (IntMarkerT& marker : markers.subspan(first)) {
    // A negative growth wraps when converted to u32, and the addition then subtracts: a growth of
    // -5 moves 30 to 25.
    if (marker.cur_pos >= to) {
      marker.cur_pos += u32(growth);
    } else if (marker.cur_pos > from) {
      marker.cur_pos = from;
    } else if (marker.type == MARKER_WORD && marker.cur_end() > sync.cur_end()) {
      // If a 10-byte region at the end of a 20-byte sentence shrinks by 8, its word at 10 would
      // still reach 20 in a sentence of 12, so its length drops from 10 to 2.
      marker.cur_len = u32(std::max<i64>(i64{marker.cur_len} + growth, 0));
    }
  }
}

}  // namespace kx
