/*
 * Finds prompt texts in a sentence and puts prompts in their place, once on the normalised text
 * and once on the text as written. Both database entry points walk a list of stretches, offer each
 * open stretch to the prompts of the database's groups, and let a Matcher look for the first
 * acceptable place. A match on normalised text goes to the insertion code and then gets a prompt
 * marker; a match on written text is cut out, leaving the marker in its place. Text, markers,
 * length delta and stretch list are shared and change during the walk, so stretches are reached by
 * index and their state is read afresh.
 */
#include "fe/prompts/matcher.h"

#include "common/base/strings.h"
#include "common/sentence/text_edit.h"
#include "fe/prompts/insertion.h"

namespace kx::prompts {
namespace {

// Two parallel rows of record numbers, 60 apart: 213 to 223 for the text as written, 273 to 283
// for the normalised text. kOriOrthMatch is 217 and kMatch is 277, for example.
enum class Trace : u32 {
  kOriOrthDatabase = 213,
  kOriOrthDatabaseBefore = 214,
  kOriOrthDatabaseAfter = 215,
  kOriOrthGroups = 216,
  kOriOrthMatch = 217,
  kOriOrthMatchBefore = 218,
  kOriOrthMatchAfter = 219,
  kOriOrthCandidate = 220,
  kOriOrthBegin = 221,
  kOriOrthEnd = 222,
  kOriOrthDeactivated = 223,
  kDatabase = 273,
  kDatabaseBefore = 274,
  kDatabaseAfter = 275,
  kGroups = 276,
  kMatch = 277,
  kMatchBefore = 278,
  kMatchAfter = 279,
  kCandidate = 280,
  kBegin = 281,
  kEnd = 282,
  kDeactivated = 283,
};

// match_start and match_end are u16, so a larger offset would wrap in the casts and point at the
// wrong text.
constexpr size_t kLastOffset = 0xFFFF;

// The contexts that hold at one side of a match, at most five.
struct Contexts {
  // A sixth code is dropped without notice. FillContexts needs at most five: three for the place,
  // one for punctuation and kAny.
  void Add(Condition code) {
    if (count < codes.size()) codes[count++] = code;
  }
  // Replaces the codes but leaves `punctuation` alone, so a later override loses the kPunctuation
  // code while the character stays.
  void Set(std::initializer_list<Condition> list) {
    count = 0;
    for (const Condition code : list) Add(code);
  }
  // Looks only at the first `count` codes, since the rest of the array holds zero values that
  // could equal a real condition.
  bool Holds(Condition code) const {
    return std::find(codes.begin(), codes.begin() + count, code) != codes.begin() + count;
  }

  std::array<Condition, 5> codes{};
  size_t count = 0;
  char punctuation = '\0';  // found at that side; '\0' for none
};

// A byte of `set`; never the terminator.
bool aux_special_strchr(std::string_view set, char ch) { return ch != '\0' && Contains(set, ch); }

bool IsBoundary(char ch) { return Contains(kWordSeparators, ch); }
bool IsWhitespace(char ch) { return Contains(kWhitespace, ch); }

// The contexts of one side, from the punctuation found there.
void FillContexts(Contexts& contexts, bool at_edge, std::string_view phrase_punctuation,
                  bool with_phoneme_group) {
  const char punctuation = contexts.punctuation;
  // The sentence edge wins over punctuation: a match at the edge with a comma beside it counts as
  // sentence, not as phrase. The comma still adds kPunctuation below.
  if (at_edge) {
    contexts.Set({Condition::kSentence, Condition::kSentenceOrPhrase});
  } else if (aux_special_strchr(phrase_punctuation, punctuation)) {
    contexts.Set({Condition::kPhrase, Condition::kSentenceOrPhrase, Condition::kPhraseOrInside});
  } else if (with_phoneme_group) {
    contexts.Set({Condition::kInside, Condition::kPhonemeGroup, Condition::kPhraseOrInside});
  } else {
    contexts.Set({Condition::kInside, Condition::kPhraseOrInside});
  }
  if (punctuation != '\0') contexts.Add(Condition::kPunctuation);
  contexts.Add(Condition::kAny);
}

// A prosody marker replaces all that the punctuation gave, kPunctuation included, so a punctuation
// condition fails on that side. An unknown kind leaves kAny alone, and then every condition but
// kAny fails.
void OverrideByProsody(Contexts& contexts, std::string_view kind) {
  if (kind == "medial") {
    contexts.Set({Condition::kInside, Condition::kPhonemeGroup, Condition::kAny});
  } else if (kind == "phrase-break") {
    contexts.Set({Condition::kPhrase, Condition::kSentenceOrPhrase, Condition::kAny});
  } else if (kind == "sentence-break") {
    contexts.Set({Condition::kSentence, Condition::kSentenceOrPhrase, Condition::kAny});
  } else {
    contexts.Set({Condition::kAny});
  }
}

// "[p]" is written with its punctuation character.
ErrorCode AppendCondition(mrblstring& out, Condition code, char punctuation) {
  if (code == Condition::kPunctuation) return out.AppendAll({"[", {&punctuation, 1}, "]"});
  // The enum value is the index into the string table, so the order of the two must stay the same.
  return out.Append(AP_BOUNDARYCND_STR[u8(code)]);
}

// Writes the condition, the verdict and, in brackets, the codes that the side holds. On a failed
// append `out` keeps what was written so far, and the callers then drop it or log it as it is.
ErrorCode hlp_ContextToString(bool matches, Condition condition, char condition_punctuation,
                              const Contexts& contexts, mrblstring& out) {
  out.Clear();
  KX_TRY(AppendCondition(out, condition, condition_punctuation));
  KX_TRY(out.Append(matches ? " matches (" : " does not match ("));
  for (size_t i = 0; i < contexts.count; ++i) {
    if (i > 0) KX_TRY(out.Append(" "));
    KX_TRY(AppendCondition(out, contexts.codes[i], contexts.punctuation));
  }
  return out.Append(")");
}

// Whether one of the group's phoneme strings ends the word's phonemes (the begin side), or starts
// them behind stress marks only (the end side).
bool PhonemesQualify(std::string_view phonemes, std::string_view group, bool begin_side) {
  // The group is a list divided by blanks, and one fitting phoneme is enough. An empty list gives
  // false.
  for (const std::string_view phoneme : Tokens(group, " ")) {
    if (begin_side && phonemes.ends_with(phoneme)) return true;
    if (begin_side) continue;
    // Only the first occurrence counts. For the phoneme t, the phonemes "ta with a leading stress
    // mark qualify, since just the mark stands before it; sta does not, because of the s.
    const size_t at = phonemes.find(phoneme);
    if (at != phonemes.npos &&
        phonemes.substr(0, at).find_first_not_of("\"'2") == std::string_view::npos)
      return true;
  }
  return false;
}

// Finds the spoken word next to the match and tests its phonemes. The first such word decides;
// without a sentence, a group or a neighbour the answer is false.
bool NeighbourQualifies(const Sentence* sentence, std::string_view group, size_t match_edge,
                        bool begin_side) {
  if (sentence == nullptr || group.empty()) return false;
  for (const Word word : sentence->Words()) {
    const size_t from = word.From(), to = word.To();
    // One separator byte is expected in between: for a match that ends at 9, the neighbour must
    // start at 10.
    const bool at_edge = begin_side ? to + 1 == match_edge : from == match_edge + 1;
    if (!at_edge || !IsSpokenWordType(word.Type())) continue;
    return PhonemesQualify(word.Text(LD_W_PHON), group, begin_side);
  }
  return false;
}

// What one matcher does differently from the other.
struct Flavour {
  bool original;  // the text as written, not the normalised one
  Trace candidate_trace, begin_trace, end_trace, deactivated_trace;
  // Tells where words begin and end. The text as written is divided at whitespace only, the
  // normalised one at all word separators.
  bool (*boundary)(char);
};
constexpr Flavour kNormalised{false,       Trace::kCandidate,   Trace::kBegin,
                              Trace::kEnd, Trace::kDeactivated, IsBoundary};
constexpr Flavour kOriginal{true,
                            Trace::kOriOrthCandidate,
                            Trace::kOriOrthBegin,
                            Trace::kOriOrthEnd,
                            Trace::kOriOrthDeactivated,
                            IsWhitespace};

// Serves one prompt and one call of Find: `stop_` is not reset. The public results are written
// while a candidate is still being tested, so they mean something only when Find reports a match.
// They are offsets into the text as it is then, and must be used before the text is edited.
class Matcher {
 public:
  Matcher(const ActivePrompt& prompt, WorkingSet& set, const Sentence* sentence,
          const Flavour& flavour)
      : prompt_(prompt),
        db_(*prompt.db),
        set_(set),
        text_(set.text),
        sentence_(sentence),
        flavour_(flavour),
        log_(db_.owner.log) {}

  // Looks from `start` to `end` (text offsets); `found` tells whether a match was accepted, whose
  // stretch is then [match_start, match_end).
  ErrorCode Find(std::string_view compared, std::string_view tn_types, size_t start, size_t end,
                 bool& found) {
    found = false;
    compared_ = compared;
    // The first candidate is `start` itself, the later ones are word starts. In "a big dog" from 0
    // these are 0, 2 and 6. Each round moves on by at least one byte, so the loop ends.
    for (size_t candidate = start;; candidate = NextWordStart(candidate)) {
      // Too little of the stretch is left for the compared part, and later candidates would have
      // even less.
      if (candidate + compared.size() > end || candidate >= text_.size()) return kOk;
      // Matches are held as 16-bit offsets: none lies beyond them.
      if (candidate + compared.size() > kLastOffset) return kOk;
      bool matches = false;
      KX_TRY(TryCandidate(candidate, end, tn_types, matches));
      // Ends the whole search, unlike a plain mismatch, which goes on to the next word.
      if (stop_) return kOk;
      if (matches) {
        found = true;
        return kOk;
      }
    }
  }

  u16 match_start = 0;
  u16 match_end = 0;
  Contexts begin_contexts;  // of the accepted match; none when it has no conditions
  Contexts end_contexts;

 private:
  // Passes the rest of the current word and then the separators behind it; gives the text size
  // when no word follows.
  size_t NextWordStart(size_t at) const {
    while (at < text_.size() && !flavour_.boundary(text_[at])) ++at;
    while (at < text_.size() && flavour_.boundary(text_[at])) ++at;
    return at;
  }

  void TraceCandidate(size_t candidate, size_t end, const char* result) const {
    if (!log_.HasTraceTuningDataSubscriber()) return;
    log_.OutTraceTuningData(flavour_.candidate_trace,
                            {"IDXBEG", u32(candidate), "IDXEND", u32(end), "RES", result});
  }

  // Runs the checks in order: text, phonetic input, slots, word end, contexts, text type. A
  // rejected candidate returns kOk with `matches` still false; an error code is kept for real
  // failures.
  ErrorCode TryCandidate(size_t candidate, size_t end, std::string_view tn_types, bool& matches) {
    size_t compared_end = 0;
    std::optional<PhonRange> last_range;
    size_t skip = 0;
    if (!Compare(candidate, compared_end, skip, last_range)) {
      TraceCandidate(candidate, end, "NOMATCH");
      return kOk;
    }
    size_t stretch_end = compared_end;
    // The compared part ended within a phonetic input whose fillers were not all passed. The
    // stretch must take in the remaining ones, or they would stay in the text behind the prompt.
    if (last_range && compared_end > last_range->last_word_start && skip > 0) {
      // The stretch is counted from the blank before the filler found. With that filler at 12, two
      // fillers left and three bytes for a blank with its filler, the end is 11 + 6 = 17.
      const size_t filler = FindFiller(text_, compared_end);
      // The skipped fillers lie behind the first one, each with its blank.
      const size_t skipped = kBlankFiller.size() * skip;
      // The test for 0 keeps `filler - 1` from wrapping below zero; the last one keeps the stretch
      // within the text.
      if (filler == std::string_view::npos || filler == 0 || filler - 1 + skipped > text_.size()) {
        stop_ = true;
        return kOk;
      }
      stretch_end = filler - 1 + skipped;
      if (stretch_end > kLastOffset) {
        stop_ = true;
        return kOk;
      }
    }
    // The end tested is that of the widened stretch, so that fillers taken in above count as part
    // of the match.
    if (Overlaps(candidate, stretch_end)) {
      TraceCandidate(candidate, end, "NOMATCH:OVERLAPPINGPHON");
      return kOk;
    }
    // Reports only that the text agrees. The checks below can still refuse the candidate.
    TraceCandidate(candidate, end, "MATCH");
    if (!flavour_.original) {
      bool slots_fit = true;
      KX_TRY(CheckSlots(candidate, slots_fit));
      if (!slots_fit) return kOk;
    }
    // Looks behind the compared part, not behind the widened stretch.
    if (!AtWordEnd(compared_end)) return kOk;
    // Must be set before the next two checks, which read the stretch from these members.
    match_start = u16(candidate);
    match_end = u16(stretch_end);
    if (!ConditionsHold(compared_end)) return kOk;
    if (Deactivated(tn_types)) return kOk;
    matches = true;
    return kOk;
  }

  // The compared part, byte for byte, with fillers of phonetic input passed over.
  bool Compare(size_t candidate, size_t& end, size_t& skip,
               std::optional<PhonRange>& last_range) const {
    // `i` runs through the sentence text and `j` through the compared part. They drift apart when
    // fillers are passed over, so `end` can lie further on than the candidate plus the compared
    // length.
    size_t i = candidate;
    size_t marker_cursor = 0;
    size_t measured_at = std::string_view::npos;
    for (size_t j = 0;;) {
      while (skip > 0 && Slice(text_, i, kBlankFiller.size()) == kBlankFiller) {
        i += kBlankFiller.size();
        --skip;
      }
      // On normalised text a phonetic marker is looked for at word starts only; on written text at
      // each position reached.
      const bool word_start = i == 0 || flavour_.boundary(CharAt(text_, i - 1));
      if ((flavour_.original || word_start) && i != measured_at) {
        measured_at = i;
        const std::optional<size_t> phon = PhonMarkerAt(i, marker_cursor);
        if (phon) {
          PhonRange range;
          // A phonetic input whose extent cannot be found makes the candidate fail.
          if (!hlp_GetRangeForSETPHON(text_, set_.markers.span(), *phon, range)) return false;
          last_range = range;
          // Fillers are passed over only when the input has more phoneme words than fillers. With
          // two of each, nothing is skipped and the compared part must contain the fillers itself.
          if (range.phoneme_words > range.fillers) skip = range.fillers;
        }
      }
      // Tested after the filler loop, so fillers directly behind the last compared byte are still
      // taken into `end`.
      if (j == compared_.size()) {
        end = i;
        return true;
      }
      if (i >= text_.size() || text_[i] != compared_[j]) return false;
      ++i;
      ++j;
    }
  }

  // The first phonetic-input marker at text offset `at`. The orthography matcher walks the markers
  // along with the text.
  std::optional<size_t> PhonMarkerAt(size_t at, size_t& cursor) const {
    const std::span<const MarkerT> markers = set_.markers.span();
    // The normalised matcher scans all markers each time. The other one resumes at the last marker
    // that was not beyond the text position, which works because Compare only moves forward.
    if (!flavour_.original) cursor = 0;
    for (size_t k = cursor; k < markers.size(); ++k) {
      const size_t offset = set_.OffsetOf(markers[k].cur_pos);
      // Relies on the markers being sorted by position.
      if (flavour_.original && offset > at) break;
      if (flavour_.original) cursor = k;
      if (offset == at && markers[k].type == MARKER_SET_PHON) return k;
    }
    return std::nullopt;
  }

  bool Overlaps(size_t start, size_t end) const {
    for (size_t k = 0; k < set_.markers.size(); ++k) {
      if (set_.markers[k].type != MARKER_SET_PHON) continue;
      PhonRange range;
      // If any phonetic input of the sentence cannot be measured, every candidate counts as
      // overlapping.
      if (!hlp_GetRangeForSETPHON(text_, set_.markers.span(), k, range)) return true;
      const auto inside = [&](size_t at) {
        // A match may begin or end exactly where the phonetic input starts, but not behind that,
        // up to and including the start of its last word. With a start of 4 and a last word at 12,
        // the edges 5 to 12 are refused, 4 and 13 are not.
        return at > range.start && at <= range.last_word_start;
      };
      if (range.phoneme_words > range.fillers && (inside(start) || inside(end))) return true;
    }
    return false;
  }

  // Each "§" of the compared part is a phonetic slot, which a user-normalised word of the sentence
  // with the slot's phonemes must fill.
  ErrorCode CheckSlots(size_t candidate, bool& fits) const {
    const std::string_view system = prompt_.systemNorm.value_or("");
    const size_t phoneme_part = system.find(kPhonemePart);
    // Without a phoneme part or a filler there is nothing to check, and `fits` keeps the caller's
    // true.
    if (phoneme_part == system.npos || compared_.find(kFiller) == compared_.npos) return kOk;
    std::string_view phonemes = system.substr(phoneme_part + kPhonemePart.size());
    Word word = sentence_ != nullptr ? sentence_->FirstWord() : Word();
    for (size_t slot = compared_.find(kFiller); slot != compared_.npos;) {
      // The phonemes of the slots follow each other, divided by the same mark that opens the
      // phoneme part. The last slot has no mark behind it and takes the rest.
      const std::string_view slot_phonemes =
          phonemes.substr(0, std::min(phonemes.find(kPhonemePart), phonemes.size()));
      // Slots come in text order, so the word cursor only moves forward and is not set back for
      // the next slot.
      const size_t position = candidate + slot;
      while (word && !(word.Is(WORD_USER_TN) && word.From() == position)) word = word.Next();
      if (!word || word.Text(LD_W_PHON) != slot_phonemes) {
        fits = false;
        return kOk;
      }
      // The slot covers one "§" for each of its words.
      size_t covered = CountPhonemeWords(slot_phonemes);
      // For a slot of three phoneme words this moves past three fillers, to the first one of the
      // next slot.
      for (; covered > 0 && slot != compared_.npos; --covered)
        slot = compared_.find(kFiller, slot + kFiller.size());
      // Drops the used phonemes with their dividing mark. The minimum covers the last slot, where
      // no mark follows.
      phonemes.remove_prefix(std::min(phonemes.size(), slot_phonemes.size() + kPhonemePart.size()));
    }
    return kOk;
  }

  // Punctuation may stand between the match and the boundary. Where the comma is punctuation,
  // "dog" is accepted in "dog, cat" but not in "dogs".
  bool AtWordEnd(size_t at) const {
    while (at < text_.size() && db_.IsPunctuation(text_[at])) ++at;
    return at >= text_.size() || flavour_.boundary(text_[at]);
  }

  bool ConditionsHold(size_t compared_end) {
    Contexts& begin = begin_contexts;
    Contexts& end = end_contexts;
    // A prompt free on both sides needs no look at its surroundings, and its contexts stay empty.
    if (prompt_.begCond == Condition::kAny && prompt_.endCond == Condition::kAny) {
      if (log_.HasTraceTuningDataSubscriber()) {
        for (const Trace trace : {flavour_.begin_trace, flavour_.end_trace})
          log_.OutTraceTuningData(trace, {"RES", "MATCH", "INFO", "[*] matches"});
      }
      return true;
    }
    // Separators are passed over first, so punctuation set off by a blank is found as well.
    const auto skip = flavour_.original ? IsWhitespace : IsBoundary;
    size_t at = match_start;
    while (at > 0 && skip(text_[at - 1])) --at;
    if (at > 0 && db_.IsPunctuation(text_[at - 1])) begin.punctuation = text_[at - 1];
    at = compared_end;
    while (at < text_.size() && skip(text_[at])) ++at;
    if (at < text_.size() && db_.IsPunctuation(text_[at])) end.punctuation = text_[at];

    // Only offset 0 counts as the start of the sentence; a match behind leading blanks does not.
    // Phoneme groups are offered for normalised text only, since the other matcher has no sentence
    // with phonemes.
    FillContexts(begin, match_start == 0, db_.phrasePunctuation, !flavour_.original);
    FillContexts(end, AtSentenceEnd(), db_.phrasePunctuation, !flavour_.original);
    if (!flavour_.original) {
      // Runs after FillContexts because a prosody marker overrules punctuation. When several stand
      // at one edge, the last in the list decides.
      for (const MarkerT& marker : set_.markers) {
        if (marker.type != MARKER_PROSODY || marker.text().empty()) continue;
        const size_t offset = set_.OffsetOf(marker.cur_pos);
        if (offset == match_start) OverrideByProsody(begin, marker.text());
        // The marker may stand directly at the end of the match or one byte on, behind a single
        // separator.
        if (offset == match_end || offset == size_t(match_end) + 1)
          OverrideByProsody(end, marker.text());
      }
    }
    // When the begin side fails, the end side is neither tested nor traced.
    return Test(prompt_.begCond, prompt_.begPunc, begin, true) &&
           Test(prompt_.endCond, prompt_.endPunc, end, false);
  }

  bool AtSentenceEnd() const {
    if (!flavour_.original) {
      // Any separator behind the match means that the sentence goes on; punctuation that is no
      // separator does not.
      for (size_t at = match_end; at < text_.size(); ++at) {
        if (IsBoundary(text_[at])) return false;
      }
      return true;
    }
    // The text of a prompt found earlier has already been cut out, so its marker is the only sign
    // that something is still spoken behind this match.
    for (const MarkerT& marker : set_.markers) {
      if (marker.type == MARKER_INSERT_PROMPT && set_.OffsetOf(marker.cur_pos) >= match_end)
        return false;
    }
    for (size_t at = match_end; at < text_.size(); ++at) {
      if (!IsWhitespace(text_[at]) && !db_.IsPunctuation(text_[at])) return false;
    }
    return true;
  }

  // The `punctuation` value has two uses: it is the character for kPunctuation and the number of
  // the group for kPhonemeGroup. Both need the condition to hold at that side first.
  bool Test(Condition condition, u8 punctuation, const Contexts& contexts, bool begin_side) const {
    bool passes = condition == Condition::kAny;
    if (!passes && contexts.Holds(condition)) {
      if (condition == Condition::kPunctuation) {
        passes = char(punctuation) == contexts.punctuation;
      } else if (condition == Condition::kPhonemeGroup) {
        passes = NeighbourQualifies(sentence_, db_.PhonemeGroup(punctuation),
                                    begin_side ? match_start : match_end, begin_side);
      } else {
        passes = true;
      }
    }
    // The explanation is built only when someone receives it. If that fails, the record is left
    // out and the verdict stays.
    if (log_.HasTraceTuningDataSubscriber()) {
      mrblstring info(db_.owner.heap());
      if (hlp_ContextToString(passes, condition, char(punctuation), contexts, info).ok()) {
        log_.OutTraceTuningData(begin_side ? flavour_.begin_trace : flavour_.end_trace,
                                {"RES", passes ? "MATCH" : "NOMATCH", "INFO", info});
      }
    }
    return passes;
  }

  // Tells whether markers of the input forbid an otherwise good match. There are two grounds: a
  // pitch, rate or volume change within a recorded prompt, and a typed group whose text type is
  // not in force over the whole match.
  bool Deactivated(std::string_view tn_types) const {
    const bool typed = !tts_kx_domain_mngr_utils_ListContainsString(tn_types, "*");
    if (prompt_.type == PromptKind::kText && !typed) return false;
    const std::span<const MarkerT> markers = set_.markers.span();
    // Marker positions count from the base of the set, match offsets from the start of the text.
    const u32 start = set_.base() + match_start;
    const u32 end = set_.base() + match_end;
    if (prompt_.type == PromptKind::kRecorded) {
      for (const MarkerT& marker : markers) {
        const bool escape =
            marker.type == MARKER_SET_PITCH_100 || marker.type == MARKER_SET_RATE_100 ||
            marker.type == MARKER_SET_RATE_WPM || marker.type == MARKER_SET_VOLUME_100;
        // Only a change strictly inside the match counts. For a match from 10 to 20, a marker at
        // 10 or at 20 does no harm, one at 15 does.
        if (!escape || marker.cur_pos <= start || marker.cur_pos >= end) continue;
        KX_LOG(log_, kLogDetail,
               "    Match with [%s::%.*s] at %u-%u deactivated because of ESC pitch, volume or "
               "rate",
               db_.domain.CStr(), KX_SV(prompt_.name), start, end);
        log_.OutTraceTuningData(
            flavour_.deactivated_trace,
            {"RES", "NOMATCH", "INFO", "AP DEACTIVATED BECAUSE OF ESC PITCH, VOLUME OR RATE"});
        return true;
      }
    }
    if (!typed || flavour_.original) return false;
    // Looks for a marker at or before the match that sets one of the group's types and still holds
    // at its end. One such marker is enough.
    for (size_t k = 0; k < markers.size(); ++k) {
      const MarkerT& marker = markers[k];
      if (marker.type != MARKER_SET_TN || marker.cur_pos > start ||
          !tts_kx_domain_mngr_utils_ListContainsString(tn_types, marker.text())) {
        continue;
      }
      bool in_force = true;
      // Repeats of the same type are passed over; the first different type ends the reach. For a
      // match from 10 to 20, another type at 20 leaves the marker in force, at 15 it does not.
      for (size_t later = k + 1; later < markers.size(); ++later) {
        if (markers[later].type == MARKER_SET_TN && markers[later].text() != marker.text()) {
          in_force = markers[later].cur_pos >= end;
          break;
        }
      }
      if (in_force) return false;
    }
    KX_LOG(log_, kLogDetail, "    Match with [%s::%.*s] at %u-%u deactivated because of ESC tn",
           db_.domain.CStr(), KX_SV(prompt_.name), start, end);
    log_.OutTraceTuningData(flavour_.deactivated_trace,
                            {"RES", "NOMATCH", "INFO", "AP DEACTIVATED BECAUSE OF ESC TN"});
    return true;
  }

  const ActivePrompt& prompt_;
  const ActivePromptDb& db_;
  WorkingSet& set_;
  const mrblstring& text_;
  const Sentence* sentence_;
  const Flavour& flavour_;
  const Log& log_;
  // A view of the prompt's own text, which must outlive the search.
  std::string_view compared_;
  bool stop_ = false;  // the remaining fillers run past the text: no later candidate either
};

// The reference positions of a match, for the log line.
void LogMatch(const ActivePrompt& prompt, const WorkingSet& set, size_t first, u16 start, u16 end,
              const Contexts& begin_contexts, const Contexts& end_contexts) {
  const Log& log = prompt.db->owner.log;
  if (!log.IsOn(kLogDetail)) return;
  mrblstring begin_text(prompt.db->owner.heap()), end_text(prompt.db->owner.heap());
  hlp_ContextToString(true, prompt.begCond, char(prompt.begPunc), begin_contexts, begin_text)
      .Ignore();
  hlp_ContextToString(true, prompt.endCond, char(prompt.endPunc), end_contexts, end_text).Ignore();
  const std::span<const MarkerT> markers = set.markers.span();
  if (markers.empty()) return;
  const u32 abs_start = set.base() + start;
  const u32 abs_end = set.base() + end;
  const MarkerT* begin_marker = nullptr;
  const MarkerT* end_marker = nullptr;
  // The begin is the first marker from `first` on that is not a language marker at or before the
  // match; the end is the last other marker before the end of the match. Their reference positions
  // are logged, not the offsets in the changed text.
  for (size_t k = first; k < markers.size(); ++k) {
    const bool skipped = markers[k].type == MARKER_SET_LANG && markers[k].cur_pos <= abs_start;
    if (!skipped && begin_marker == nullptr) begin_marker = &markers[k];
    if (markers[k].cur_pos < abs_end && markers[k].type != MARKER_SET_LANG)
      end_marker = &markers[k];
  }
  // Only language markers were left, so the last marker stands in for both ends.
  if (begin_marker == nullptr) begin_marker = end_marker = &markers.back();
  const long beg_pos = begin_marker->ref_pos;
  const long end_pos =
      end_marker != nullptr ? long(end_marker->ref_pos + end_marker->ref_len) : beg_pos;
  KX_LOG(log, kLogDetail,
         "    Match with [%s::%.*s], begPos %ld, endPos %ld, begCtxt %s, endCtxt %s",
         prompt.db->domain.CStr(), KX_SV(prompt.name), beg_pos, end_pos, begin_text.CStr(),
         end_text.CStr());
}

// Whether a group is typed for a text type that a marker of the sentence sets.
bool GroupApplies(const PartsGroup& group, std::span<const MarkerT> markers, bool original) {
  // Only asks whether a listed type is set anywhere in the sentence. Whether it covers the match
  // is settled later, in Matcher::Deactivated.
  if (tts_kx_domain_mngr_utils_ListContainsString(group.tn_types, "*")) return true;
  if (original) return false;
  for (const MarkerT& marker : markers) {
    if (marker.type == MARKER_SET_TN &&
        tts_kx_domain_mngr_utils_ListContainsString(group.tn_types, marker.text()))
      return true;
  }
  return false;
}

// Every prompt of the database for one item, in the merged order for a text and a recorded group
// at the front.
template <class ConsultOne>
ErrorCode ConsultGroups(ActivePromptDb& db, const WorkingSet& set, ConsultItems& items, size_t item,
                        bool original, ConsultOne consult_one) {
  const Log& log = db.owner.log;
  // Looks the stretch up by index at each call: a match can insert into the list, which may move
  // its elements, and can close this very stretch.
  const auto open = [&] { return items[item].consult; };
  const auto not_matched = [&](const char* info) {
    if (log.HasTraceTuningDataSubscriber())
      log.OutTraceTuningData(original ? Trace::kOriOrthGroups : Trace::kGroups, {"INFO", info});
  };
  const char* const kTypesDiffer =
      original ? "TNTyped APDB: matching on user normalized text not supported."
               : "TNTypes do not match: matching on system normalized text not performed";
  if (db.HasMergedPair()) {
    const PartsGroup& texts = db.groups[0];
    const PartsGroup& recorded = db.groups[1];
    // The merged order mixes both groups, so it is walked only when both apply; if one does not,
    // neither is consulted here.
    if (GroupApplies(texts, set.markers.span(), original) &&
        GroupApplies(recorded, set.markers.span(), original)) {
      KX_TRY(db.ForEachMerged(open, [&](const ActivePrompt& prompt, const PartsGroup& group) {
        return consult_one(prompt, group.tn_types);
      }));
    } else {
      not_matched(kTypesDiffer);
    }
  }
  for (size_t g = db.FirstSingleGroup(); g < db.groups.size() && open(); ++g) {
    const PartsGroup& group = db.groups[g];
    if (!GroupApplies(group, set.markers.span(), original)) {
      if (!original) not_matched(kTypesDiffer);
      continue;
    }
    for (u32 i = 0; i < group.count && open(); ++i) {
      if (group.Refused(i)) continue;
      ActivePrompt prompt;
      db.hlp_FillActivePrompt(group, i, prompt);
      KX_TRY(consult_one(prompt, group.tn_types));
    }
  }
  return kOk;
}

// A database's walk between its trace records.
template <class Walk>
ErrorCode FramedWalk(const ActivePromptDb& db, const WorkingSet& set, bool original, Walk walk) {
  const Log& log = db.owner.log;
  if (!log.HasTraceTuningDataSubscriber()) return walk();
  const Trace frame = original ? Trace::kOriOrthDatabase : Trace::kDatabase;
  const std::string_view type = original ? kUtf8ContentType : kDepesContentType;
  log.OutTraceTuningData(frame, {"BEG", "", "NAME", db.name, "DOMAIN", db.domain});
  TraceSentence(log, original ? Trace::kOriOrthDatabaseBefore : Trace::kDatabaseBefore, type,
                set.text, set.markers.span());
  // The result is held back so that the closing records are written after a failure too.
  const ErrorCode result = walk();
  TraceSentence(log, original ? Trace::kOriOrthDatabaseAfter : Trace::kDatabaseAfter, type,
                set.text, set.markers.span());
  log.OutTraceTuningData(frame, {"END", "", "RETC", Hex{result.value()}});
  return result;
}

ErrorCode ConsultNormalised(const ActivePrompt& prompt, std::string_view tn_types, WorkingSet& set,
                            ConsultItems& items, size_t item, const Sentence& sentence,
                            size_t start, size_t end);
ErrorCode ConsultOriginal(const ActivePrompt& prompt, WorkingSet& set, ConsultItems& items,
                          size_t item, size_t start, size_t end, bool& matched);

}  // namespace

ErrorCode AddPromptMarker(const ActivePrompt& prompt, WorkingSet& set, u16 start, i64 length,
                          size_t* added) {
  const u32 position = set.base() + start;
  // The new marker goes behind all markers at or before its position, which keeps the list sorted.
  // ConsultOriginal relies on this when it moves only the markers after it.
  size_t index = 0;
  while (index < set.markers.size() && set.markers[index].cur_pos <= position) ++index;
  const char* identifier = nullptr;
  PromptServices& owner = prompt.db->owner;
  // Made before the list is touched, so a failure here leaves the markers unchanged.
  KX_TRY(owner.log.Report(
      owner.Keep({prompt.db->domain, kIdentifierSeparator, prompt.name}, identifier),
      Event::kOutOfMemory));
  // Set before the insertion is known to succeed, so the index is valid only when the call returns
  // kOk.
  if (added != nullptr) *added = index;
  // The reference position is taken from the marker in front, or is 0 at the head of the list. A
  // negative length becomes 0, as it would wrap in the unsigned field.
  return owner.log.Report(
      set.markers.AddElemAt(index, {.type = MARKER_INSERT_PROMPT,
                                    .ref_pos = index > 0 ? set.markers[index - 1].ref_pos : 0,
                                    .cur_pos = position,
                                    .cur_len = u32(std::max<i64>(length, 0)),
                                    .arg = identifier}),
      Event::kOutOfMemory);
}

ErrorCode tts_kx_activeprompt_Consult(const ActivePrompt& prompt, std::string_view tn_types,
                                      WorkingSet& set, ConsultItems& items, size_t item,
                                      const Sentence& sentence) {
  // An empty text would match everywhere, and split its stretch without end.
  if (prompt.Orthography().empty()) return kOk;
  const Log& log = prompt.db->owner.log;
  // Stretches are held in absolute positions and the search needs text offsets. Both ends are
  // taken now, since a match can change the list.
  const size_t start = set.OffsetOf(items[item].from);
  const size_t end = start + items[item].len;
  if (log.HasTraceTuningDataSubscriber()) {
    log.OutTraceTuningData(
        Trace::kMatch, {"BEG", "", "NAME", prompt.name, "IDXBEG", u32(start), "IDXEND", u32(end)});
    TraceSentence(log, Trace::kMatchBefore, kDepesContentType, set.text, set.markers.span());
  }
  const ErrorCode result =
      ConsultNormalised(prompt, tn_types, set, items, item, sentence, start, end);
  TraceSentence(log, Trace::kMatchAfter, kDepesContentType, set.text, set.markers.span());
  log.OutTraceTuningData(Trace::kMatch, {"END", "", "RETC", Hex{result.value()}});
  return result;
}

namespace {

ErrorCode ConsultNormalised(const ActivePrompt& prompt, std::string_view tn_types, WorkingSet& set,
                            ConsultItems& items, size_t item, const Sentence& sentence,
                            size_t start, size_t end) {
  Matcher matcher(prompt, set, &sentence, kNormalised);
  bool found = false;
  KX_TRY(matcher.Find(prompt.Orthography(), tn_types, start, end, found));
  if (!found) return kOk;

  // The first marker at or behind the start of the match, or the marker count if there is none;
  // logging and insertion start from it.
  size_t first = 0;
  while (first < set.markers.size() &&
         set.OffsetOf(set.markers[first].cur_pos) < matcher.match_start)
    ++first;
  LogMatch(prompt, set, first, matcher.match_start, matcher.match_end, matcher.begin_contexts,
           matcher.end_contexts);
  // The insertion may change the length of the text. The difference in delta gives the marker its
  // new length: a match of 10 bytes with delta going from 0 to -3 gets 7.
  const i16 delta_before = set.delta;
  bool inserted = false;
  KX_TRY(tts_kx_activeprompt_Insert(prompt, matcher.match_start,
                                    u16(matcher.match_end - matcher.match_start), set, first, items,
                                    item, sentence, inserted));
  if (!inserted) return kOk;
  return AddPromptMarker(prompt, set, matcher.match_start,
                         i64(matcher.match_end - matcher.match_start) + set.delta - delta_before,
                         nullptr);
}

}  // namespace

ErrorCode tts_kx_activeprompt_ConsultOriOrth(const ActivePrompt& prompt, WorkingSet& set,
                                             ConsultItems& items, size_t item) {
  // ConsultOriginal reads userNorm without a check of its own and depends on this one. An empty
  // text would also match everywhere.
  if (prompt.userNorm.value_or("").empty()) return kOk;
  const Log& log = prompt.db->owner.log;
  const size_t start = set.OffsetOf(items[item].from);
  const size_t end = start + items[item].len;
  if (log.HasTraceTuningDataSubscriber()) {
    log.OutTraceTuningData(Trace::kOriOrthMatch, {"BEG", "", "NAME", prompt.name, "IDXBEG",
                                                  u32(start), "IDXEND", u32(end)});
    TraceSentence(log, Trace::kOriOrthMatchBefore, kUtf8ContentType, set.text, set.markers.span());
  }
  bool matched = false;
  const ErrorCode result = ConsultOriginal(prompt, set, items, item, start, end, matched);
  TraceSentence(log, Trace::kOriOrthMatchAfter, kUtf8ContentType, set.text, set.markers.span());
  log.OutTraceTuningData(Trace::kOriOrthMatch, {"END", "", "RES", matched ? "MATCH" : "NOMATCH",
                                                "RETC", Hex{result.value()}});
  return result;
}

namespace {

ErrorCode ConsultOriginal(const ActivePrompt& prompt, WorkingSet& set, ConsultItems& items,
                          size_t item, size_t start, size_t end, bool& matched) {
  // There is no sentence at this stage, so nothing that needs words or their phonemes is tested.
  Matcher matcher(prompt, set, nullptr, kOriginal);
  bool found = false;
  // The type "*" means untyped, so of the marker checks only the one for recorded prompts remains.
  KX_TRY(matcher.Find(*prompt.userNorm, "*", start, end, found));
  if (!found) return kOk;

  const u16 at = matcher.match_start;
  const u16 length = u16(matcher.match_end - at);
  const PromptServices& owner = prompt.db->owner;
  if (owner.log.IsOn(kLogDetail)) {
    mrblstring begin_text(owner.heap()), end_text(owner.heap());
    hlp_ContextToString(true, prompt.begCond, char(prompt.begPunc), matcher.begin_contexts,
                        begin_text)
        .Ignore();
    hlp_ContextToString(true, prompt.endCond, char(prompt.endPunc), matcher.end_contexts, end_text)
        .Ignore();
    KX_LOG(owner.log, kLogDetail,
           "    Match with [%s::%.*s], begPos %ld, endPos %ld, begCtxt %s, endCtxt %s",
           prompt.db->domain.CStr(), KX_SV(prompt.name), long(set.base() + at),
           long(set.base() + matcher.match_end), begin_text.CStr(), end_text.CStr());
  }
  // Must come before the cut, because the markers' text is looked up by offsets that are valid
  // only in the uncut text.
  hlp_RemoveSetPhonInRange(set.text, set.markers, at, length);
  size_t index = 0;
  KX_TRY(AddPromptMarker(prompt, set, at, length, &index));
  set.text.Remove(at, length);
  set.delta = i16(set.delta - length);

  // The markers behind the new one move back; those that stood on the cut bytes go to its place.
  const u32 position = set.base() + at;
  // Starts behind the new marker so that it keeps its position. The markers before it stand at or
  // ahead of the cut and need no move.
  MoveMarkerPositions(set.markers.span().subspan(index + 1), 0, TextEdit{position, length, 0});
  // The minimum keeps the unsigned start from wrapping below zero.
  for (size_t k = item + 1; k < items.size(); ++k)
    items[k].from -= std::min(items[k].from, u32(length));

  matched = true;
  ConsultItem& current = items[item];
  // Worked out before `len` is shortened, as the end depends on it. A stretch from 0 to 40 with a
  // match at 10 of length 5 leaves a rest of 25, and the front part keeps 10.
  const u32 rest = current.end() > position + length ? current.end() - position - length : 0;
  current.len = position - current.from;
  // Nothing is left in front of the match, so the walk over further prompts ends for this stretch.
  if (current.len == 0) current.consult = false;
  // The rest starts at the position of the cut, since its text has moved up. It becomes the next
  // stretch and is offered to the whole database again. `current` must not be used after this
  // call, which may move the elements.
  return owner.log.Report(items.AddElemAt(item + 1, {true, position, rest}), Event::kOutOfMemory);
}

}  // namespace

ErrorCode tts_kx_activeprompt_db_Consult(ActivePromptDb& db, WorkingSet& set, ConsultItems& items,
                                         const Sentence& sentence) {
  if (!db.Usable()) return kOk;
  return FramedWalk(db, set, false, [&] {
    // The size is read again in each round, so stretches split off behind the current one are
    // visited in the same walk.
    for (size_t item = 0; item < items.size(); ++item) {
      if (!items[item].consult) continue;
      KX_TRY(ConsultGroups(
          db, set, items, item, false, [&](const ActivePrompt& prompt, std::string_view tn_types) {
            return tts_kx_activeprompt_Consult(prompt, tn_types, set, items, item, sentence);
          }));
    }
    return kOk;
  });
}

ErrorCode tts_kx_activeprompt_db_ConsultOriOrth(ActivePromptDb& db, WorkingSet& set,
                                                ConsultItems& items) {
  // Only databases flagged for it are matched against the text as written.
  if (!db.Usable() || !db.oriOrth) return kOk;
  return FramedWalk(db, set, true, [&] {
    for (size_t item = 0; item < items.size(); ++item) {
      if (!items[item].consult) continue;
      KX_TRY(ConsultGroups(db, set, items, item, true,
                           [&](const ActivePrompt& prompt, std::string_view) {
                             return tts_kx_activeprompt_ConsultOriOrth(prompt, set, items, item);
                           }));
    }
    return kOk;
  });
}

}  // namespace kx::prompts
