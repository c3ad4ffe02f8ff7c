/*
 * Builds a table from annotation tags to back-end tags out of numbered settings, and uses it to
 * rewrite the part of speech of annotated words. Until Load has found the feature switched on, the
 * mapping leaves each sentence as it is.
 */
#include "fe/prosody/phrasing/nlu_pos_map.h"

#include "common/sentence/nlu_string.h"
#include "fe/prosody/common/words.h"
#include "fe/support/settings.h"

namespace kx::prosody {

ErrorCode NluPosMap::Load(const Dictionaries& dictionaries) {
  constexpr std::string_view kSetting = "nluposmap";
  targets_.Clear();
  FeSettings settings(dictionaries);
  enabled_ = settings[kSetting].IsYes();
  // When switched off the count is 0, so the table stays empty.
  const u16 count = enabled_ ? u16(settings["nluposmapcounter"].NumberOr(0)) : 0;

  mrblstring key(targets_.heap());
  mrblstring target(targets_.heap());  // an entry without one has that of the entry before it
  bool has_target = false;
  for (u16 i = 0; i < count; ++i) {
    KX_TRY(key.AssignAll({kSetting, tts_kx_QZ_utoa(i)}));
    const DctEntry entry = settings[key].entries()[0];
    if (Contains(entry.text, entry.separator)) {
      KX_TRY(target.Assign(entry.Field(1)));
      has_target = true;
    }
    // With "NN|NNS" and target "N" in one entry, a following "NP" without a target maps to "N"
    // too. Entries before the first target are dropped.
    if (has_target) KX_TRY(AddTags(entry.Field(0), target));
  }
  return settings.status();
}

ErrorCode NluPosMap::AddTags(std::string_view tags, std::string_view target) {
  for (const std::string_view tag : Tokens(tags, "|")) {
    // The first entry for a tag wins. Each tag owns a copy of the target, as the caller goes on
    // using its string.
    if (targets_.Find(tag) != nullptr) continue;
    mrblstring copy(targets_.heap());
    KX_TRY(copy.Assign(target));
    KX_TRY(targets_.Insert(tag, std::move(copy)));
  }
  return kOk;
}

ErrorCode NluPosMap::hlp_setNLUPOSMappings(const Sentence& sentence) const {
  if (!enabled_) return kOk;
  for (const Word word : RealWords(sentence)) {
    // An empty tag is rewritten as well.
    if (word.Text(LD_W_POS).size() != 1 && word.Has(LD_W_NLU)) KX_TRY(MapWord(word));
  }
  return kOk;
}

ErrorCode NluPosMap::MapWord(Word word) const {
  const std::string_view old_tag = word.Text(LD_W_POS);
  const std::string_view nlu = word.Text(LD_W_NLU);
  const std::string_view annotated = NluValue(nlu, "POS");
  // Without a POS field the old tag is cut to its first byte, so "NNS" becomes "N". An annotated
  // tag missing from the table is cut the same way.
  if (annotated.empty()) {
    const std::string_view tag = old_tag.substr(0, 1);
    KX_LOG(log_, kLogDetail, "NLUPOSMAP from %.*s to %.*s (default in lieu of NLU field)",
           KX_SV(old_tag), KX_SV(tag));
    return word.Set(LD_W_POS, tag);
  }
  const mrblstring* target = targets_.Find(annotated);
  const std::string_view tag = target != nullptr ? target->view() : annotated.substr(0, 1);
  KX_LOG(log_, kLogDetail, "NLUPOSMAP from %.*s (NLU %.*s) to %.*s", KX_SV(old_tag), KX_SV(nlu),
         KX_SV(tag));
  return word.Set(LD_W_POS, tag);
}

}  // namespace kx::prosody
