// The weight of a phrase: the sum of what its parts of speech, its syllables and each group of
// general rules give it.
#include "fe/prosody/pandp/sentence/matcher.h"
#include "fe/prosody/pandp/structure/level.h"

namespace kx::prosody::pandp {
namespace {

class PhraseWeigher {
 public:
  PhraseWeigher(PandPWork& work, ProsodicNode& node, bool use_factors)
      : work_(work), rules_(work.rules), node_(node), use_factors_(use_factors) {}

  ErrorCode Weigh() {
    for (size_t word = node_.from; word < node_.to; ++word) KX_TRY(AddWord(word));
    ApplyFactor("nodePOSWeight", rules_.pos_weight_factor, pos_weight_);
    CorrectSyllableWeight();
    ApplyFactor("nodeSyllableWeight", rules_.syllable_weight_factor, syllable_weight_);

    FLOATSUR& weight = node_.phrase_weight;
    KX_PANDP_TRACE(work_, "  compute final phraseweight = %d.%d", KX_DECIMAL(weight));
    weight += pos_weight_ + syllable_weight_;
    KX_PANDP_TRACE(work_,
                   "  add weighted nodePOSWeight(%d.%d) and nodeSyllableWeight(%d.%d) -> %d.%d",
                   KX_DECIMAL(pos_weight_), KX_DECIMAL(syllable_weight_), KX_DECIMAL(weight));
    const size_t groups = rules_.weight_groups.size();
    if (groups > 0) KX_PANDP_TRACE(work_, "  apply %zu gen weight rules", groups);
    for (size_t group = 0; group < groups; ++group) KX_TRY(AddGroup(group));
    KX_PANDP_TRACE(work_, "  final phraseweight = %d.%d", KX_DECIMAL(weight));
    return kOk;
  }

 private:
  ErrorCode AddWord(size_t word) {
    const u16 syllables = work_.sentence[word].nsyll;
    syllable_weight_ += {syllables};
    KX_PANDP_TRACE(work_, "  word[%zu] : nodeSyllableWeight=%d.%d (word[%zu].nsyll=%d)", word,
                   KX_DECIMAL(syllable_weight_), word, syllables);
    std::optional<size_t> fired;
    KX_TRY(Matcher(work_, Scope::kSingleWord, word).FindFirst(rules_.pos_weight_rules, fired));
    if (!fired) return kOk;
    pos_weight_ += rules_.pos_weight_rules[*fired].value;
    KX_PANDP_TRACE(work_, "  word[%zu] : pos weight rule %zu FIRED nodePOSWeight=%d.%d", word,
                   *fired, KX_DECIMAL(pos_weight_));
    return kOk;
  }

  void CorrectSyllableWeight() {
    for (size_t i = 0; i < rules_.syllable_weight_rules.size(); ++i) {
      const auto& [key, operation] = rules_.syllable_weight_rules[i];
      if (key != syllable_weight_) continue;
      syllable_weight_ = operation.ApplyTo(syllable_weight_);
      KX_PANDP_TRACE(work_, "  syll weight rule %zu FIRED nodeSyllableWeight=%d.%d", i,
                     KX_DECIMAL(syllable_weight_));
      return;
    }
  }

  void ApplyFactor(const char* name, FLOATSUR factor, FLOATSUR& weight) const {
    if (!use_factors_) return;
    KX_PANDP_TRACE(work_, "  unweighted %s = %d.%d", name, KX_DECIMAL(weight));
    weight = weight * factor;
    KX_PANDP_TRACE(work_, "  weighted %s = %d.%d", name, KX_DECIMAL(weight));
  }

  // The last chunk for which one of the group's rules fires decides.
  ErrorCode AddGroup(size_t index) {
    const WeightGroup& group = rules_.weight_groups[index];
    const std::span<const WeightRule> rules = group.rules.In(rules_.group_weight_rules);
    FLOATSUR value;
    for (size_t word = node_.from; word < node_.to; word = work_.sentence.BehindChunk(word)) {
      std::optional<size_t> fired;
      KX_TRY(Matcher(work_, Scope::kPhrase, word).FindFirst(rules, fired));
      if (!fired) continue;
      value = rules[*fired].value;
      KX_PANDP_TRACE(work_, "  general weight rule %zu FIRED genRuleValues[%zu]=%d.%d",
                     group.rules.first + *fired, index, KX_DECIMAL(value));
    }
    if (use_factors_) {
      KX_PANDP_TRACE(work_, "  unweighted genRuleValues[%zu]  = %d.%d", index, KX_DECIMAL(value));
      value = value * group.factor;
      KX_PANDP_TRACE(work_, "  weighted genRuleValues[%zu]  = %d.%d", index, KX_DECIMAL(value));
    }
    node_.phrase_weight += value;
    KX_PANDP_TRACE(work_, "  add weighted genRuleValues[%zu](%d.%d) -> %d.%d", index,
                   KX_DECIMAL(value), KX_DECIMAL(node_.phrase_weight));
    return kOk;
  }

  PandPWork& work_;
  const PandPRules& rules_;
  ProsodicNode& node_;
  bool use_factors_;
  FLOATSUR pos_weight_;
  FLOATSUR syllable_weight_;
};

}  // namespace

ErrorCode tts_kx_setLevel1StructureWeights(PandPWork& work, ProsodicLevel& level1) {
  const bool use_factors = work.rules.GetStrSetting("PHRASE_WEIGHT_ALG") == "AVERAGE";
  KX_PANDP_TRACE(work, "DO setLevel1StructureWeights(bApplyWeighting=%d)", use_factors);
  for (size_t i = 0; i < level1.size(); ++i) {
    KX_PANDP_TRACE(work, "processing node %zu", i);
    if (level1[i].is_token()) {
      KX_PANDP_TRACE(work, "skip token node");
    } else if (work.sentence.Chunk(level1[i].from).starts) {
      KX_TRY(PhraseWeigher(work, level1[i], use_factors).Weigh());
    }
  }
  return tts_kx_printLevel(work, level1, "AFTER SET PHRASEWEIGHT");
}

}  // namespace kx::prosody::pandp
