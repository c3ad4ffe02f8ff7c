/*
 * Looks up parts of the sentence in the user dictionary service and puts the entries in their
 * place. One pass takes the expressions that the caller marked, while they lie outside any region;
 * the other walks the finished regions, whole or piece by piece. Each pass begins with Prepare,
 * which sets the limits and the buffer that the look-ups write to. An entry's text lies in that
 * buffer, so it has to be put into the sentence before the next look-up.
 */
#include "fe/wordparsers/regions/user_words.h"

#include "common/text/char_class.h"
#include "fe/support/data_names.h"

namespace kx {
namespace {

enum class Event { kNoLookupBuffer = 1923 };
enum class TracePoint { kBeforeLookups = 105, kAfterLookups = 106 };

constexpr u32 kDefaultLengthLimit = 512;
constexpr std::string_view kJapanese = "jpj";
constexpr u8 kFirstNativeByte = 0x7f;
constexpr u32 kMultiwordBegin = 1;

bool BeginsMultiword(const IntMarkerT& marker) {
  return marker.type == MARKER_MULTIWORD && marker.value() == kMultiwordBegin;
}

bool IsBlankAt(std::string_view text, size_t offset) {
  return tts_kx_utf8_BelongsToSet(CharClass::kBlankOrByteOrderMark, text, offset);
}

// Steps over whole characters, and the result is cut to the range in case the last character
// reaches beyond it.
size_t EndOfRun(std::string_view text, ByteRange range, bool blanks) {
  while (range.start < range.end && IsBlankAt(text, range.start) == blanks)
    range.start = tts_kx_utf8_GetNextUtf8Offset(text, range.start);
  return std::min(range.start, range.end);
}

// The index of the marker that ends the expression, unless another that has a value comes first.
std::optional<size_t> FindMultiwordEnd(const MarkedText& sentence, size_t begin) {
  // Values other than 0 stop the search whatever the marker's type, so a marker found with value 0
  // can only be a multiword end. It must also lie behind the begin, since an empty expression
  // gives no key.
  const size_t end = sentence.Find(begin + 1, [](const IntMarkerT& marker) {
    return marker.type == MARKER_MULTIWORD || marker.value() != 0;
  });
  const bool found = end < sentence.markers.size() && sentence.markers[end].value() == 0 &&
                     sentence.OffsetAt(end) > sentence.OffsetAt(begin);
  return found ? std::optional(end) : std::nullopt;
}

}  // namespace

void UserWords::ObjOpen(const ParamContainer& params, ObjectRef<IFeUdwl> service) {
  service_ = service;
  max_lookup_length_ = u16(params.UIntOr("udctmaxlookuplen", kDefaultLengthLimit));
  max_return_length_ = u16(params.UIntOr("udctmaxdictretlen", kDefaultLengthLimit));
  transcription_count_ = u16(params.UIntOr("numberoutputtranscriptions", 1));
}

ErrorCode UserWords::ProcessStart(const ParamContainer& params) {
  keeps_blanks_ = params.UIntOr("asianasciispaceudctlookup", 0) == 1;
  std::string_view language;
  KX_TRY(params.ParamGetStr(kLangCodeParameter, language));
  allows_pinyin_ = !EqualsNoCase(language, kJapanese);
  return kOk;
}

// A missing dictionary is not an error: the result is kOk and `available` is false, so callers
// have to test it before any look-up. With one transcription and an output limit of 512 the buffer
// takes 514 bytes.
ErrorCode UserWords::Prepare(Limits limits, bool& available) {
  KX_TRY(service_.Call(&IFeUdwl::IsUDictAvailable, available));
  limits_ = limits;
  if (!available || buffer_.Resize(transcription_count_ * (limits.output + 1) + 1).ok()) return kOk;
  return sentence_.log().Fail(Event::kNoLookupBuffer, Reason::kOutOfMemory);
}

// The service's failures cannot be told from an absent key.
UserWords::Entry UserWords::LookUpUdctWord(std::string_view key, bool latin) {
  Entry entry;
  const std::span<char> output = buffer_.span().first(std::min(limits_.output, buffer_.size()));
  // A key above the limit never reaches the service and counts as having no entry.
  if (key.size() > limits_.key ||
      service_.Call(&IFeUdwl::MatchUDctWord, latin, key, output, entry.match) != kOk) {
    return {};
  }
  entry.text = UpToNul({output.data(), entry.match.length});
  entry.type = entry.match.content == UdctContent::kText ? UTOI_ORTH_NATIVE : UTOI_PHON_QZP;
  // The size must exceed both marks together, so a text made of nothing but the two marks stays
  // native text.
  if (entry.type == UTOI_ORTH_NATIVE && entry.text.size() > 2 * kUdctPinyinMark.size() &&
      entry.text.starts_with(kUdctPinyinMark) && entry.text.ends_with(kUdctPinyinMark)) {
    // The inner byte of each mark becomes a word's frame.
    const std::span<char> word = output.subspan(
        kUdctPinyinMark.size() - 1, entry.text.size() - 2 * (kUdctPinyinMark.size() - 1));
    word.front() = kWordBegin;
    word.back() = kWordEnd;
    entry.text = {word.data(), word.size()};
    entry.type = UTOI_PHON_PYT;
  }
  return entry;
}

// Shortens a key that is not Latin until it has an entry.
UserWords::Entry UserWords::LookUpLongest(ByteRange& key, bool latin) {
  const std::string_view text = sentence_.text();
  // Moves the end back to a character boundary, but never before the key's start. A key of two
  // three-byte characters at 0 to 6 is tried as 0 to 6, then 0 to 3, and then is empty, which ends
  // the loop.
  const auto cut_to = [&](size_t end) {
    key.end = std::max(key.start, tts_kx_utf8_GetPreviousValidUtf8Offset(text, end));
  };
  cut_to(std::min(key.end, key.start + limits_.key));
  KX_LOG(sentence_.log(), kLogDetail, "[UTOIN] (lookup User Dict for \"%.*s\")",
         KX_SV(sentence_.TextOf(key)));
  for (; key.size() > 0; cut_to(key.end - 1)) {
    const Entry entry = LookUpUdctWord(sentence_.TextOf(key), latin);
    // A Latin key gets one attempt, found or not. On success `key` holds the range that matched,
    // which may be shorter than the one passed in.
    if (latin || entry.type != UTOI_UNDEF) return entry;
  }
  return {};
}

// Pinyin entries are refused for Japanese, and the caller then goes on as if there were no entry.
bool UserWords::IsValid(const Entry& entry) const {
  return entry.type != UTOI_UNDEF && (entry.type != UTOI_PHON_PYT || allows_pinyin_);
}

ErrorCode UserWords::ReplaceWord(ByteRange key, const Entry& entry) {
  // The text goes first, so that the language marker is set at the start of the replacement.
  KX_TRY(sentence_.ReplaceText(key, entry.text));
  const std::string_view language = entry.match.language.data();
  if (language.empty()) return kOk;
  return sentence_.AddStringMarker(MARKER_SET_LANG, language, key.start, MarkerOrigin::kText);
}

// An entry of another type than its region gets a region of its own.
ErrorCode UserWords::ReplaceInRegion(ByteRange key, const Entry& entry) {
  // The service reports text without telling its script, so the first byte decides: text that
  // begins with ASCII belongs in a Latin region.
  const bool is_latin =
      entry.type == UTOI_ORTH_NATIVE && u8(CharAt(entry.text, 0)) < kFirstNativeByte;
  const u32 type = is_latin ? UTOI_ORTH_LATIN : entry.type;
  if (!entry.text.empty() && !HasValue(sentence_.markers()[sentence_.RegionAt(key.start)], type)) {
    // Both cuts come before the replacement, while the key's offsets still hold. In a Latin region
    // at 0 to 5 with a phonetic entry for 3 to 5, the first cut gives 0 to 3 and 3 to 5, the
    // second has nothing to do, and only the latter part changes its type.
    KX_TRY(sentence_.SplitRegionAt(key.start));
    KX_TRY(sentence_.SplitRegionAt(key.end));
    sentence_.markers()[sentence_.RegionAt(key.start)].arg = type;
  }
  return ReplaceWord(key, entry);
}

ErrorCode UserWords::ScanTextForMWRegions() {
  bool available = false;
  KX_TRY(Prepare({.key = max_lookup_length_, .output = max_return_length_}, available));
  // The size is read again in each round, because a replacement can add a language marker and a
  // region.
  for (size_t index = 1; available && index < sentence_.markers().size(); ++index) {
    if (!BeginsMultiword(sentence_.markers()[index])) continue;
    if (const std::optional<size_t> end = FindMultiwordEnd(OutputText(sentence_.data()), index))
      KX_TRY(LookUpMultiword({sentence_.OffsetOf(index), sentence_.OffsetOf(*end)}));
  }
  return kOk;
}

ErrorCode UserWords::LookUpMultiword(ByteRange key) {
  const Log& log = sentence_.log();
  KX_LOG(log, kLogDetail, "[UTOIS] (scan for multiword in dict between text positions %u and %u)",
         u32(key.start), u32(key.end));
  const ByteRange gap = sentence_.NextGap(key.start);
  // The key must lie in one gap from end to end. For a key at 4 to 10 and a region at 7 to 9 the
  // gap is 4 to 7, so the expression is left alone.
  if (key.size() > limits_.key || gap.start != key.start || gap.end < key.end) return kOk;
  KX_LOG(log, kLogDetail, "[UTOIS] (lookup User Dict for \"%.*s\")", KX_SV(sentence_.TextOf(key)));
  const Entry entry = LookUpUdctWord(sentence_.TextOf(key), true);
  if (!IsValid(entry)) {
    KX_LOG(log, kLogDetail, "[UTOIS] (no (valid) User Dict entry found)");
    return kOk;
  }
  KX_LOG(log, kLogDetail, "[UTOIS] (found User Dict entry \"%.*s\")", KX_SV(entry.text));
  KX_TRY(ReplaceWord(key, entry));
  // Native text stays without a region here, like the text it replaces. An empty entry leaves
  // nothing for a region to cover.
  if (entry.type == UTOI_ORTH_NATIVE || entry.text.empty()) return kOk;
  return sentence_.AddRegion(entry.type, {key.start, key.start + entry.text.size()});
}

// Here the two limits change places; existing configurations count on it.
ErrorCode UserWords::LookUpWords() {
  bool available = false;
  KX_TRY(Prepare({.key = max_return_length_, .output = max_lookup_length_}, available));
  if (!available) return kOk;
  TraceText(TracePoint::kBeforeLookups);
  // The walk goes by offset and not by marker index, since look-ups may split regions and add
  // markers. Behind the last region RegionAt gives the number of markers, which ends the loop.
  for (size_t offset = 0, index = 0;
       (index = sentence_.RegionAt(offset)) < sentence_.markers().size();) {
    const IntMarkerT& region = sentence_.markers()[index];
    // Taken before the look-ups. In a text of 20 bytes a region at 5 to 9 has 11 behind it; if the
    // text grows to 23, the walk goes on at 12.
    const size_t behind = sentence_.text().size() - sentence_.RangeOf(index).end;
    if (HasValue(region, UTOI_ORTH_DIGIT, UTOI_ORTH_HW_SYMBOL)) {
      KX_TRY(LookUpWord(index));
    } else if (HasValue(region, UTOI_ORTH_NATIVE, UTOI_ORTH_LATIN, UTOI_ORTH_FW_SYMBOL)) {
      KX_TRY(LookUpWordsInNativeRegion(index));
    }
    // Look-ups change the region's length, not that of the text behind it.
    offset = sentence_.text().size() - behind;
  }
  TraceText(TracePoint::kAfterLookups);
  return kOk;
}

void UserWords::TraceText(LogId point) const {
  sentence_.log().OutTraceTuningDataBinary(point, "", "text/plain;charset=utf-16",
                                           AsBytes(sentence_.text()));
}

// The region is one key that is neither cut nor shortened. A text entry leaves the region's type
// as it was, so digits replaced by text are still a digit region.
ErrorCode UserWords::LookUpWord(size_t region) {
  const ByteRange key = sentence_.RangeOf(region);
  const Entry entry = LookUpUdctWord(sentence_.TextOf(key), true);
  if (entry.type == UTOI_UNDEF) return kOk;
  if (entry.type != UTOI_ORTH_NATIVE) sentence_.markers()[region].arg = entry.type;
  return ReplaceWord(key, entry);
}

ErrorCode UserWords::LookUpWordsInNativeRegion(size_t region) {
  // The cuts are lengths and not offsets, so they stay right for later pieces when an earlier one
  // changes its size.
  KX_TRY(FindRemovedBlanks(region));
  // Read once for all pieces, because an entry can give the start of the region another type.
  const bool latin = HasValue(sentence_.markers()[region], UTOI_ORTH_LATIN);
  size_t end = sentence_.OffsetOf(region);
  for (size_t piece = 0; piece < cuts_.size(); ++piece) {
    Scan scan{{end, end + cuts_[piece]}, latin};
    KX_TRY(LookUpSubWordsInNativeRegion(scan));
    end = scan.range.end;
    // The value 0 stands for no entry. A piece without one, or the last piece, gets no blank
    // behind it.
    if (scan.last_entry_end == 0 || piece + 1 == cuts_.size()) continue;
    KX_TRY(sentence_.InsertBlank(scan.last_entry_end));
    // The blank takes one byte in front of the next piece. With pieces of 6 and 3 bytes at offset
    // 0 and an entry of 8 bytes for the first, the blank goes to 8 and the second piece starts at
    // 9.
    ++end;
  }
  return kOk;
}

ErrorCode UserWords::FindRemovedBlanks(size_t region) {
  cuts_.Clear();
  const IntMarkerT& marker = sentence_.markers()[region];
  ByteRange rest = sentence_.RangeOf(region);
  for (size_t piece = 0; keeps_blanks_ && piece < marker.piece_count; ++piece) {
    // Blanks are known by their place in the caller's text, so each byte's source is compared with
    // it. That still works after replacements in earlier regions, which moved the offsets but kept
    // the sources in step.
    const size_t blank = sentence_.AbsoluteSource(marker.pieces[piece].offset);
    size_t cut = rest.start;
    while (cut < rest.end && sentence_.SourceAt(cut) < blank) ++cut;
    // A blank at either edge of the rest would make an empty piece. This also drops the second of
    // two blanks removed at the same place.
    if (cut == rest.start || cut == rest.end) continue;
    KX_TRY(cuts_.Add(cut - rest.start));
    rest.start = cut;
  }
  // The rest is added even when there was no cut, so the lengths add up to the region's size and
  // there is at least one piece.
  return cuts_.Add(rest.size());
}

ErrorCode UserWords::LookUpSubWordsInNativeRegion(Scan& scan) {
  const Log& log = sentence_.log();
  std::optional<ByteRange> multiword;
  if (scan.latin) multiword = FindMultiword(scan.range, false);
  for (size_t offset = scan.range.start; offset < scan.range.end;) {
    const ByteRange tried =
        scan.latin ? LatinKey(scan, offset, multiword) : ByteRange{offset, scan.range.end};
    // Only blanks were left in the Latin range.
    if (tried.size() == 0) break;
    // The look-up may shorten its key, while the steps below still need the full range that was
    // tried.
    ByteRange key = tried;
    if (const Entry entry = LookUpLongest(key, scan.latin); IsValid(entry)) {
      KX_LOG(log, kLogDetail, "[UTOIN] (found User Dict entry \"%.*s\")", KX_SV(entry.text));
      KX_TRY(ReplaceInRegion(key, entry));
      // The difference may be negative. Unsigned arithmetic wraps and still gives the right sum:
      // an entry of 2 bytes for a key of 5 moves an end of 9 to 6.
      scan.range.end += entry.text.size() - key.size();
      // The search goes on behind the replacement, so an entry's text is not itself looked up in
      // this scan.
      offset = scan.last_entry_end = key.start + entry.text.size();
    } else if (scan.latin) {
      KX_LOG(log, kLogDetail, "[UTOIN] (no (valid) User Dict entry found)");
      // Latin text moves on by the whole key and native text by one character, since a native key
      // may begin at any character.
      offset = tried.end;
    } else {
      offset = tts_kx_utf8_GetNextUtf8Offset(sentence_.text(), offset);
    }
    if (!multiword) continue;
    const ByteRange rest{offset, scan.range.end};
    // The offsets of the expression are out of date once the text has changed, so it is searched
    // again from here. The search is logged only when the expression itself has just been tried.
    multiword = tried.start == multiword->start ? FindMultiword(rest, true) : MultiwordIn(rest);
  }
  return kOk;
}

// A word, or an expression that the caller has marked.
ByteRange UserWords::LatinKey(const Scan& scan, size_t offset,
                              std::optional<ByteRange> multiword) const {
  const std::string_view text = sentence_.text();
  // In "to new york" with the expression marked at 3 to 11, the first key is 0 to 2. If that has
  // no entry, the next call starts at 2, skips the blank and returns 3 to 11 as one key.
  ByteRange key{EndOfRun(text, {offset, scan.range.end}, true), scan.range.end};
  if (multiword && multiword->start <= key.start) return *multiword;
  if (key.start == scan.range.start || IsBlankAt(text, key.start - 1))
    key.end = EndOfRun(text, key, false);
  // A word that runs into the expression ends where the expression begins.
  if (multiword) key.end = std::min(key.end, multiword->start);
  return key;
}

std::optional<ByteRange> UserWords::MultiwordIn(ByteRange range) const {
  std::optional<size_t> begin;
  for (const IntMarkerT& marker : OutputText(sentence_.data()).MarkersUpTo(range.end)) {
    const size_t offset = sentence_.OffsetOf(marker);
    if (marker.type != MARKER_MULTIWORD || offset < range.start) continue;
    if (BeginsMultiword(marker)) {
      // A later begin replaces an earlier one that has not ended, and an end without a begin is
      // passed over. Other markers in between do not matter here, unlike in FindMultiwordEnd.
      begin = offset;
    } else if (begin && offset > *begin) {
      return ByteRange{*begin, offset};
    }
  }
  return std::nullopt;
}

// The result is that of MultiwordIn; `further` only chooses the wording of the log line.
std::optional<ByteRange> UserWords::FindMultiword(ByteRange range, bool further) const {
  const std::optional<ByteRange> found = MultiwordIn(range);
  KX_LOG(sentence_.log(), kLogDetail, "[UTOIN] (%s latin region %d and %d)",
         found     ? "multiword found for"
         : further ? "no further multiwords found in"
                   : "no multiword found for",
         int(range.start), int(range.end));
  return found;
}

}  // namespace kx
