// The passes that correct parts of speech, choose the sentence's phrase type and count syllables.
#include "fe/prosody/pandp/sentence/matcher.h"
#include "fe/prosody/pandp/sentence/passes.h"
#include "fe/support/normalised_text.h"

namespace kx::prosody::pandp {
namespace {

// Retagging corrects a part of speech for good; subtagging refines it for the later rules only.
enum class Tagging { kRetagging, kSubtagging };

// Gives each word the value of the first rule that fires on it; later rules are not tried on that
// word. The noted POS string is not rebuilt in between, so words further on still match against
// the tags it had before the pass.
ErrorCode ApplyTagRules(PandPWork& work, std::span<const TagRule> rules, Tagging tagging) {
  PandPSentence& sentence = work.sentence;
  const bool lasting = tagging == Tagging::kRetagging;
  KX_PANDP_TRACE(work, "applying %zu %s rules", rules.size(), lasting ? "retagging" : "subtagging");
  for (size_t i = 0; i < sentence.size(); ++i) {
    std::optional<size_t> fired;
    KX_TRY(Matcher(work, Scope::kSingleWordAndPosWindow, i).FindFirst(rules, fired));
    if (!fired) continue;
    const std::string_view pos = rules[*fired].value;
    KX_PANDP_TRACE(work, "FIRED %s RULE %zu RETAG POS %.*s to %.*s on word[%zu]=%.*s",
                   lasting ? "RETAGGING" : "SUBTAGGING", *fired, KX_SV(sentence.Pos(i)), KX_SV(pos),
                   i, KX_SV(sentence.Ort(i)));
    // Must come before SetPos, because PlainPos falls back to the current tag. If NN is retagged
    // to VB, PlainPos gives VB; if VB is then subtagged to VBX, Pos gives VBX but PlainPos still
    // VB.
    sentence[i].retag = lasting ? pos : sentence.PlainPos(i);
    sentence.SetPos(i, pos);
  }
  return kOk;
}

// Stops at the first rule that fails. An empty list counts as matched, so a phrase type without
// rules applies to any sentence that reaches it.
ErrorCode MatchAll(PandPWork& work, std::span<const PandPRule> rules, bool& matched) {
  matched = true;
  for (size_t i = 0; i < rules.size() && matched; ++i) {
    KX_TRY(Matcher(work, Scope::kPhraseTypePosAndOrt, 0).Match(rules[i], matched));
  }
  return kOk;
}

// Boundaries separate syllables, so two of them make three syllables. An empty transcription or a
// lone boundary has none.
u16 GetSyllCount(std::string_view phonemes) {
  if (phonemes.empty() || (phonemes.size() == 1 && IsSyllableBoundary(phonemes.front()))) return 0;
  return u16(1 + std::count_if(phonemes.begin(), phonemes.end(), IsSyllableBoundary));
}

}  // namespace

ErrorCode tts_kx_doRetagging(PandPWork& work) {
  return ApplyTagRules(work, work.rules.retagging_rules, Tagging::kRetagging);
}

ErrorCode tts_kx_doSubtagging(PandPWork& work) {
  return ApplyTagRules(work, work.rules.subtagging_rules, Tagging::kSubtagging);
}

// The first type whose rules all match wins, so the order of the table decides. If none does, the
// phrase type stays as it was, which is unset after Reset. CreatePOSString must have run before.
ErrorCode tts_kx_setPhraseType(PandPWork& work) {
  KX_PANDP_TRACE(work, "  Using ORT \"%.*s\"", KX_SV(work.sentence.text()));
  KX_PANDP_TRACE(work, "  Using POS \"%.*s\"", KX_SV(work.sentence.PosStringFrom(0)));
  KX_PANDP_TRACE(work, "  applying %zu phrase type rules", work.rules.phrase_types.size());
  for (const auto& [rules, type] : work.rules.phrase_types) {
    bool matched = false;
    KX_TRY(MatchAll(work, rules.In(work.rules.phrase_type_rules), matched));
    if (!matched) continue;
    KX_PANDP_TRACE(work, "ALL %u RULES FIRE -> SET Phrase type %.*s", rules.count, KX_SV(type));
    work.sentence.set_phrase_type(type);
    break;
  }
  return kOk;
}

void tts_kx_getPhonWeights(PandPSentence& sentence) {
  for (PandPWord& word : sentence.words()) word.nsyll = GetSyllCount(word.transcription);
}

}  // namespace kx::prosody::pandp
