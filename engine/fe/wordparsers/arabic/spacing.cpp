#include "fe/wordparsers/arabic/spacing.h"

namespace kx::arabic {
namespace {

class SpacingCleaner {
 public:
  SpacingCleaner(mrblstring& text, Vector<MarkerT>& markers, const Settings& settings,
                 const Log& log)
      : text_(text), markers_(markers), settings_(settings), log_(log) {}

  ErrorCode Run() {
    for (size_t at = SkipSpelling(0); at < text_.size(); at = SkipSpelling(at)) {
      if (const std::optional<size_t> gap = GapFor(at)) {
        KX_TRY(InsertSpace(*gap));
        if (at > 0)
          --at;  // the character before may be punctuation that now stands at a word's end
        continue;
      }
      if (text_[at] == ' ') ReduceRun(at);
      ++at;
    }
    return EndWithOneSpace();
  }

 private:
  size_t Offset(const MarkerT& marker) const { return OffsetOf(marker, BasePosition(markers_)); }
  char At(size_t position) const { return CharAt(text_, position); }
  bool FollowsPhoneticSign(size_t position) const {
    return text_.view().substr(0, position).ends_with(kPhoneticSign);
  }

  static bool OpensType(const MarkerT& marker, std::string_view type) {
    return marker.type == MARKER_SET_TN && EqualsNoCase(marker.text(), type);
  }

  size_t SkipSpelling(size_t at) const {
    const size_t first = at > 0 ? IndexBehind(markers_, at - 1) : 0;
    for (const MarkerT& marker : markers_.span().subspan(first)) {
      if (Offset(marker) > at + 1) break;
      if (Offset(marker) >= at && OpensType(marker, "spell")) {
        at = std::min(EndOfRegion(markers_, marker, MARKER_SET_TN), text_.size());
      }
    }
    return at;
  }

  // The nearest marker at or before `at` that is of one of these types, or null.
  const MarkerT* LastOf(size_t at, std::initializer_list<MarkerType> types) const {
    for (size_t i = IndexBehind(markers_, at); i-- > 0;) {
      if (std::find(types.begin(), types.end(), markers_[i].type) != types.end())
        return &markers_[i];
    }
    return nullptr;
  }

  bool IsInPhoneticRegion(size_t at) const {
    const MarkerT* last =
        LastOf(at, {MARKER_SET_PHON, MARKER_SET_TN, MARKER_ESC_SENTENCE_BOUNDARY});
    return last != nullptr && last->type == MARKER_SET_PHON;
  }

  // Whether this neighbour of the punctuation at `at` may be parted from it.
  bool CanPartFrom(char neighbour, size_t at) const {
    if (neighbour == '\0' || neighbour == ' ' || tts_kx_cstdlib_isdigit(neighbour)) return false;
    if (!settings_.IsSmsPunctuation(neighbour)) return true;
    const MarkerT* type = LastOf(at, {MARKER_SET_TN});
    return type == nullptr || !OpensType(*type, "sms");
  }

  // Where a space must go to part the character at `at` from its word, if anywhere.
  std::optional<size_t> GapFor(size_t at) const {
    if (At(at) == ' ' || !settings_.IsSpacedOut(At(at))) return std::nullopt;
    if (at == 0 || At(at - 1) == ' ')
      return CanPartFrom(At(at + 1), at) ? std::optional(at + 1) : std::nullopt;
    const bool ends_word = at + 1 == text_.size() || At(at + 1) == ' ';
    const bool parts = ends_word && CanPartFrom(At(at - 1), at) && !FollowsPhoneticSign(at) &&
                       !IsInPhoneticRegion(at);
    return parts ? std::optional(at) : std::nullopt;
  }

  // Splits the token around `gap`, and its word marker, in two.
  ErrorCode InsertSpace(size_t gap) {
    const size_t start = text_.view().rfind(' ', gap - 1) + 1;
    const size_t end = std::min(text_.view().find(' ', gap), text_.size());
    const size_t index = IndexBehind(markers_, gap);
    MarkerT* token = FindMarkerAt(markers_, MARKER_WORD, start);
    if (token == nullptr) {
      log_.OutPublic(Event::kNoWordMarker,
                     {"word start pos", start, "word end pos", end, "this pos", gap});
      token = &markers_[index - 1];
    }
    const u32 tail = u32(end - gap);
    const MarkerT second{
        .type = MARKER_WORD,
        .ref_pos = token->ref_pos + token->ref_len - std::min(tail, token->ref_len),
        .ref_len = tail,
        .cur_pos = u32(BasePosition(markers_) + gap + 1),
        .cur_len = tail};
    if (token->type == MARKER_WORD) token->ref_len = token->cur_len = u32(gap - start);

    KX_TRY(text_.Insert(gap, " "));
    MoveMarkers(markers_, {gap, 0, 1});
    return markers_.AddElemAt(index, second);
  }

  void Remove(size_t at, size_t count) {
    text_.Remove(at, count);
    MoveMarkers(markers_, {at, count, 0});
  }

  // A change of type between two spaces keeps both.
  void ReduceRun(size_t first) {
    if (At(first + 1) != ' ') return;
    if (FindMarkerAt(markers_, MARKER_SET_TN, first) ||
        FindMarkerAt(markers_, MARKER_SET_TN, first + 1))
      return;
    const size_t end = std::min(text_.view().find_first_not_of(' ', first), text_.size());
    Remove(first + 1, end - first - 1);
  }

  ErrorCode EndWithOneSpace() {
    const size_t length = TrimRight(text_, " ").size();
    if (length < text_.size()) {
      Remove(length + 1, text_.size() - length - 1);
      return kOk;
    }
    const bool keeps_end =
        length == 0 || (settings_.IsSpacedOut(text_.back()) && FollowsPhoneticSign(length - 1));
    return keeps_end ? kOk : text_.AppendChar(' ');
  }

  mrblstring& text_;
  Vector<MarkerT>& markers_;
  const Settings& settings_;
  const Log& log_;
};

}  // namespace

ErrorCode CleanSpacing(mrblstring& text, Vector<MarkerT>& markers, const Settings& settings,
                       const Log& log) {
  return SpacingCleaner(text, markers, settings, log).Run();
}

size_t IndexBehind(std::span<const MarkerT> markers, size_t offset) {
  const u32 base = BasePosition(markers);
  const auto is_not_later = [&](const MarkerT& marker) { return OffsetOf(marker, base) <= offset; };
  return std::partition_point(markers.begin(), markers.end(), is_not_later) - markers.begin();
}

MarkerT* FindMarkerAt(std::span<MarkerT> markers, MarkerType type, size_t offset) {
  const size_t end = IndexBehind(markers, offset);
  for (size_t i = offset > 0 ? IndexBehind(markers, offset - 1) : 1; i < end; ++i) {
    if (markers[i].type == type) return &markers[i];
  }
  return nullptr;
}

size_t EndOfRegion(std::span<const MarkerT> markers, const MarkerT& opening, MarkerType closing) {
  for (const MarkerT& marker : markers.subspan(&opening - markers.data() + 1)) {
    if (marker.type == closing) return OffsetOf(marker, BasePosition(markers));
  }
  return std::string_view::npos;
}

}  // namespace kx::arabic
