// The tags of the words that form a compound. The first word's tag is the rules' start tag with the
// compound's accent behind it.
#include "fe/prosody/pandp/sentence/passes.h"

namespace kx::prosody::pandp {
namespace {

bool StartsCompound(const PandPWork& work, size_t word) {
  // A prefix test, because the accent may already stand behind the start tag.
  const Text tag = work.sentence[word].compound_tag;
  return tag && tag->starts_with(work.rules.compound_start_tag);
}

bool ContinuesCompound(const PandPWork& work, size_t word) {
  // The bound lets callers ask about the word behind the last one.
  return word < work.sentence.size() && work.sentence[word].compound_tag &&
         !StartsCompound(work, word);
}

void DropTag(PandPWork& work, size_t word, const char* why) {
  Text& tag = work.sentence[word].compound_tag;
  KX_PANDP_TRACE(work, "%s : word index=%zu compound tag=%.*s", why, word, KX_SV(*tag));
  tag.reset();
}

ErrorCode JoinCompound(PandPWork& work, size_t word) {
  size_t start = word;
  while (start > 0 && ContinuesCompound(work, start)) --start;
  const Text start_tag = work.sentence[start].compound_tag;
  // The walk back has stopped at a start tag, at an untagged word or at word 0. With "S-1" on the
  // start word, a word tagged "M" becomes "M-1".
  if (StartsCompound(work, start)) {
    Text& tag = work.sentence[word].compound_tag;
    return work.sentence.Store({*tag, Slice(*start_tag, 1)}, tag);
  }
  // A tag that starts nothing can be found here only at word 0, where the walk ran out of words.
  DropTag(work, word,
          start_tag ? "compound word has no beginning tag"
                    : "no start word for internal compound word");
  return kOk;
}

}  // namespace

ErrorCode tts_kx_checkMSPOSForCompound(PandPWork& work, size_t word, std::string_view pos) {
  const MapEntry* entry = nullptr;
  KX_TRY(work.rules.LookUp(work.rules.compound_rules, pos, entry));
  // Without an entry for this part of speech the word's tag is left untouched.
  if (entry == nullptr) return kOk;
  Text& tag = work.sentence[word].compound_tag;
  tag = entry->value;
  if (entry->value == work.rules.compound_start_tag) {
    Text accent;
    KX_TRY(work.rules.GetCompoundAccent(pos, accent));
    // A start word without an accent loses its tag, so the words that lean on it are dropped later
    // by tts_kx_expandAndValidateCompounds.
    if (!accent) {
      KX_PANDP_TRACE(
          work, "no stress information on first word of compound word : word index=%zu pos=%.*s",
          word, KX_SV(pos));
      tag.reset();
      return kOk;
    }
    KX_TRY(work.sentence.Store({entry->value, "-", *accent}, tag));
  }
  if (const auto& pattern = entry->condition.pattern) {
    KX_PANDP_TRACE(work, "COMPOUND regex rule %d FIRED : SET \"%.*s\" -> \"%.*s\"", pattern->regex,
                   KX_SV(pos), KX_SV(*tag));
  } else {
    KX_PANDP_TRACE(work, "COMPOUND normal rule FIRED : SET \"%.*s\" -> \"%.*s\"", KX_SV(pos),
                   KX_SV(*tag));
  }
  return kOk;
}

ErrorCode tts_kx_expandAndValidateCompounds(PandPWork& work) {
  if (work.rules.use_compound) return kOk;
  for (size_t i = 0; i < work.sentence.size(); ++i) {
    const Text tag = work.sentence[i].compound_tag;
    // Tags in begin and inside form are passed over, neither joined nor dropped.
    if (!tag || tag->starts_with(kBeginTag) || tag->starts_with(kInsideTag)) continue;
    if (!StartsCompound(work, i)) {
      // The next word has not been visited yet, so its tag still shows whether a compound goes on.
      // A start word with nothing to continue it is dropped.
      KX_TRY(JoinCompound(work, i));
    } else if (!ContinuesCompound(work, i + 1)) {
      DropTag(work, i, "single word cannot be a compound word");
    }
  }
  return kOk;
}

}  // namespace kx::prosody::pandp
