/*
 * Walks the word records of a sentence, notes fields that are missing or contradict each other,
 * and corrects them where the repair bits allow. The first pass checks each spoken word by itself
 * and keeps track of the phrase record it belongs to. What depends on later records follows: the
 * type of the last phrase, then the end offset of every phrase. Later checks read the records as
 * earlier repairs left them, so the order matters.
 */
#include "fe/core/lingdb/consistency.h"

#include "common/base/numbers.h"
#include "fe/core/lingdb/dump_text.h"

namespace kx {
namespace {

constexpr std::string_view kNonFinalType = "P";
constexpr std::string_view kFinalType = "T";
constexpr u16 kInitialPhrasePause = 200;

// Two types count as final, but a repair that has none to carry over writes kFinalType.
bool IsFinalType(std::string_view type) { return type == kFinalType || type == "Y"; }

bool HoldsAnyOf(std::string_view text, std::string_view characters) {
  return text.find_first_of(characters) != std::string_view::npos;
}
bool HasStressMark(std::string_view phonemes) { return HoldsAnyOf(phonemes, "'\""); }
// A PRM that is present but empty counts as missing.
bool HasProminence(const Word& word) { return !word.Array(LD_W_PRM).empty(); }

// Serves one sentence. While phrase_ and spoken_phrase_ differ, the current phrase has not yet met
// a spoken word; if they still differ at the end, it dangles.
class Checker {
 public:
  Checker(u32 checks, u32 repairs, Heap heap, Inconsistency& reported)
      : checks_(checks), repairs_(repairs), text_(heap), reported_(reported) {}

  ErrorCode Run(const Sentence& sentence);

 private:
  bool Checks(u32 bits) const { return (checks_ & bits) != 0; }
  // Notes a problem and says whether to repair it.
  bool Found(const Word& word, std::string_view problem);

  ErrorCode CheckWord(const Word& word);
  ErrorCode CheckProminence(const Word& word);
  ErrorCode CheckAnnotation(const Word& word);
  ErrorCode CheckSpuriousStress(const Word& word);
  ErrorCode CheckMissingStress(const Word& word);

  ErrorCode CheckPhraseStart(const Word& word);
  ErrorCode CreateInitialPhrase(const Word& word);
  ErrorCode EnterPhrase(const Word& phrase);
  ErrorCode CheckLastPhrase();
  ErrorCode CheckPhraseEnds(const Sentence& sentence);
  ErrorCode CheckOffset(const Word& phrase, ScalarField<LD_WORD_REC, u16> field,
                        std::optional<u16> expected, std::string_view problem);

  u32 checks_;
  u32 repairs_;
  mrblstring text_;
  Inconsistency& reported_;
  Word phrase_;         // the last phrase record so far
  Word spoken_phrase_;  // the last one that has a spoken word
};

ErrorCode Checker::Run(const Sentence& sentence) {
  for (const Word word : sentence.Words()) {
    if (word.IsSpoken()) KX_TRY(CheckWord(word));
    if (Checks(kCheckPhrases) && word.Is(WORD_PHRASE)) KX_TRY(EnterPhrase(word));
  }
  // Without kCheckPhrases phrase_ is never set, so the phrase checks end here too.
  if (!phrase_) return kOk;
  KX_TRY(CheckLastPhrase());
  return CheckPhraseEnds(sentence);
}

bool Checker::Found(const Word& word, std::string_view problem) {
  // An earlier report is kept, but the answer does not depend on it: later problems are repaired
  // as well.
  if (reported_.record == kNoRecord) reported_ = {word.id(), problem};
  return (repairs_ & kRepairSafe) != 0;
}

ErrorCode Checker::CheckWord(const Word& word) {
  // Comes before the stress checks, which go by the PRM that this may have just written. A word
  // still without one skips them.
  if (Checks(kCheckProminence | kCheckProminenceByStress | kCheckUnstressedWords)) {
    KX_TRY(CheckProminence(word));
  }
  if (Checks(kCheckAnnotation)) KX_TRY(CheckAnnotation(word));
  if (HasProminence(word)) {
    const bool accented = tts_kx_cstdlib_atoi(word.Text(LD_W_PRM)) != 0;
    if (Checks(kCheckSpuriousStress) && !accented) KX_TRY(CheckSpuriousStress(word));
    if (Checks(kCheckMissingStress) && accented) KX_TRY(CheckMissingStress(word));
  }
  return Checks(kCheckPhrases) ? CheckPhraseStart(word) : kOk;
}

ErrorCode Checker::CheckProminence(const Word& word) {
  const std::string_view phonemes = word.Text(LD_W_PHON);
  const bool unstressed = !phonemes.empty() && !HasStressMark(phonemes);
  if (!HasProminence(word)) {
    // A missing PRM becomes "0" only if a stress-based check is on and there are phonemes without
    // a mark. Empty phonemes prove nothing and give "1".
    const bool by_stress = Checks(kCheckProminenceByStress | kCheckUnstressedWords);
    return Found(word, "missing PRM") ? word.Set(LD_W_PRM, by_stress && unstressed ? "0" : "1")
                                      : kOk;
  }
  if (!Checks(kCheckUnstressedWords) || !unstressed || word.Text(LD_W_PRM) == "0") return kOk;
  return Found(word, "PRM != 0 without stress marker") ? word.Set(LD_W_PRM, "0") : kOk;
}

ErrorCode Checker::CheckAnnotation(const Word& word) {
  if (word.Has(LD_W_NLU)) return kOk;
  KX_TRY(word.Require(LD_W_POS));
  if (!Found(word, "missing NLU field")) return kOk;
  KX_TRY(text_.AssignAll({"POS:", word.Text(LD_W_POS)}));
  return word.Set(LD_W_NLU, text_);
}

ErrorCode Checker::CheckSpuriousStress(const Word& word) {
  const std::string_view phonemes = word.Text(LD_W_PHON);
  if (!HasStressMark(phonemes) || !Found(word, "spurious stress marker in unaccented word")) {
    return kOk;
  }
  KX_TRY(text_.Assign(phonemes));
  // "'2" must go first: "'2a" becomes "a", whereas removing "'" alone would leave "2a".
  for (const char* mark : {"'2", "'", "\""}) tts_kx_lingdb_RemoveAllSubstrOcc(text_, mark);
  return word.Set(LD_W_PHON, text_);
}

ErrorCode Checker::CheckMissingStress(const Word& word) {
  const std::string_view phonemes = word.Text(LD_W_PHON);
  if (phonemes.empty() || HoldsAnyOf(phonemes, "'\"*[")) return kOk;
  // Phonemes with a hyphen are changed only under kRepairUnsafe; kRepairSafe does not cover them.
  if (Contains(phonemes, '-')) {
    reported_ = {word.id(), "missing marker of primary stress (unsafe)"};
    if ((repairs_ & kRepairUnsafe) == 0) return kOk;
  } else if (!Found(word, "missing marker of primary stress (safe)")) {
    return kOk;
  }
  // A leading '`' gives way to the new mark, so "`ba" and "ba" both become "'ba".
  KX_TRY(text_.AssignAll({"'", phonemes.substr(phonemes.starts_with('`') ? 1 : 0)}));
  return word.Set(LD_W_PHON, text_);
}

ErrorCode Checker::CheckPhraseStart(const Word& word) {
  if (!phrase_)
    return Found(word, "missing initial phrase record") ? CreateInitialPhrase(word) : kOk;
  // The exchange returns the phrase of the previous spoken word. If it is the current one, this
  // word is not the phrase's first and says nothing about where the phrase starts.
  if (std::exchange(spoken_phrase_, phrase_) == phrase_) return kOk;
  return CheckOffset(phrase_, LD_W_FROMPOS, word.Find(LD_W_FROMPOS), "inconsistent phrase FROMPOS");
}

ErrorCode Checker::CreateInitialPhrase(const Word& word) {
  KX_TRY(word.InsertBefore(phrase_));
  // The word is this phrase's first, and the start is copied from it below, so CheckPhraseStart
  // need not compare them. The end and the type are provisional: CheckPhraseEnds corrects the
  // first, EnterPhrase or CheckLastPhrase the second.
  spoken_phrase_ = phrase_;
  KX_TRY(phrase_.Set(LD_W_TYPE, WORD_PHRASE));
  if (word.Has(LD_W_FROMPOS)) KX_TRY(phrase_.SetSpan(word.From(), word.From()));
  KX_TRY(phrase_.Set(LD_W_TNTAG, ""));
  KX_TRY(phrase_.Set(LD_W_PRIORITY, kFirstPhrase));
  return phrase_.Set(LD_W_SILDUR, kInitialPhrasePause);
}

// The phrase before this one turns out not to be the last.
ErrorCode Checker::EnterPhrase(const Word& phrase) {
  const Word previous = std::exchange(phrase_, phrase);
  if (!previous) return kOk;

  const std::string_view type = previous.Text(LD_W_TNTAG);
  if (!type.empty() && !IsFinalType(type)) return kOk;
  if (!Found(previous, type.empty() ? "undefined phrase type" : "non-final phrase of final type")) {
    return kOk;
  }
  KX_TRY(previous.Set(LD_W_TNTAG, kNonFinalType));
  // A final type that came too early moves on by one phrase each time: T, P, P turns into P, T, P
  // and then P, P, T. It is not moved onto a phrase that already has a final type.
  return type.empty() || IsFinalType(phrase.Text(LD_W_TNTAG)) ? kOk : phrase.Set(LD_W_TNTAG, type);
}

ErrorCode Checker::CheckLastPhrase() {
  const std::string_view type = phrase_.Text(LD_W_TNTAG);
  // The last phrase has a spoken word, so only an empty type is filled in; a non-final one is left
  // alone.
  if (phrase_ == spoken_phrase_) {
    const bool repair = type.empty() && Found(phrase_, "undefined phrase type");
    return repair ? phrase_.Set(LD_W_TNTAG, kFinalType) : kOk;
  }
  if (!Found(phrase_, "dangling final phrase record")) return kOk;

  // Several phrase records may dangle. The one before them becomes the last, and so needs a type.
  for (Word word = phrase_; word && !word.IsSpoken();) {
    // Steps back before deleting, while the record still has its neighbours. Records that are
    // neither spoken nor phrases stay. phrase_ is not updated, so CheckPhraseEnds finds the
    // phrases anew.
    const Word dangling = std::exchange(word, word.Prev());
    if (dangling.Is(WORD_PHRASE)) KX_TRY(dangling.Delete());
  }
  return spoken_phrase_ ? spoken_phrase_.Set(LD_W_TNTAG, type.empty() ? kFinalType : type) : kOk;
}

ErrorCode Checker::CheckPhraseEnds(const Sentence& sentence) {
  Word phrase;
  Word last_spoken;
  for (const Word word : sentence.Words()) {
    if (word.IsSpoken()) last_spoken = word;
    if (!word.Is(WORD_PHRASE)) continue;
    // A phrase ends where the next begins, and the last one with the last spoken word. With
    // phrases from 0 and 12 and a last word up to 20, the ends are 12 and 20. The starts were
    // dealt with in the first pass.
    KX_TRY(CheckOffset(phrase, LD_W_TOPOS, word.Find(LD_W_FROMPOS), "inconsistent phrase TOPOS"));
    phrase = word;
  }
  return CheckOffset(phrase, LD_W_TOPOS, last_spoken.Find(LD_W_TOPOS),
                     "inconsistent TOPOS of final phrase record");
}

ErrorCode Checker::CheckOffset(const Word& phrase, ScalarField<LD_WORD_REC, u16> field,
                               std::optional<u16> expected, std::string_view problem) {
  const std::optional<u16> actual = phrase.Find(field);
  // An offset missing on either side is no inconsistency. Found comes last because it reports as a
  // side effect.
  if (!actual || !expected || actual == expected || !Found(phrase, problem)) return kOk;
  return phrase.Set(field, *expected);
}

}  // namespace

// Nothing here resets `reported`, and Found writes to it only while its record is kNoRecord, so
// the caller has to set that beforehand.
ErrorCode CheckSentence(const Sentence& sentence, u32 checks, u32 repairs, Heap heap,
                        Inconsistency& reported) {
  return Checker(checks, repairs, heap, reported).Run(sentence);
}

}  // namespace kx
