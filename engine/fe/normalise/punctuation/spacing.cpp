#include "fe/normalise/punctuation/spacing.h"

#include "common/base/sort.h"
#include "common/sentence/text_edit.h"
#include "common/text/utf8.h"
#include "fe/support/normalised_text.h"

namespace kx::punctuation {
namespace {

// The first position from `at` on that is the text's start or end, or follows a separator.
size_t BehindSeparator(std::string_view text, size_t at) {
  if (at == 0 || at >= text.size()) return at;
  return std::min(text.find_first_of(kWordSeparators, at - 1), text.size() - 1) + 1;
}

bool IsPhoneticRegion(Token token) {
  return token.Is(TOKEN_USER_TN) && token.Text(LD_T_TNTAG) == kPhoneticName;
}

// Swaps the character at `at` with the blanks before it, and returns where it then ends.
size_t PullOverBlanks(mrblstring& text, size_t at) {
  const size_t word_end = TrimRight(Slice(text, 0, at), " ").size();
  if (word_end == at) return at;
  const size_t end = tts_kx_utf8_GetNextUtf8Offset(text, at);
  std::rotate(text.begin() + word_end, text.begin() + at, text.begin() + end);
  return word_end + (end - at);
}

ErrorCode SetSpanAndAdvance(Token& token, size_t from, size_t to) {
  if (token.Is(TOKEN_USER_TN) && from >= to) return token.DeleteAndAdvance();
  KX_TRY(token.SetSpan(from, to));
  token = token.Next();
  return kOk;
}

bool ComesBefore(const MarkerT& a, const MarkerT& b) {
  if (a.cur_pos != b.cur_pos) return a.cur_pos < b.cur_pos;
  if (a.type == MARKER_INSERT_PAUSE && b.type == MARKER_WORD) return true;
  if (a.type == MARKER_WORD && b.type == MARKER_INSERT_PAUSE) return false;
  return a.ref_pos < b.ref_pos;
}

// Of a run of separators the last stays, and is a blank when any was. ",," becomes ", ".
ErrorCode SqueezeSeparators(mrblstring& text, Vector<u32>& kept_before) {
  const size_t length = text.size();
  KX_TRY(kept_before.Resize(length + 1));
  u32 kept = 0;
  for (size_t at = 0; at < length; ++at) {
    kept_before[at] = kept;
    const char ch = text[at];
    const char next = CharAt(text, at + 1);
    if ((ch == ',' && next == ',') || (ch == ' ' && next == '_')) text[at + 1] = ' ';
    const bool spare =
        IsWordSeparator(ch) && (kept == 0 || at + 1 == length || IsWordSeparator(next));
    if (!spare) text[kept++] = ch;
  }
  kept_before[length] = kept;
  text.Truncate(kept);
  return kOk;
}

}  // namespace

ErrorCode SettleRegionEnds(const Sentence& sentence, const Dictionaries& dictionaries, bool nested,
                           mrblstring& text) {
  for (Token token = sentence.FirstToken(); token;) {
    if (!token.Is(TOKEN_USER_TN)) {
      token = token.Next();
      continue;
    }
    const size_t from = BehindSeparator(text, token.From());
    size_t to = BehindSeparator(text, token.To());
    while (!nested && to > 0 && IsWordSeparator(CharAt(text, to))) ++to;
    if (to < text.size() && dictionaries.IsPunctuation(Slice(text, to)) &&
        !IsPhoneticRegion(token.Next())) {
      to = std::max(to, PullOverBlanks(text, to));
    }
    KX_TRY(SetSpanAndAdvance(token, from, to));
  }
  return kOk;
}

ErrorCode NormaliseSpacing(const Sentence& sentence, mrblstring& text, Vector<u32>& kept_before) {
  const size_t old_length = text.size();
  KX_TRY(SqueezeSeparators(text, kept_before));

  const std::span<MarkerT> markers = sentence.Markers();
  const u32 base = BasePosition(markers);
  const std::span<MarkerT> movable = markers.subspan(LeadingMarkerCount(markers));
  StableSort(movable, ComesBefore);
  for (MarkerT& marker : movable) {
    const size_t offset = OffsetOf(marker, base);
    const size_t inside = std::min(offset, old_length);
    marker.cur_pos = u32(base + kept_before[inside] + (offset - inside));
  }
  if (!markers.empty()) markers.front().cur_len = u32(text.size());

  // A token's end inside a run of separators goes behind the one that stays.
  const auto moved = [&](size_t position) -> size_t {
    position = std::min(position, old_length);
    const size_t kept = kept_before[position];
    const bool in_run = kept > 0 && kept < text.size() && kept_before[position - 1] == kept;
    return kept + in_run;
  };
  for (Token token = sentence.FirstToken(); token;) {
    KX_TRY(SetSpanAndAdvance(token, moved(token.From()), moved(token.To())));
  }
  return kOk;
}

void MoveMarkersOffWordEnds(std::span<MarkerT> markers, std::string_view text) {
  const u32 base = BasePosition(markers);
  for (MarkerT& marker : markers) {
    const size_t at = OffsetOf(marker, base);
    if (at == 0 || at >= text.size() || text[at - 1] == ' ' || text[at] == ' ') continue;
    const size_t behind = tts_kx_utf8_GetNextUtf8Offset(text, at);
    if (CharAt(text, behind) == ' ') marker.cur_pos = u32(base + behind);
  }
}

}  // namespace kx::punctuation
