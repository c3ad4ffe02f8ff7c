#include "fe/wordparsers/core/plain_scan.h"

#include <algorithm>

#include "common/text/char_class.h"
#include "fe/input/blocks/block_editor.h"
#include "fe/input/blocks/marked_text.h"

namespace kx {
namespace {

size_t NextCharacter(std::string_view text, size_t position) {
  return std::min(
      position + std::max<size_t>(tts_kx_utf8_determineUTF8CharLength(u8(text[position])), 1),
      text.size());
}

bool IsBlank(std::string_view text, size_t position) {
  return tts_kx_utf8_BelongsToSet(CharClass::kBlankByteOrderMarkOrEnd, text, position);
}

// An em dash, a horizontal bar or an ellipsis, which may stand between two words without blanks.
bool IsJoiningMark(std::string_view text, size_t position) {
  constexpr std::string_view kMarks[] = {"\xe2\x80\x94", "\xe2\x80\x95", "\xe2\x80\xa6"};
  const std::string_view rest = text.substr(position);
  return std::ranges::any_of(kMarks, [&](std::string_view mark) { return rest.starts_with(mark); });
}

// The end of the run of blanks that begins at `position`.
size_t EndOfBlanks(std::string_view text, size_t position) {
  while (position < text.size() && IsBlank(text, position))
    position = NextCharacter(text, position);
  return position;
}

// The end of the word that begins at `position`: at the next blank, or behind a dash or an
// ellipsis that another word follows without a blank ("Hello—world…" is "Hello—" and "world…"),
// so that each word has its own marker; the mark stays with the word before it, as other
// punctuation does.
size_t EndOfWord(std::string_view text, size_t position) {
  bool has_text = false;
  while (position < text.size() && !IsBlank(text, position)) {
    const bool mark = IsJoiningMark(text, position);
    position = NextCharacter(text, position);
    if (mark && has_text && position < text.size() && !IsBlank(text, position) &&
        !IsJoiningMark(text, position)) {
      break;
    }
    has_text = has_text || !mark;
  }
  return position;
}

// The markers from `index` on that lie at or before `offset`.
std::span<const IntMarkerT> MarkersFrom(const MarkedText& sentence, size_t index, size_t offset) {
  const size_t end = sentence.Find(
      index, [&](const IntMarkerT& marker) { return sentence.OffsetOf(marker) > offset; });
  return sentence.markers.first(end).subspan(index);
}

bool HasWordChar(std::string_view text, size_t from, size_t to) {
  for (size_t position = from; position < to; position = NextCharacter(text, position)) {
    if (tts_kx_utf8_BelongsToSet(CharClass::kWordChar, text, position)) return true;
  }
  return false;
}

// A phonetic region is a word of its own, and so is written text that touches one: a word ends
// where a region opens or closes inside it. Punctuation alone stays with the region that it
// touches, as it does with any word ("(dAg)," is one word), and with the region before it when a
// region follows it too.
size_t CutAtPhoneticText(const MarkedText& sentence, size_t index, size_t start, size_t end) {
  const std::string_view text = sentence.text;
  const std::span<const IntMarkerT> markers = MarkersFrom(sentence, index, end);
  const bool may_cut = std::ranges::any_of(markers, [&](const IntMarkerT& marker) {
    const size_t offset = sentence.OffsetOf(marker);
    return marker.type == MARKER_SET_TYPE_OF_INPUT && offset > start && offset < end;
  });
  if (!may_cut) return end;
  PhoneticRegionWalk walk(PhoneticRegionWalk::Regions::kEveryAlphabet);
  const std::span<const IntMarkerT> all = sentence.markers.subspan(1);
  bool had_region = false;  // in this word, before the step at hand
  size_t written = start;   // where the written text that the step at hand closes began
  for (size_t i = 0; i < all.size(); ++i) {
    const size_t offset = sentence.OffsetOf(all[i]);
    if (offset >= end) break;
    const bool was_open = walk.open();
    const PhoneticRegionWalk::Step step = walk.Take(all[i]);
    if (offset <= start) {
      had_region = walk.open();
      continue;
    }
    if (step == PhoneticRegionWalk::Step::kNone) continue;
    if (step == PhoneticRegionWalk::Step::kClosesAndOpens) return offset;
    if (step == PhoneticRegionWalk::Step::kOpens) {
      if (had_region || HasWordChar(text, written, offset)) return offset;
    } else {
      // The written text behind the region runs to the next step, or to the word's end.
      size_t next = end;
      for (size_t j = i + 1; j < all.size(); ++j) {
        const size_t at = sentence.OffsetOf(all[j]);
        if (at >= end) break;
        if (all[j].type == MARKER_SET_TYPE_OF_INPUT && at > offset) {
          next = at;
          break;
        }
      }
      if (HasWordChar(text, offset, next)) return offset;
      written = offset;
    }
    had_region = had_region || was_open || walk.open();
  }
  return end;
}

// The bytes of the caller's text that these markers stand for. Those at the sentence's start are
// part of its reference offset.
u32 EscapeLength(const MarkedText& sentence, std::span<const IntMarkerT> markers) {
  u32 length = 0;
  for (const IntMarkerT& marker : markers) {
    if (marker.type != MARKER_WORD && sentence.OffsetOf(marker) > 0) length += marker.ref_len;
  }
  return length;
}

}  // namespace

ErrorCode tts_kx_wparser_ScanWords(DataContainer& data, const ReferenceFrame& reference) {
  const std::string_view text = data.out_text.view();
  if (text.empty() || data.out_markers.empty()) return kOk;
  const IntMarkerT sync = data.out_markers[0];
  MarkerEditor editor(data.out_markers);
  editor.Next();

  u32 shift = sync.ref_pos + reference.offset;  // from an offset to its reference position
  size_t counted = 1;                           // the markers that `shift` accounts for
  for (size_t start = EndOfBlanks(text, 0); start < text.size();) {
    const MarkedText sentence = OutputText(data);
    const size_t end = CutAtPhoneticText(sentence, counted, start, EndOfWord(text, start));
    const std::span<const IntMarkerT> before = MarkersFrom(sentence, counted, start);
    shift += EscapeLength(sentence, before);
    counted += before.size();

    IntMarkerT word{.origin = MarkerOrigin::kSystem,
                    .type = MARKER_WORD,
                    .ref_pos = u32(start) + shift,
                    .cur_pos = sentence.PositionOf(start),
                    .cur_len = u32(end - start)};
    word.ref_len = word.cur_len + EscapeLength(sentence, MarkersFrom(sentence, counted, end - 1));
    if (word.ref_pos <= sync.ref_end())
      word.ref_len = std::min(word.ref_len, sync.ref_end() - word.ref_pos);
    KX_TRY(editor.InjectFixedRefMarker(word));
    if (editor.cursor() <= counted) ++counted;
    start = EndOfBlanks(text, end);
  }

  data.out_markers[0].ref_pos -= reference.reset;
  data.out_markers[0].ref_len += reference.reset;
  return kOk;
}

}  // namespace kx
