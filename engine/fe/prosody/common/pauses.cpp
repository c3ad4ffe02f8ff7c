/*
 * Keeps the pauses between words in step with the division into phrases. A pause is stored on the
 * word that it follows, and a phrase that starts behind that word carries the same value in the
 * end. Pauses from markers and spelled text are tagged as external, which protects them when the
 * remaining ones are replaced by the pause of their domain or by 0, so the tags must be set before
 * that step. Where a pause belongs in front of a word, it is written to the real word seen last.
 */
#include "fe/prosody/common/pauses.h"

#include "fe/prosody/common/tn_domains.h"

namespace kx::prosody {
namespace {

constexpr std::string_view kExternal = "external";
constexpr std::string_view kSpellDomain = "spell";
constexpr std::string_view kQuestionTone = "*?";
constexpr u32 kPauseAroundSpelling = 200;
// A computed pause below this marks a boundary that is not heard as a pause.
constexpr u16 kShortestPause = 30;

// The pauses that spelled text brings with it.
class SpellingPauses {
 public:
  // A configured spelling pause other than 0 serves both inside and around the spelled text;
  // without one, the change into or out of spelling gets 200.
  SpellingPauses(const Sentence& sentence, const ParamContainer& params)
      : domains_(sentence),
        markers_(sentence),
        inside_(hlp_GetDomainPauseDur(params, kSpellDomain)),
        around_(FindDomainPause(params, kSpellDomain).value_or(0) != 0 ? inside_
                                                                       : kPauseAroundSpelling) {}

  // To be asked for every real word in turn.
  std::optional<u32> Between(Word previous, Word word) {
    domains_.MoveTo(word);
    // Taking the markers up to the region's end may already bring in the value for a new region.
    // The pause that leaves a region needs the older value, the one that enters it the newer.
    const u32 marked_before = marked_;
    for (const MarkerT& marker : markers_.TakeBefore(domains_.region_end())) {
      if (marker.type == MARKER_SET_SPELL_PAUSE) marked_ = marker.value();
    }
    const bool was_spelling = IsSpellingDomain(domains_.previous());
    const bool is_spelling = IsSpellingDomain(domains_.current());
    // Tested only after the markers are taken, so that the first word, which has nothing in front
    // of it, still moves the state on.
    if (!previous || (!was_spelling && !is_spelling)) return std::nullopt;
    if (!was_spelling) return Either(marked_, around_);
    if (!is_spelling) return Either(marked_before, around_);
    if (EndsInPunctuation(previous.Orthography())) return Either(marked_before, inside_);
    return std::nullopt;
  }

 private:
  // 0 stands for "not marked": Either(0, 200) gives 200, Either(350, 200) gives 350.
  static u32 Either(u32 marked, u32 usual) { return marked != 0 ? marked : usual; }
  static bool EndsInPunctuation(std::string_view text) {
    return !text.empty() && Contains("!,.:;?", text.back());
  }

  DomainTracker domains_;
  MarkerCursor markers_;
  u32 inside_;
  u32 around_;
  u32 marked_ = 0;  // by the last MARKER_SET_SPELL_PAUSE
};

bool StartsAt(Word phrase, Word word) { return phrase && phrase.From() == word.From(); }

bool IsKept(Word word, ComputedPauses computed) {
  return HasExternalPause(word) ||
         (computed == ComputedPauses::kKeep && word.Get(LD_W_SILDUR) != 0);
}

// Makes a phrase begin at the word, splitting the current one if needed. With a phrase from 0 to
// 40 and a word at 25, the new phrase runs from 25 to 40 and takes over the old tag, while the old
// one ends at 25 as an inner phrase. `phrase` then refers to the new record, so a later pause
// splits the rest.
ErrorCode StartPhraseWithPause(Word word, u64 pause, Word& phrase) {
  if (StartsAt(phrase, word)) {
    if (word.From() == 0) return kOk;
    KX_TRY(phrase.Set(LD_W_PRIORITY, kPhraseAfterPause));
    return SetPause(phrase, pause);
  }
  // Copied because the insertion overwrites `phrase`, and the old record still has to be
  // shortened.
  const Word whole = phrase;
  KX_TRY(hlp_InsertWordPhrase(
      word, {word.From(), whole.To(), kPhraseAfterPause, pause, whole.Text(LD_W_TNTAG)}, phrase));
  KX_TRY(whole.Set(LD_W_TOPOS, word.From()));
  return whole.Set(LD_W_TNTAG, kInnerPhrase);
}

// False at the end of the sentence and where a phrase record already comes before the next real
// word, so that no second one is put there.
bool PhraseGoesOnBehind(Word word) {
  do {
    word = word.Next();
  } while (word && !word.Is(WORD_PHRASE) && !IsRealWord(word));
  return word && IsRealWord(word);
}

// `boundary` becomes the pause in front of the phrase that has to start behind the word, if any.
ErrorCode TakeBoundaryBehind(Word word, std::optional<u16>& boundary) {
  boundary.reset();
  const u16 pause = word.Get(LD_W_SILDUR);
  if (pause == 0 || !PhraseGoesOnBehind(word)) return kOk;
  // A computed pause of 20 becomes a boundary with pause 0, one of 30 stays, and an external 20
  // stays too. A boundary of 0 still starts a phrase, unlike no boundary at all.
  boundary = pause >= kShortestPause || HasExternalPause(word) ? pause : u16{0};
  return SetPause(word, *boundary);
}

ErrorCode AddToPhrase(Word word, std::optional<u16> boundary, Word& phrase) {
  if (!phrase) {
    return hlp_InsertWordPhrase(word, {word.From(), word.To(), kFirstPhrase, kSentencePause},
                                phrase);
  }
  if (!boundary) return phrase.Set(LD_W_TOPOS, word.To());
  const PhrasePriority priority = *boundary != 0 ? kPhraseAfterPause : kPhraseWithoutPause;
  return hlp_InsertWordPhrase(word, {word.From(), word.To(), priority, *boundary}, phrase);
}

}  // namespace

bool HasExternalPause(Word word) { return word.Text(LD_W_SILTYPE) == kExternal; }

ErrorCode SetPause(Word word, u64 pause) {
  // Clamped rather than cut off, since summed markers can exceed the field: 70000 is stored as
  // 65535.
  return word.Set(LD_W_SILDUR, u16(std::min<u64>(pause, std::numeric_limits<u16>::max())));
}

ErrorCode SetExternalPause(Word word, u64 pause) {
  KX_TRY(SetPause(word, pause));
  return word.Set(LD_W_SILTYPE, kExternal);
}

std::optional<u64> TakePausesBefore(MarkerCursor& cursor, Word word) {
  // A marker at a word's last position is left for the next word: a word from 10 to 14 takes those
  // before 13. A word of length 1 uses its full end, or a marker at its own start would miss it.
  const i32 limit = word.To() - word.From() > 1 ? word.To() - 1 : word.To();
  std::optional<u64> sum;
  for (const MarkerT& marker : cursor.TakeBefore(limit)) {
    // Several pause markers in front of one word add up, 100 and 250 to 350; without one the
    // result stays empty.
    if (marker.type == MARKER_INSERT_PAUSE) sum = sum.value_or(0) + marker.value();
  }
  return sum;
}

ErrorCode hlp_InsertWordPhrase(Word word, const PhraseRecord& phrase, Word& created) {
  KX_TRY(word.InsertBefore(WORD_PHRASE, phrase.from, phrase.to, created));
  KX_TRY(created.Set(LD_W_TNTAG, phrase.type));
  KX_TRY(created.Set(LD_W_PRIORITY, phrase.priority));
  return SetPause(created, phrase.pause);
}

ErrorCode hlp_MarkSildursExternal(const Sentence& sentence) {
  if (sentence.Text().empty()) return kOk;
  for (const Word word : RealWords(sentence)) {
    if (word.Get(LD_W_SILDUR) != 0) KX_TRY(word.Set(LD_W_SILTYPE, kExternal));
  }
  return kOk;
}

ErrorCode hlp_SetExternalSildurs(const Sentence& sentence, const ParamContainer& params) {
  if (sentence.Text().empty()) return kOk;
  SpellingPauses spelling(sentence, params);
  MarkerCursor markers(sentence);
  Word previous;
  for (const Word word : RealWords(sentence)) {
    // Both look-ups run for every real word, even the first, because each moves its own cursor
    // through the markers.
    const std::optional<u32> spelled = spelling.Between(previous, word);
    const u64 marked = TakePausesBefore(markers, word).value_or(0);
    // A marker's pause goes before that of spelling. A spelling pause of 0 is written as well, and
    // its external tag then keeps a domain pause from replacing it.
    if (previous && (marked != 0 || spelled)) {
      KX_TRY(SetExternalPause(previous, marked != 0 ? marked : spelled.value_or(0)));
    }
    previous = word;
  }
  return kOk;
}

ErrorCode hlp_SetInternalSildurs(const Sentence& sentence, const ParamContainer& params,
                                 ComputedPauses computed) {
  if (sentence.Text().empty()) return kOk;
  DomainTracker domains(sentence);
  Word previous;
  Word phrase;
  for (const Word record : sentence.Words()) {
    if (record.Is(WORD_PHRASE)) phrase = record;
    if (!IsRealWord(record)) continue;
    domains.MoveTo(record);
    const bool starts_phrase = StartsAt(phrase, record);
    u32 pause = 0;
    // What is neither kept nor at the start of a suitable phrase falls to 0, which removes
    // computed pauses inside phrases. The domain in front of the boundary decides the length, not
    // the one that begins there.
    if (previous && IsKept(previous, computed)) {
      pause = previous.Get(LD_W_SILDUR);
    } else if (starts_phrase && record.From() != 0 &&
               phrase.Get(LD_W_PRIORITY) <= kPhraseAfterPause) {
      pause = hlp_GetDomainPauseDur(params, domains.previous());
    }
    if (previous) KX_TRY(SetPause(previous, pause));
    if (starts_phrase) KX_TRY(SetPause(phrase, pause));
    previous = record;
  }
  // No real word follows the last one, so its pause is cleared even if it was external.
  return previous ? SetPause(previous, 0) : kOk;
}

ErrorCode SplitPhrasesAtPauseMarkers(const Sentence& sentence) {
  if (sentence.Text().empty()) return kOk;
  MarkerCursor markers(sentence);
  Word previous;
  Word phrase;
  for (const Word record : sentence.Words()) {
    if (record.Is(WORD_PHRASE)) phrase = record;
    if (!IsRealWord(record)) continue;
    // A pause in front of the first word has no earlier word to go to, and a phrase that starts at
    // 0 is left unchanged.
    if (const u64 pause = TakePausesBefore(markers, record).value_or(0); pause != 0) {
      if (previous) KX_TRY(SetExternalPause(previous, pause));
      if (phrase) KX_TRY(StartPhraseWithPause(record, pause, phrase));
    }
    previous = record;
  }
  return kOk;
}

ErrorCode hlp_InsertWordPhraseBoundaries(const Sentence& sentence) {
  Word phrase;
  std::optional<u16> boundary;
  bool has_question_tone = false;
  for (const Word record : sentence.Words()) {
    if (record.Is(WORD_PHRASE)) phrase = record;
    if (!IsRealWord(record)) continue;
    if (record.From() > record.To()) return kInvertedSpan;
    KX_TRY(record.Require(LD_W_SILDUR));
    has_question_tone |= Contains(record.Text(LD_W_PHON), kQuestionTone);
    // Uses the boundary found behind the previous word, so it has to run before the next line
    // replaces it with the one behind this word.
    KX_TRY(AddToPhrase(record, boundary, phrase));
    KX_TRY(TakeBoundaryBehind(record, boundary));
  }
  if (!phrase) return kOk;
  // A question tone in any word is enough, but only the last phrase gets the tag.
  const bool is_question = has_question_tone || sentence.Text().ends_with('?');
  return phrase.Set(LD_W_TNTAG, is_question ? kQuestionPhrase : kStatementPhrase);
}

}  // namespace kx::prosody
