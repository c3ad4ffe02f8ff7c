#include "fe/input/sentence/element_finder.h"

#include "fe/input/sentence/chars.h"

namespace kx {
namespace {

enum class Event { kWordTooLong = 1814, kLineTooLong = 1815 };

constexpr i32 kDefaultMaxLength = 750;
constexpr i32 kGreatestMaxLength = 10000;
constexpr size_t kMaxBlankHead = 1024;

bool IsSentenceBoundary(const IntMarkerT& marker) {
  return (marker.type == MARKER_SENTENCE_BOUNDARY || marker.type == MARKER_ESC_SENTENCE_BOUNDARY) &&
         marker.value() == kSentenceEnd;
}

bool ChangesHowTextIsRead(const IntMarkerT& marker) {
  return marker.type == MARKER_SET_DOMAIN || marker.type == MARKER_SET_READ_MODE;
}

bool IsInsertion(const IntMarkerT& marker) {
  return marker.type == MARKER_INSERT_PAUSE || marker.type == MARKER_INSERT_AUDIO ||
         marker.type == MARKER_INSERT_BOOKMARK || marker.type == MARKER_INSERT_PROMPT;
}

// Markers that the stage made itself come back with the next element, so they do not count.
bool CrowdsBlankText(const IntMarkerT& marker) {
  return marker.origin == MarkerOrigin::kText && marker.type != MARKER_SYNC;
}

// Whether a marker that closes a phonetic region opens one of its own: one with a written text, or
// in another alphabet. It goes with the text of its region.
bool OpensRegionOfItsOwn(const IntMarkerT& closer) {
  return closer.extension != nullptr || closer.value() >= UTOI_PHON_XTS;
}

}  // namespace

ReadMode ReadModeAfter(std::span<const IntMarkerT> markers, ReadMode before) {
  for (const IntMarkerT& marker : markers) {
    if (marker.type == MARKER_SET_READ_MODE) before = ToReadMode(marker.value());
  }
  return before;
}

bool EndsSentence(const IntMarkerT& marker) {
  return IsSentenceBoundary(marker) || ChangesHowTextIsRead(marker);
}

size_t MaxElementLength(const ParamContainer& params) {
  return size_t(
      std::clamp(params.IntOr("maxinputlength", kDefaultMaxLength), 1, kGreatestMaxLength));
}

ElementFinder::ElementFinder(const Log& log, const ParamContainer& params, DataContainer& data)
    : log_(log),
      params_(params),
      strings_(data.strings),
      pending_(PendingText(data)),
      head_(tts_kx_chars_ScanBlankHead(pending_.text)) {}

ReadMode ElementFinder::GetReadMode(ReadMode before) const {
  return ReadModeAfter(pending_.MarkersUpTo(head_), before);
}

// Markers at the cut go with the next element, except one that only closes a phonetic region:
// there it would open one.
ElementEnd ElementFinder::EndAtOffset(size_t offset) const {
  if (const std::optional<size_t> opener = pending_.PhoneticRegionAt(offset - 1)) {
    const size_t closer = pending_.NextTypeOfInput(*opener);
    if (closer < pending_.markers.size() && pending_.OffsetAt(closer) == offset &&
        !OpensRegionOfItsOwn(pending_.markers[closer]))
      return EndBehindMarker(closer);
  }
  return {offset, pending_.FirstFrom(offset)};
}

std::optional<ElementEnd> ElementFinder::EndOfOverlongHead(size_t max_markers) const {
  const std::span<const IntMarkerT> markers = pending_.MarkersUpTo(head_);
  const size_t count = std::count_if(markers.begin(), markers.end(), [](const IntMarkerT& marker) {
    return CrowdsBlankText(marker) && marker.type != MARKER_ESC_SENTENCE_BOUNDARY;
  });
  if (count >= max_markers) return EndOfCrowdedHead(max_markers);
  if (count == 0 && head_ > kMaxBlankHead) return EndOfLongHead();
  return std::nullopt;
}

ElementEnd ElementFinder::EndOfCrowdedHead(size_t max_markers) const {
  size_t count = 0;
  const size_t last = pending_.Find(1, [&](const IntMarkerT& marker) {
    if (marker.type == MARKER_ESC_SENTENCE_BOUNDARY && IsSentenceBoundary(marker)) return true;
    return CrowdsBlankText(marker) && ++count == max_markers;
  });
  if (count == max_markers) {
    KX_LOG(log_, kLogDetail,
           "[SPARSER] inserting EOS as number of markers in empty text exceeded, end marker now %u",
           u32(last));
  }
  // A region that comes with a written text opens in the element that holds its text.
  const bool opens_written_region = last > 1 && last < pending_.markers.size() &&
                                    pending_.markers[last].type == MARKER_SET_TYPE_OF_INPUT &&
                                    OpensRegionOfItsOwn(pending_.markers[last]);
  return opens_written_region ? EndAtMarker(last) : EndBehindMarker(last);
}

// The cut falls on the last sync marker in reach, or else as far on as it may.
ElementEnd ElementFinder::EndOfLongHead() const {
  size_t cut = 0;
  for (const IntMarkerT& marker : pending_.MarkersUpTo(kMaxBlankHead)) {
    if (marker.type == MARKER_SYNC) cut = pending_.OffsetOf(marker);
  }
  if (cut == 0) cut = tts_kx_utf8_GetPreviousValidUtf8Offset(pending_.text, kMaxBlankHead);
  const ElementEnd end = EndAtOffset(cut);
  KX_LOG(log_, kLogDetail,
         "[SPARSER] inserting EOS as empty text length exceeded, end marker now %u",
         u32(end.marker_count));
  return end;
}

bool ElementFinder::IsComplete(ReadMode mode) {
  switch (mode) {
    case ReadMode::kCharacter:
      return head_ < pending_.text.size();
    case ReadMode::kWord:
      return IsWordComplete();
    case ReadMode::kLine:
      return tts_kx_chars_ScanForLineEnd(pending_.text, head_) < pending_.text.size();
    case ReadMode::kSentence:
      break;
  }
  return FindNextSentenceBoundary() < pending_.markers.size();
}

ElementEnd ElementFinder::FindEnd(ReadMode mode) {
  if (const std::optional<ElementEnd> end = EndOfLoneInsertion()) return *end;
  if (head_ == pending_.text.size()) return EndOfText();
  switch (mode) {
    case ReadMode::kCharacter:
      return EndAtOffset(tts_kx_utf8_GetNextUtf8Offset(pending_.text, head_));
    case ReadMode::kWord:
      return GetWordLength();
    case ReadMode::kLine:
      return GetLineLength();
    case ReadMode::kSentence:
      break;
  }
  return EndAtMarker(FindNextSentenceBoundary());
}

// A pause, bookmark, audio or prompt in blank text between two sentence ends stands by itself.
std::optional<ElementEnd> ElementFinder::EndOfLoneInsertion() const {
  const MarkedText head{pending_.text, pending_.markers.first(pending_.FirstFrom(head_))};
  const size_t insertion = head.Find(head.Find(1, IsSentenceBoundary), IsInsertion);
  const size_t end = head.Find(insertion, EndsSentence);
  return end < head.markers.size() ? std::optional(EndAtMarker(end)) : std::nullopt;
}

// The index of the first marker behind the leading blanks that ends a sentence. The ends that the
// scanner found and that must not count are switched off on the way.
size_t ElementFinder::FindNextSentenceBoundary() {
  const std::string_view unbroken_types = params_.TextOr("extraesctn");
  bool in_unbroken_type = false;
  return pending_.Find(1, [&](IntMarkerT& marker) {
    if (marker.type == MARKER_SET_TN) {
      const std::string_view type = strings_.TextOf(marker);
      in_unbroken_type = !type.empty() && Contains(unbroken_types, type);
    }
    const size_t offset = pending_.OffsetOf(marker);
    if (offset <= head_ || !EndsSentence(marker)) return false;
    const bool by_rule = marker.type == MARKER_SENTENCE_BOUNDARY;
    if (!(by_rule && in_unbroken_type) && !IsSuppressedSentenceBoundary(offset)) return true;
    if (by_rule) marker.arg = kNoSentenceEnd;
    return false;
  });
}

// Whether an escape sequence forbids a sentence end among the blanks around `offset`.
bool ElementFinder::IsSuppressedSentenceBoundary(size_t offset) const {
  const std::string_view text = pending_.text;
  const size_t from =
      tts_kx_chars_BackScanBlanks(text, tts_kx_chars_BackScanNChars(text, offset, 1));
  const size_t veto = pending_.Find(pending_.FirstFrom(from), [](const IntMarkerT& marker) {
    return marker.type == MARKER_ESC_SENTENCE_BOUNDARY && marker.value() == kNoSentenceEnd;
  });
  return veto < pending_.markers.size() &&
         pending_.OffsetAt(veto) <= tts_kx_chars_ScanBlanks(text, offset);
}

// The index of the first marker before `offset` that opens a phonetic region.
std::optional<size_t> ElementFinder::PhoneticRegionBefore(size_t offset) const {
  const size_t opener = pending_.Find(
      1, [](const IntMarkerT& marker) { return IsTypeOfInput(marker, UTOI_PHON_QZP); });
  return pending_.OffsetAt(opener) < offset ? std::optional(opener) : std::nullopt;
}

bool ElementFinder::IsWordComplete() const {
  if (tts_kx_chars_ScanNonBlanks(pending_.text, head_) == pending_.text.size()) return false;
  // A phonetic region at the start is the element, whatever blanks it holds.
  const std::optional<size_t> opener = PhoneticRegionBefore(1);
  return !opener || pending_.NextTypeOfInput(*opener) < pending_.markers.size();
}

ElementEnd ElementFinder::GetWordLength() const {
  size_t end = tts_kx_chars_ScanNonBlanks(pending_.text, head_);
  const size_t limit = tts_kx_chars_ScanNChars(pending_.text, 0, MaxElementLength(params_));
  if (end > limit) {
    log_.OutPublic(Event::kWordTooLong);
    end = limit;
  }
  // A prompt inside the word divides it, as blanks around the prompt would.
  const size_t prompt = pending_.Find(pending_.FirstBehind(head_), [](const IntMarkerT& marker) {
    return marker.type == MARKER_INSERT_PROMPT;
  });
  end = std::min(end, pending_.OffsetAt(prompt));
  const std::optional<size_t> opener = PhoneticRegionBefore(end);
  if (!opener) return EndAtOffset(end);
  if (pending_.OffsetAt(*opener) > 0) return EndAtMarker(*opener);
  const size_t closer = pending_.NextTypeOfInput(*opener);
  if (closer == pending_.markers.size()) return EndOfText();
  return OpensRegionOfItsOwn(pending_.markers[closer]) ? EndAtMarker(closer)
                                                       : EndBehindMarker(closer);
}

ElementEnd ElementFinder::GetLineLength() const {
  size_t end = tts_kx_chars_ScanForLineEnd(pending_.text, head_);
  const size_t limit = tts_kx_chars_ScanNChars(pending_.text, 0, MaxElementLength(params_));
  if (end > limit) {
    log_.OutPublic(Event::kLineTooLong);
    end = CutLine(limit);
  }
  const size_t change = pending_.Find(pending_.FirstBehind(0), ChangesHowTextIsRead);
  return pending_.OffsetAt(change) < end ? EndAtMarker(change) : EndAtOffset(end);
}

// Before the word or the phonetic region that crosses `limit`. A region that begins the line stays
// whole.
size_t ElementFinder::CutLine(size_t limit) const {
  const size_t blank = tts_kx_chars_BackScanToBlank(pending_.text, limit);
  const size_t cut = blank > 0 ? blank : limit;
  const std::optional<size_t> opener = pending_.PhoneticRegionAt(cut);
  if (!opener) return cut;
  if (pending_.OffsetAt(*opener) > 0) return pending_.OffsetAt(*opener);
  const size_t closer = pending_.NextTypeOfInput(*opener);
  return closer < pending_.markers.size() ? pending_.OffsetAt(closer) : cut;
}

}  // namespace kx
