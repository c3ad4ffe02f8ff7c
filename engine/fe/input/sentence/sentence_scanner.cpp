/*
 * Finds where sentences end in the pending text and cuts elements off its front. ScanTextElement
 * collects rule matches in found_, turns them into sentence-end markers and then cuts sentences
 * that are too long. HasTextElementLeft tells whether a whole element is there, and GetTextElement
 * takes it out; early_end_ carries a forced end from the one to the other. The scan position is a
 * position in the stream, not an offset, so it stays valid when the pending text is set up anew.
 */
#include "fe/input/sentence/sentence_scanner.h"

#include "fe/input/sentence/chars.h"
#include "fe/input/sentence/readout_settings.h"
#include "fe/support/settings.h"

namespace kx {
namespace {

enum class Event {
  kNoRulesForElement = 1805,
  kNoRules = 1808,
  kSentenceTooLong = 1816,
  kBadMarkerLimit = 1820,
};

constexpr u32 kDefaultMarkersInEmptyText = 200;
constexpr u32 kMostMarkersInEmptyText = 65534;
constexpr size_t kMaxAbbreviationLength = 63;
// A match that the end of the text cut short is tried again from this many characters back.
constexpr size_t kRescannedCharacters = 4;
constexpr size_t kShortestPreScannedText = 4;
constexpr u32 kMultiwordOpens = 1;

bool IsPeriod(char16_t ch) { return ch == u'.' || ch == kFullWidthPeriod; }

bool DividesParts(const IntMarkerT& marker) {
  return marker.type == MARKER_SET_TYPE_OF_INPUT || marker.type == MARKER_SET_READ_MODE;
}

bool EndsPortion(const IntMarkerT& marker) {
  return marker.type == MARKER_SET_TYPE_OF_INPUT || marker.type == MARKER_INSERT_PROMPT;
}

// Where a match puts the sentence end, and how far the search then skips; not set for no end.
RegexGroup SelectBoundary(u16 selector, std::span<const RegexGroup> groups, size_t& resume) {
  resume = size_t(groups[0].end);
  // For a match from 10 to 14, kEndBeforeMatch gives an empty boundary at 10 and kEndAfterMatch
  // one at 14, both with the search going on at 14. Selector 2 with its group at 12 to 13 gives
  // that group, and the search goes on at 13. A group that took no part in the match gives no end.
  if (selector == kEndBeforeMatch) return {groups[0].start, groups[0].start};
  if (selector == kEndAfterMatch) return {groups[0].end, groups[0].end};
  if (selector >= groups.size() || !groups[selector].is_set()) return {};
  resume = size_t(groups[selector].end);
  return groups[selector];
}

// The place in the caller's text of an offset, behind all escape sequences that stand there.
u32 ReferencePositionOf(const MarkedText& pending, size_t offset) {
  // The anchor is the stream marker that ends last at or before the position; on a tie the later
  // one wins. The distance behind it is the same in both texts, so with an anchor that ends at 20
  // here and at 31 in the caller's text, position 25 maps to 36.
  const u32 position = pending.PositionOf(offset);
  const IntMarkerT* anchor = &pending.markers[0];
  for (const IntMarkerT& marker : pending.MarkersUpTo(offset)) {
    if (marker.origin == MarkerOrigin::kText && marker.cur_end() <= position &&
        marker.cur_end() >= anchor->cur_end()) {
      anchor = &marker;
    }
  }
  return position - anchor->cur_end() + anchor->ref_end();
}

// The origin kSystem lets SentenceInput recognise these ends and hold them over a new set-up.
IntMarkerT SentenceEndAt(u32 cur_pos, u32 ref_pos) {
  return {.origin = MarkerOrigin::kSystem,
          .type = MARKER_SENTENCE_BOUNDARY,
          .ref_pos = ref_pos,
          .cur_pos = cur_pos,
          .arg = kSentenceEnd};
}

}  // namespace

// Index 0 is passed over because the sync marker must stay in front. Among markers at the same
// position, the end goes before a stream marker that reaches beyond it in the caller's text. An
// equal end that is already there makes this a no-op, which matters because rescans and several
// rules can find the same place twice.
ErrorCode InsertSentenceEnd(MarkerBlock& markers, const IntMarkerT& end) {
  size_t index = 1;
  for (; index < markers.size() && markers[index].cur_pos <= end.cur_pos; ++index) {
    const IntMarkerT& other = markers[index];
    if (other.cur_pos < end.cur_pos) continue;
    if (other.origin == MarkerOrigin::kText) {
      if (other.ref_end() > end.ref_pos) break;
    } else if (other.type == end.type && other.ref_pos == end.ref_pos) {
      return kOk;
    }
  }
  return markers.AddElemAt(index, end);
}

SentenceScanner::SentenceScanner(const ResourceBundle& rsrc, RegexInstance& regex,
                                 DataContainer& data)
    : rsrc_(rsrc),
      log_(rsrc, kScannerModule),
      params_(*rsrc.paramc),
      regex_(regex),
      data_(data),
      rules_(rsrc, regex),
      abbreviation_stops_(rsrc.heap),
      found_(rsrc.heap) {}

ErrorCode SentenceScanner::ObjOpen(ExternalData& loader) {
  dictionaries_.Close();
  abbreviation_stops_.Clear();
  // A language may have no dictionaries; one that could not be asked for them fails.
  const ErrorCode opened = dictionaries_.Open(rsrc_);
  // Other failures are taken to mean that the language has no dictionaries, and the abbreviation
  // check is then skipped.
  if (opened.Is(Reason::kOutOfMemory) || opened.is_platform_failure()) return opened;
  if (opened.ok()) KX_TRY(ReadAbbreviationStops());
  return loader.RegisterData<&SentenceRules::getEOSDefs, &SentenceRules::freeEOSDefs>(
      FourCC("EOSD"), rules_);
}

// The setting lists character codes in decimal: "40|45" adds an opening parenthesis and a hyphen.
// They are further characters at which the search back for an abbreviation's start stops.
ErrorCode SentenceScanner::ReadAbbreviationStops() {
  FeSettings settings(dictionaries_);
  for (const std::string_view number : Tokens(settings["ppabbrscanback"].Only().Text(), "|"))
    KX_TRY(abbreviation_stops_.AppendChar(char(tts_kx_cstdlib_atoi(number))));
  return settings.status();
}

void SentenceScanner::ProcessStart(u32 default_spell_pause) {
  scan_pos_ = 0;
  early_end_.reset();
  default_spell_pause_ = default_spell_pause;
  max_markers_in_empty_text_ =
      params_.UIntOr("ppmaxmarkersinemptytext", kDefaultMarkersInEmptyText);
  // Both 0 and 65535 fall back to 200, while 65534 is accepted.
  if (max_markers_in_empty_text_ == 0 || max_markers_in_empty_text_ > kMostMarkersInEmptyText) {
    log_.OutPublic(Event::kBadMarkerLimit);
    max_markers_in_empty_text_ = kDefaultMarkersInEmptyText;
  }
}

// True tells the caller to get more text before the scan, so that the rules can see what follows
// the mark. "Dr. " gives true, "Dr. S" gives false, as its last byte is no blank.
bool SentenceScanner::PreScanTextElement() const {
  const std::string_view text = data_.text.view();
  if (text.size() < kShortestPreScannedText) return false;
  const char16_t mark = tts_kx_utf8_GetWCharFromUtf8(text, text.size() - 2);
  if (!IsPeriod(mark) && mark != u'!' && mark != u'?') return false;
  if (tts_kx_chars_ScanBlanks(text, text.size() - 1) != text.size()) return false;
  KX_LOG(log_, kLogDetail, "[SPARSER] text ends in period-space; get more text");
  return true;
}

ErrorCode SentenceScanner::ScanTextElement(bool detect_sentence_ends, ReadMode mode) {
  if (!rules_.loaded()) return log_.Fail(Event::kNoRules, Reason::kBadArgument);
  // The position may lie before the pending text when elements have been taken out since the last
  // scan, so it is raised to the text's start.
  last_scan_start_ = scan_pos_ = std::max(scan_pos_, data_.markers[0].cur_pos);
  bool scanned = false;
  found_.Clear();
  if (detect_sentence_ends) KX_TRY(ScanParts(mode, scanned));
  // Boundaries are put in only after the matching, because ScanParts and ScanPart walk the marker
  // block through views that an insertion would upset.
  for (const Extent boundary : found_) KX_TRY(InjectMarker(boundary));
  if (scanned) KX_TRY(LimitSentenceLengths());
  NoteScanEnd();
  return kOk;
}

// The rules see the text in parts that end where the type of input or the read mode changes, and
// only those parts that are written text read by sentences.
ErrorCode SentenceScanner::ScanParts(ReadMode mode, bool& scanned) {
  const MarkedText pending = PendingText(data_);
  const RegexSubject text(pending.text);
  // Matching starts again at the last marker at or before the scan position, not at the position
  // itself. With markers at offsets 0, 50 and 90 and a scan position at offset 70, it starts at
  // 50.
  const size_t resume =
      pending.OffsetAt(pending.FirstBehind(scan_pos_ - pending.PositionOf(0)) - 1);
  PhoneticRegionWalk phonetic;
  // Each round goes from one dividing marker to the next. The read mode and the phonetic state are
  // updated even for parts that are then left out, since later parts depend on them.
  for (size_t index = 0; index < pending.markers.size();) {
    phonetic.Take(pending.markers[index]);
    mode = ReadModeAfter(pending.markers.subspan(index, 1), mode);
    const size_t next = pending.Find(index + 1, DividesParts);
    const Extent part{std::max(pending.OffsetAt(index), resume), pending.OffsetAt(next)};
    if (part.start < part.end && !phonetic.open() && mode == ReadMode::kSentence) {
      KX_TRY(ScanPart(text, part));
      scanned = true;
    }
    index = next;
  }
  return kOk;
}

// The subject is cut at the part's end but not at its start, so offsets in it are offsets in the
// whole pending text. The second list is tried once for each marker that ends a portion, with the
// subject cut at that marker.
ErrorCode SentenceScanner::ScanPart(const RegexSubject& text, Extent part) {
  KX_TRY(MatchSb(RuleList::kRunningText, text.Prefix(part.end), part.start));
  const MarkedText pending = PendingText(data_);
  for (const IntMarkerT& marker : pending.MarkersUpTo(part.end)) {
    const size_t offset = pending.OffsetOf(marker);
    if (offset > part.start && EndsPortion(marker))
      KX_TRY(MatchSb(RuleList::kPortionEnd, text.Prefix(offset), part.start));
  }
  return kOk;
}

// A rule for running text applies at every match, one for a portion's end at the first.
ErrorCode SentenceScanner::MatchSb(RuleList which, const RegexSubject& subject, size_t start) {
  const std::span<const u16> list = rules_.list(which);
  const std::string_view text = subject.text();
  std::array<RegexGroup, kSelectableGroups> groups;
  for (size_t place = 0; place < list.size(); ++place) {
    const SentenceRule& rule = rules_[list[place]];
    // Each rule runs over the whole part before the next one starts, so found_ is not in text
    // order; InsertSentenceEnd sorts the ends in.
    for (size_t offset = start; offset < text.size();) {
      const RegexResult match = regex_.Exec(rule.pattern, subject, offset, 0, groups);
      // Only the lack of memory ends the scan; a rule that cannot match here just does not.
      if (match.failure().Is(Reason::kOutOfMemory)) return ReportRegexFailure(log_, match);
      if (!match.matched()) break;
      KX_LOG(log_, kLogDetail, "[SPARSER] regex %d matched at pos %u (iSb=%d) %s %d : (of %d)",
             list[place], u32(offset), rule.selector,
             which == RuleList::kRunningText ? "using LIST" : "using ENDLIST", int(place),
             int(list.size()));
      size_t resume = 0;
      if (const RegexGroup end = SelectBoundary(rule.selector, groups, resume); end.is_set())
        KX_TRY(NoteBoundary({size_t(end.start), size_t(end.end)}, text.size()));
      if (which == RuleList::kPortionEnd) break;
      // An empty match does not move the search on by itself. One at offset 8 with resume 8
      // continues at the next character, without which the loop would not end.
      offset = resume > offset ? resume : tts_kx_utf8_GetNextUtf8Offset(text, offset);
    }
  }
  return kOk;
}

// A boundary at the very end of the subject is not noted. This is tested first, which also saves
// the dictionary lookup.
ErrorCode SentenceScanner::NoteBoundary(Extent boundary, size_t subject_end) {
  const size_t offset = boundary.start;
  bool abbreviation = false;
  if (offset < subject_end) KX_TRY(FollowsNonFinalAbbreviation(offset, abbreviation));
  if (offset < subject_end && !abbreviation && !IsInsideUnit(offset)) return found_.Add(boundary);
  KX_LOG(log_, kLogDetail,
         "[SPARSER] EOS insertion blocked (may be in Phon/Multiword, or non-final abbreviation "
         "preceeds the boundary");
  return kOk;
}

// A dictionary that cannot be read is a failure, not a word that it lacks.
ErrorCode SentenceScanner::FollowsNonFinalAbbreviation(size_t offset, bool& listed) const {
  listed = false;
  const std::string_view text = data_.text.view();
  if (!dictionaries_ || offset == 0) return kOk;
  // The check applies when the character directly before the boundary is a period. In "see Dr.
  // Smith" with a boundary at offset 7, the period is at 6, the word starts at 4, and "Dr." is
  // looked up, period included.
  const size_t period = tts_kx_chars_BackScanNChars(text, offset, 1);
  if (!IsPeriod(tts_kx_utf8_GetWCharFromUtf8(text, period))) return kOk;

  const size_t start =
      rules_.back_scan_mode() == BackScanMode::kBlank
          ? tts_kx_chars_BackScanNonBlanks(text, period, abbreviation_stops_)
          : tts_kx_chars_BackScan2NonBlanksNonChinese(text, period, abbreviation_stops_);
  const std::string_view word = text.substr(start, offset - start);
  // A period with no word before it is not looked up, nor is a word of more than 63 bytes.
  if (start == period || word.size() > kMaxAbbreviationLength) return kOk;

  KX_LOG(log_, kLogDetail, "[SPARSER] checking if \"%.*s\" is a Non Final Abbr at pos %lu,%lu",
         KX_SV(word), start, offset);
  DctEntries entries;
  const ErrorCode found = dictionaries_.Lookup("neosnbs", word, entries);
  if (found.failed() && !found.Is(Reason::kNotFound)) return found;
  // One entry exactly counts as listed; none or several do not.
  listed = entries.size() == 1;
  KX_LOG(log_, kLogDetail, "[SPARSER] \"%.*s\" is %s a Non Final Abbr at pos %lu,%lu", KX_SV(word),
         listed ? " " : "not", start, offset);
  return kOk;
}

// Whether `offset` lies in a phonetic region or a multiword.
bool SentenceScanner::IsInsideUnit(size_t offset) const {
  PhoneticRegionWalk phonetic;
  bool multiword = false;
  for (const IntMarkerT& marker : PendingText(data_).MarkersUpTo(offset)) {
    phonetic.Take(marker);
    if (marker.type == MARKER_MULTIWORD) multiword = marker.value() == kMultiwordOpens;
  }
  return phonetic.open() || multiword;
}

ErrorCode SentenceScanner::InjectMarker(Extent boundary) {
  // The view is taken afresh on each call, since the insertion before may have changed the block.
  const MarkedText pending = PendingText(data_);
  IntMarkerT end = SentenceEndAt(pending.PositionOf(boundary.start),
                                 ReferencePositionOf(pending, boundary.start));
  end.cur_len = u32(boundary.end - boundary.start);
  // Taking the difference of two mapped positions counts escape sequences inside the boundary: two
  // blanks with an 11-byte sequence between them have cur_len 2 and ref_len 13.
  end.ref_len = ReferencePositionOf(pending, boundary.end) - end.ref_pos;
  return InsertSentenceEnd(data_.markers, end);
}

ErrorCode SentenceScanner::LimitSentenceLengths() {
  const std::string_view text = data_.text.view();
  const size_t max = MaxElementLength(params_);
  // The loop test compares bytes with a limit in characters. That is enough to stop early, as text
  // has at least as many bytes as characters.
  for (size_t start = 0; text.size() - start > max;) {
    const MarkedText pending = PendingText(data_);
    const size_t first = tts_kx_chars_ScanBlanks(text, start);
    size_t end = pending.OffsetAt(pending.Find(pending.FirstBehind(first), EndsSentence));
    // When `max` characters from the first non-blank end before the next sentence end, the
    // sentence is too long. The cut is then moved back to a phrase boundary, and the next round
    // measures from there.
    if (tts_kx_chars_ScanNChars(text.substr(0, end), first, max) < end) {
      KX_LOG(log_, kLogDetail, "[SPARSER] sentence character count %d is greater than max %d",
             int(tts_kx_Utf8_LengthInUtf8chars(text.substr(first, end - first))), int(max));
      // Counted from the first character, so that a cut does not move with the blanks before it.
      end = tts_kx_chars_ScanNChars(text, first, max);
      KX_LOG(log_, kLogDetail, "[SPARSER] after resetting to %d characters, position=%d", int(max),
             pending.PositionOf(end));
      end = tts_kx_eos_BackScanPhraseBoundary(rules_.phrase_boundaries(), text, start, end);
      KX_LOG(log_, kLogDetail, "[SPARSER] after scanning back to phrase boundary, position=%d",
             pending.PositionOf(end));
      KX_TRY(ForceSentenceEnd(end));
      log_.OutPublic(Event::kSentenceTooLong);
    }
    start = end;
  }
  return kOk;
}

// A phonetic region is not cut. `offset` moves on to where the next sentence can be measured from.
ErrorCode SentenceScanner::ForceSentenceEnd(size_t& offset) {
  const MarkedText pending = PendingText(data_);
  const u32 position = pending.PositionOf(offset);
  const std::optional<size_t> opener = pending.PhoneticRegionAt(offset);
  if (!opener) {
    KX_LOG(log_, kLogDetail, "[SPARSER] hard reset at position=%d", position);
    return InjectMarker({offset, offset});
  }
  KX_LOG(log_, kLogDetail, "[SPARSER] position=%d is in a phoneme region", position);
  const size_t closer = pending.NextTypeOfInput(*opener);
  offset = pending.OffsetAt(closer);
  if (closer < pending.markers.size()) {
    KX_LOG(log_, kLogDetail, "[SPARSER] set forced EOS at end of phoneme region (marker %d)",
           int(closer));
    return InjectMarker({offset, offset});
  }
  // An end in front of a region that starts the text would close an empty sentence.
  if (pending.OffsetAt(*opener) == 0) {
    KX_LOG(log_, kLogDetail, "[SPARSER] no hard reset (at start of text)");
    return kOk;
  }
  KX_LOG(log_, kLogDetail,
         "[SPARSER] didnt find end of phoneme region, hard reset at start of phoneme (marker %d)",
         int(*opener));
  // The end takes the opener's own start in the caller's text, not the place behind it. An opener
  // that has a length there thus reaches beyond the end, and InsertSentenceEnd puts the end before
  // it.
  const IntMarkerT& start = pending.markers[*opener];
  return InsertSentenceEnd(data_.markers, SentenceEndAt(start.cur_pos, start.ref_pos));
}

// The end of the last word is noted when blanks stand right before the last character. In "end.",
// six blanks and "A", that is offset 4, while the scan position, four characters back from 11, is
// 7.
void SentenceScanner::NoteScanEnd() {
  const MarkedText pending = PendingText(data_);
  const size_t end = pending.text.size();
  const size_t last = tts_kx_chars_BackScanNChars(pending.text, end, 1);
  if (const size_t non_blank = tts_kx_chars_BackScanBlanks(pending.text, last); non_blank != last)
    last_non_blank_end_ = pending.PositionOf(non_blank);
  scan_pos_ = pending.PositionOf(
      end <= kRescannedCharacters
          ? end
          : tts_kx_chars_BackScanNChars(pending.text, end, kRescannedCharacters));
}

// Moves the scan back when it would start inside a run of blanks, so that the rules see the word's
// end too. In the example at NoteScanEnd it goes from 7 back to 4, provided that the last scan
// began before 4.
void SentenceScanner::NoteBlockRead() {
  if (last_scan_start_ < last_non_blank_end_ && last_non_blank_end_ < scan_pos_)
    scan_pos_ = last_scan_start_ = last_non_blank_end_;
}

ErrorCode SentenceScanner::HasTextElementLeft(bool& complete, ReadMode& mode) {
  if (!rules_.loaded()) return log_.Fail(Event::kNoRules, Reason::kBadArgument);
  ElementFinder finder(log_, params_, data_);
  // The forced end is worked out anew on each call, so one from an earlier, narrower window does
  // not linger. While it is set, the read mode is left as it was.
  early_end_ = finder.EndOfOverlongHead(max_markers_in_empty_text_);
  if (!early_end_) mode = finder.GetReadMode(mode);
  complete = early_end_ || finder.IsComplete(mode);
  return kOk;
}

ErrorCode SentenceScanner::GetTextElement(ReadMode& mode, TextElement& element) {
  if (!rules_.loaded()) return log_.Fail(Event::kNoRulesForElement, Reason::kBadArgument);
  ElementFinder finder(log_, params_, data_);
  mode = finder.GetReadMode(mode);
  const ElementEnd end = early_end_ ? *early_end_ : finder.FindEnd(mode);
  // A forced end serves one element; it is dropped before the taking, so that it does not outlive
  // a failure there.
  early_end_.reset();
  KX_TRY(TakeTextElement(log_, params_, data_, end, element));
  // A change of mode in the middle of a word holds from the next element on.
  mode = ReadModeAfter(data_.out_markers.span(), mode);
  return kOk;
}

// Works as the sentence parser's own saving does, but with the parameters of aTAG2PARAM.
ErrorCode SentenceScanner::SetReadoutMarkersAsParameters() {
  return ReadoutSettings{log_, params_, aTAG2PARAM, "[SPARSER] "}.Save(data_, default_spell_pause_);
}

}  // namespace kx
