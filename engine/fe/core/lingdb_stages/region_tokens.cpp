/*
 * Follows the sorted markers and the basic tokens side by side, and inserts a region's token once
 * the next region begins or the text ends. ChangeRegion must close the open region while name_ and
 * phonemes_ still describe it, and then loads the settings of the next. CloseRegion moves cursor_
 * forwards through the token list. The phonemes of a pronunciation are stored as written, stored
 * converted for the voice, or given up for the written text, in which case text, markers and
 * records shrink together.
 */
#include "fe/core/lingdb_stages/region_tokens.h"

#include "common/sentence/text_edit.h"
#include "common/text/char_class.h"
#include "fe/core/lingdb_stages/init_events.h"

namespace kx {
namespace {

// The room given to the cross-language conversion, in bytes for each byte of phonemes.
constexpr size_t kMaxConversionGrowth = 4;

// The first marker and those that follow at its position, up to the next pronunciation.
std::span<MarkerT> FirstGroup(std::span<MarkerT> markers) {
  // The span must not be empty. The first marker is not tested, so a pronunciation may head a
  // group, while a second one at the same position starts a group of its own.
  const auto end = std::find_if(markers.begin() + 1, markers.end(), [&](const MarkerT& marker) {
    return marker.cur_pos != markers.front().cur_pos || marker.type == MARKER_SET_PHON;
  });
  return {markers.begin(), end};
}

size_t SkipBlanks(std::string_view text, size_t offset) {
  while (offset < text.size() &&
         (text[offset] == '_' || tts_kx_utf8_BelongsToSet(CharClass::kBlank, text, offset))) {
    offset = tts_kx_utf8_GetNextUtf8Offset(text, offset);
  }
  return offset;
}

ErrorCode DeleteEmptyTokens(Token token) {
  while (token) {
    if (token.From() == token.To()) {
      KX_TRY(token.DeleteAndAdvance());
    } else {
      token = token.Next();
    }
  }
  return kOk;
}

}  // namespace

// All state of the previous sentence is reset here. The text in front of the first region marker
// belongs to a region with normal type and language, which is why the name is computed before the
// loop.
ErrorCode RegionTokens::Create(const Sentence& sentence, std::span<MarkerT> markers) {
  RecordId first = kNoRecord;
  KX_TRY(sentence.table().findChild(sentence.handle(), LD_TOKEN_REC, kSentenceRecord, first));
  sentence_ = sentence;
  markers_ = markers;
  cursor_ = sentence.TokenWithId(first);
  start_ = 0;
  type_ = language_ = kNormalName;
  phonetic_ = false;
  KX_TRY(name_.Compute(type_, language_));

  while (!markers.empty()) {
    const bool matters = markers.front().StartsRegion();
    const std::span<MarkerT> group = matters ? FirstGroup(markers) : markers.first(1);
    if (matters) KX_TRY(ChangeRegion(group));
    markers = markers.subspan(group.size());
  }
  KX_LOG(log_, kLogDetail, "Creating USER TN %s token in lingdb", name_.text().CStr());
  // No marker ends the last region, so the end of the text does.
  return CloseRegion(sentence.Text().size());
}

// Marker positions count from a base, text offsets from 0. With a base of 100, position 107 gives
// 7 and position 95 gives 0; positions beyond the text are held at its end.
size_t RegionTokens::OffsetOf(const MarkerT& marker) const {
  const u32 base = BasePosition(markers_);
  return std::min<size_t>(std::max(marker.cur_pos, base) - base,
                          sentence_.Array(LD_SE_TEXT).size() - 1);
}

ErrorCode RegionTokens::ChangeRegion(std::span<MarkerT> group) {
  MarkerT& first = group.front();
  const bool sets_type = std::any_of(group.begin(), group.end(), [](const MarkerT& marker) {
    return marker.type == MARKER_SET_TN;
  });
  // A change of language alone does not end a pronunciation. The region goes on, and language_
  // keeps its old value too.
  if (phonetic_ && first.type == MARKER_SET_LANG && !sets_type) return kOk;

  // In "ab  cd" a marker at offset 2 moves on by 2 to the "c", so that the region starts at a
  // word. Just the first marker of the group moves.
  if (const size_t offset = OffsetOf(first); offset > 0) {
    first.cur_pos += u32(SkipBlanks(sentence_.Text(), offset) - offset);
  }
  // If the new region starts where the open one did, the open one is empty: it gets no token, and
  // its settings are simply replaced.
  if (OffsetOf(first) > start_) {
    KX_LOG(log_, kLogDetail, "Creating USER TN %s token at pos  %zu,%zu in lingdb",
           name_.text().CStr(), start_, OffsetOf(first));
    KX_TRY(CloseRegion(OffsetOf(first)));
    start_ = OffsetOf(first);
  }

  for (const MarkerT& marker : group) {
    // Both members are views of the marker's string, which has to stay in place until the sentence
    // is done.
    if (marker.type == MARKER_SET_LANG) language_ = marker.text();
    if (marker.type == MARKER_SET_TN) type_ = marker.text();
  }
  phonetic_ = first.type == MARKER_SET_PHON;
  if (!phonetic_) return name_.Compute(type_, language_);
  KX_TRY(TakePhonemes(first.text()));
  return name_.SetPhonetic();
}

// Blanks mean nothing, and neither do word boundaries around a silence.
ErrorCode RegionTokens::TakePhonemes(std::string_view written) {
  constexpr std::string_view kSilenceBetweenWords = "_#_";
  scratch_.Clear();
  // Blanks must go first, so that "a _ # _ b" becomes "a_#_b", in which the silence is recognised
  // and shortened to "a#b".
  for (const std::string_view piece : Tokens(written, " ")) KX_TRY(scratch_.Append(piece));
  phonemes_.Clear();
  for (std::string_view rest = scratch_; !rest.empty();) {
    const bool silence = rest.starts_with(kSilenceBetweenWords);
    KX_TRY(phonemes_.AppendChar(silence ? '#' : rest.front()));
    rest.remove_prefix(silence ? kSilenceBetweenWords.size() : 1);
  }
  return kOk;
}

// The region's token stands behind the first basic token of the region that is no white space.
ErrorCode RegionTokens::CloseRegion(size_t end) {
  const Token entry = cursor_;
  Token passed;
  // Passes tokens in front of the region and white space at its start. `passed` trails one token
  // behind, to tell what the list ended with.
  for (; cursor_; passed = std::exchange(cursor_, cursor_.Next())) {
    KX_TRY(log_.Report(cursor_.Require(LD_T_FROMPOS), InitEvent::kReadFailed));
    // The region holds nothing but white space and gets no token. cursor_ stays on this token,
    // which may belong to the next region.
    if (cursor_.From() >= end) return kOk;
    if (cursor_.From() >= start_ && !cursor_.Is(TOKEN_WSPACE)) break;
  }

  Token token;
  if (!cursor_) {
    // The list has ended. If its last token starts exactly where the region does, the region is
    // that one piece of white space and still gets a token, but neither a language mark nor
    // phonemes.
    const bool blank_region = passed && passed.From() == start_;
    return blank_region ? InsertToken(entry, start_, end, token) : kOk;
  }
  KX_LOG(log_, kLogDetail, "Creating token %u %zu in lingdb", cursor_.From(), end);
  KX_TRY(InsertToken(cursor_, cursor_.From(), end, token));
  if (name_.detected_language()) KX_TRY(Written(token.Set(LD_T_LANGMAP, "lid")));
  if (phonetic_) KX_TRY(WritePronunciation(token));
  // Goes on behind the new token, so the next region does not take it for a basic one.
  cursor_ = token.Next();
  return kOk;
}

ErrorCode RegionTokens::InsertToken(const Token& after, size_t from, size_t to,
                                    Token& token) const {
  KX_TRY(Written(after.InsertAfter(TOKEN_USER_TN, from, to, token)));
  return Written(token.Set(LD_T_TNTAG, name_.text()));
}

ErrorCode RegionTokens::WritePronunciation(const Token& token) {
  // Without a plain language code there is nothing to convert from, so the phonemes are stored as
  // written.
  if (language_.size() != kLanguageCodeLength) return Written(token.Set(LD_T_NORM, phonemes_));
  bool converted = false;
  if (cross_language_.has_rules()) KX_TRY(ConvertPhonemes(token, converted));
  return converted ? kOk : ReadFromText(token);
}

// A voice that speaks the language itself gets the phonemes as they are, with their language.
ErrorCode RegionTokens::ConvertPhonemes(const Token& token, bool& converted) {
  // For 12 bytes of phonemes this makes (12 + 1) * 4 = 52 bytes; the extra one keeps the buffer
  // from being empty when there are no phonemes.
  if (converted_.Resize((phonemes_.size() + 1) * kMaxConversionGrowth).failed()) {
    return log_.Fail(InitEvent::kNoConversionBuffer, Reason::kOutOfMemory);
  }
  KX_TRY(scratch_.Assign(language_));
  MakeUpper(scratch_.span());
  // A failed conversion is not passed on as an error: `converted` stays false, and the caller
  // falls back to the text.
  converted = cross_language_.Convert(scratch_, phonemes_, converted_.span()).ok();
  if (!converted) return kOk;

  // "ENG" becomes "clmENG" and then "clmeng", the name of a parameter. `language` is a view of its
  // last letters, so scratch_ must not change until that has been written.
  KX_TRY(scratch_.Insert(0, "clm"));
  MakeLower(scratch_.span());
  const std::string_view language = Slice(scratch_, scratch_.size() - kLanguageCodeLength);
  const bool exempt = Contains(params_.TextOr("noclmset"), language);
  // The list of exempt languages decides just the default; a value set for the parameter itself
  // wins.
  if (params_.TextOr(scratch_, exempt ? "no" : "yes") == "yes") {
    return Written(token.Set(LD_T_NORM, converted_.CStr()));
  }
  KX_TRY(Written(token.Set(LD_T_LANGMAP, language)));
  return Written(token.Set(LD_T_NORM, phonemes_));
}

// Phonemes that the voice cannot speak give way to the written words of the region, if it has any.
ErrorCode RegionTokens::ReadFromText(const Token& token) {
  if (token.Orthography().starts_with(kPhoneticPlaceholder)) {
    KX_TRY(Written(token.Set(LD_T_NORM, "")));
  } else {
    KX_TRY(RemovePlaceholders(token));
  }
  return Written(token.Set(LD_T_TNTAG, kNormalName));
}

ErrorCode RegionTokens::RemovePlaceholders(const Token& token) {
  mrblstring& text = scratch_;
  KX_TRY(text.Assign(sentence_.Text()));
  // The search ends with the token. Its end is read again on each turn, because every removal
  // moves it forwards.
  for (size_t at = token.From();;) {
    const size_t found = Slice(text, 0, token.To()).find(kPhoneticPlaceholder, at);
    if (found == std::string_view::npos) break;
    // The blanks before the placeholder go with it. If it is found at 4 behind two blanks, `at`
    // becomes 2 and two bytes more than the placeholder are removed.
    at = TrimRight(Slice(text, 0, found), " ").size();
    const TextEdit removal{at, found + kPhoneticPlaceholder.size() - at, 0};
    text.Remove(removal.position, removal.removed);
    MoveMarkers(markers_, removal);
    // The range starts at the basic token in front of the region's token, so both are adjusted
    // along with what follows. Leaving out any of the three updates would put offsets out of step
    // with the text.
    KX_TRY(Written(MoveRecords(RecordRange(token.Prev()), removal)));
  }
  // Tokens that covered nothing but a placeholder now have no length.
  KX_TRY(Written(DeleteEmptyTokens(token.Next())));
  return Written(sentence_.Set(LD_SE_TEXT, text));
}

ErrorCode RegionTokens::Written(ErrorCode code) const {
  return log_.Report(code, InitEvent::kWriteFailed);
}

}  // namespace kx
