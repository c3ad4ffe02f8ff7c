// The last accentable word of a phrase has the main accent, unless a rule moves that one word to
// the left inside a noun phrase.
#include "fe/prosody/pandp/sentence/matcher.h"
#include "fe/prosody/pandp/structure/level.h"

namespace kx::prosody::pandp {
namespace {

constexpr std::string_view kNounPhrase = "NP";

ErrorCode ForEachPhraseFromLast(PandPWork& work, const ProsodicLevel& level,
                                ErrorCode (*visit)(PandPWork&, const ProsodicNode&)) {
  // Testing before the decrement lets the unsigned index reach 0 without wrapping, and an empty
  // level runs no step.
  for (size_t i = level.size(); i-- > 0;) {
    KX_PANDP_TRACE(work, "processing (phrase) node %zu", i);
    KX_TRY(tts_kx_printNode(work, level, i));
    KX_TRY(visit(work, level[i]));
  }
  return kOk;
}

// Rule files list a part of speech twice to keep the main accent off it.
ErrorCode AccentPhrase(PandPWork& work, const ProsodicNode& phrase) {
  bool has_main_accent = false;
  // Going from the right, the first accentable word met is the phrase's last one and takes the
  // main accent; those further left become kAccented.
  for (size_t i = phrase.to; i-- > phrase.from;) {
    // No break after a match: a part of speech listed twice must reach the assignment twice, where
    // kAccented overwrites the kMainAccent just written. The flag stays set, so words further left
    // get kAccented as well.
    for (const std::string_view pos : work.rules.accentable_pos) {
      if (pos != work.sentence.Pos(i)) continue;
      KX_PANDP_TRACE(work, "set word[%zu] %.*s to %s", i, KX_SV(work.sentence.Ort(i)),
                     has_main_accent ? "_ACCENTED" : "_MAINACCENT");
      work.sentence[i].prominence =
          has_main_accent ? Prominence::kAccented : Prominence::kMainAccent;
      has_main_accent = true;
    }
  }
  return kOk;
}

ErrorCode ShiftStress(PandPWork& work, size_t first, size_t last) {
  PandPSentence& sentence = work.sentence;
  KX_PANDP_TRACE(work, "  processing (NP phrase) node %zu,%zu", first, last);
  // Stops above first, so that i - 1 stays inside the chunk. A chunk of one word has no pair to
  // look at.
  for (size_t i = last; i > first; --i) {
    Prominence& left = sentence[i - 1].prominence;
    Prominence& right = sentence[i].prominence;
    if (left != Prominence::kAccented || right != Prominence::kMainAccent) continue;
    KX_PANDP_TRACE(
        work, "    found PRM pattern word[%zu]=%.*s PRM=%d word[%zu]=%.*s PRM=%d : apply rules",
        i - 1, KX_SV(sentence.Ort(i - 1)), int(left), i, KX_SV(sentence.Ort(i)), int(right));
    std::optional<size_t> fired;
    // The rules are matched at the right word of the pair, the one that holds the main accent.
    KX_TRY(Matcher(work, Scope::kSingleWord, i).FindFirst(work.rules.stress_shift_rules, fired));
    if (!fired) continue;
    KX_PANDP_TRACE(work, "  stress shift rule %zu FIRED", *fired);
    // With words 3 and 4 accented and main accented, word 3 now has the main accent and word 4 the
    // plain one. Returning here limits the shift to one step per noun phrase.
    std::swap(left, right);
    return kOk;
  }
  KX_PANDP_TRACE(work, "    no rules fire");
  return kOk;
}

// Finds each chunk by its last word, since chunk.ends holds there, and then works on the range
// from chunk.first to i.
ErrorCode ShiftStressInNounPhrases(PandPWork& work, const ProsodicNode& phrase) {
  for (size_t i = phrase.to; i-- > phrase.from;) {
    const PandPSpan& chunk = work.sentence.Chunk(i);
    // A chunk that began before this phrase is passed over, so a shift can't move an accent across
    // the phrase's start.
    if (!chunk.ends || chunk.first < phrase.from) continue;
    // The label is read from the chunk's first word, not from the last word, where the loop found
    // it.
    if (work.sentence.Chunk(chunk.first).label == kNounPhrase) {
      KX_TRY(ShiftStress(work, chunk.first, i));
    }
  }
  return kOk;
}

}  // namespace

ErrorCode tts_kx_getProminence(PandPWork& work, const ProsodicLevel& level1) {
  KX_PANDP_TRACE(work, "DO setPhraseProminences()");
  // All accents are set before the shifts, because ShiftStress searches for the pairs of kAccented
  // and kMainAccent that this pass leaves behind.
  KX_TRY(ForEachPhraseFromLast(work, level1, AccentPhrase));
  KX_TRY(tts_kx_printLevel(work, level1, "AFTER SET PHRASE PROMINENCE"));
  KX_PANDP_TRACE(work, "DO setCompoundProminences()");
  KX_TRY(ForEachPhraseFromLast(work, level1, ShiftStressInNounPhrases));
  return tts_kx_printAsString(work, "FEPHRRES: ");
}

}  // namespace kx::prosody::pandp
