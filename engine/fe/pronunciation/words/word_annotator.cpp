/*
 * Writes the annotation, reading code and language of each word during one walk through the
 * sentence's markers. A word starts with its part of speech and the spans still open, then takes
 * the markers that lie before its end, which may change both its own annotation and the open spans
 * that later words inherit. Words must therefore come in text order. A new sentence resets the
 * marked language but leaves the spans open.
 */
#include "fe/pronunciation/words/word_annotator.h"

#include "common/sentence/text_edit.h"
#include "fe/support/normalised_text.h"

namespace kx::words {
namespace {

// Every word repeats the open spans, so a text that closes none must not pile them up.
constexpr size_t kMaxOpenSpanBytes = 1024;

// An end without a value closes every span of its key: "E_CLASS" ends both "I_CLASS:x" and
// "I_CLASS:y", "E_CLASS:x" only the first.
bool Ends(const NluEntry& end, const NluEntry& span) {
  return Slice(end.key, 1) == Slice(span.key, 1) && (!end.value || end.value == span.value);
}

std::optional<size_t> FindEntry(std::string_view annotation, std::string_view text) {
  for (const NluEntry& entry : NluEntries(annotation)) {
    if (entry.text == text) return entry.offset;
  }
  return std::nullopt;
}

}  // namespace

void WordAnnotator::StartSentence(std::span<const MarkerT> markers,
                                  std::string_view native_language) {
  markers_ = markers;
  base_ = BasePosition(markers);
  native_language_ = native_language;
  marked_language_ = kNormalName;
}

ErrorCode WordAnnotator::Annotate(Word word, std::string_view language) {
  KX_TRY(annotation_.AssignAll({"POS:", word.Text(LD_W_POS)}));
  // Joined before the markers are read, so a span that starts at this word gives "S_" here and
  // "I_" only from the next word on.
  KX_TRY(tts_kx_hlp_NLUStrJoin(annotation_, open_spans_));
  for (; !markers_.empty() && OffsetOf(markers_.front(), base_) < word.To();
       markers_ = markers_.subspan(1)) {
    const MarkerT& marker = markers_.front();
    if (marker.type == MARKER_SET_LANG) marked_language_ = marker.text();
    if (marker.type == MARKER_SET_HEXA) KX_TRY(word.Set(LD_W_HEXA, marker.text()));
    if (marker.type != MARKER_NLU) continue;
    for (const NluEntry& entry : NluEntries(marker.text())) KX_TRY(TakeEntry(entry));
  }
  KX_TRY(word.Set(LD_W_NLU, annotation_));

  if (language.empty())
    language = marked_language_ == kNormalName ? native_language_ : marked_language_;
  // An identified language has "_lid" behind its code.
  KX_TRY(language_.Assign(TakeField(language, '_')));
  MakeLower(language_.span());
  return language_.empty() ? kOk : word.Set(LD_W_LNG, language_);
}

// "R_" ends the spans of its key, because a new one replaces them.
ErrorCode WordAnnotator::TakeEntry(const NluEntry& entry) {
  if (entry.key.starts_with("E_") || entry.key.starts_with("R_")) return EndSpans(entry);
  // A start beyond the limit still reaches this word's annotation, but the words behind it get no
  // "I_" entry.
  if (entry.key.starts_with("S_") && !tts_kx_hlp_NLUStrSearchI(open_spans_, entry.text) &&
      open_spans_.size() + entry.text.size() < kMaxOpenSpanBytes) {
    KX_TRY(tts_kx_hlp_NLUStrAddI(open_spans_, entry.text));
  }
  return tts_kx_hlp_NLUStrOverride(annotation_, entry.text, false);
}

ErrorCode WordAnnotator::EndSpans(const NluEntry& end) {
  bool ended_any = false;
  for (NluEntries spans(open_spans_); spans != spans.end();) {
    if (!Ends(end, *spans)) {
      ++spans;
      continue;
    }
    const std::string_view span = (*spans).text;
    // The word is no longer inside the span; where it also starts the span, that entry stays.
    if (const std::optional<size_t> inside = FindEntry(annotation_, span)) {
      annotation_[*inside] = 'E';
    } else {
      KX_TRY(annotation_.AppendAll({";E", span.substr(1)}));
    }
    // `span` must not be used after this edit, and the walk starts again on the changed text.
    tts_kx_hlp_NLUStrStrip(open_spans_, (*spans).offset);
    KX_TRY(tts_kx_hlp_NLUStrJoin(open_spans_, ""));
    spans = NluEntries(open_spans_);
    ended_any = true;
  }
  // An end that matches no open span is passed on as written, while an unmatched "R_" adds
  // nothing.
  return ended_any || end.key.starts_with('R') ? kOk : tts_kx_hlp_NLUStrJoin(annotation_, end.text);
}

}  // namespace kx::words
