#include "fe/prosody/pandp/structure/statistical_phrasing.h"

namespace kx::prosody::pandp {
namespace {

using enum BoundaryType;

bool StandsBetweenTokens(const ProsodicLevel& level, size_t node) {
  return level[node].is_token() && level[node + 1].is_token();
}

void SimplifiedTokenPhrasing(PandPWork& work, const ProsodicLevel& level) {
  for (size_t i = 0; i + 1 < level.size(); ++i) {
    if (!StandsBetweenTokens(level, i)) continue;
    const FLOATSUR next_weight = level[i + 1].phrase_weight;
    const FLOATSUR value = BoundaryValue(work.rules.thresholds, level[i], next_weight);
    KX_PANDP_TRACE(
        work,
        "bndVal[%zu] = %d.%d (thisphraseWeight=%d.%d thisBndWeight=%d.%d nextphraseWeight=%d.%d)",
        i, KX_DECIMAL(value), KX_DECIMAL(level[i].phrase_weight),
        KX_DECIMAL(level[i].boundary_weight), KX_DECIMAL(next_weight));
    work.sentence[level[i].to - 1].boundary = BoundaryOfValue(work.rules.thresholds, value);
  }
}

}  // namespace

ErrorCode StatisticalPhrasing::Load() {
  constexpr char kCompatibleParameter[] = "compatstrongbnd";
  const bool compatible = rsrc_.paramc->TextOr(kCompatibleParameter) == "yes";
  if (compatible) {
    KX_LOG(Log(rsrc_, kPhrasingModule), kLogDetail,
           "<%s> disables voice-dependent strong BND model", kCompatibleParameter);
  }
  KX_TRY(strong_.Load(!compatible));
  return strong_.is_loaded() ? weak_.Load() : single_.Load();
}

ErrorCode StatisticalPhrasing::Process(PandPWork& work, const ProsodicLevel& level0) {
  SimplifiedTokenPhrasing(work, level0);
  if (single_.is_loaded()) return RunPass(work.sentence, level0, &StatisticalPhrasing::DecideAny);
  KX_TRY(RunPass(work.sentence, level0, &StatisticalPhrasing::DecideStrong));
  return weak_.is_loaded() ? RunPass(work.sentence, level0, &StatisticalPhrasing::DecideWeak) : kOk;
}

ErrorCode StatisticalPhrasing::RunPass(PandPSentence& sentence, const ProsodicLevel& level0,
                                       Step step) {
  for (size_t i = 0; i + 1 < level0.size(); ++i) {
    if (!StandsBetweenTokens(level0, i)) KX_TRY((this->*step)(sentence, level0[i].to - 1));
  }
  return kOk;
}

ErrorCode StatisticalPhrasing::DecideAny(PandPSentence& sentence, size_t word) {
  std::string_view answer;
  KX_TRY(single_.Classify(sentence, word, answer));
  if (answer == kAnyClass.none) sentence[word].boundary = kNone;
  if (answer == kAnyClass.weak) sentence[word].boundary = kWeak;
  if (answer == kAnyClass.strong) sentence[word].boundary = kStrong;
  return kOk;
}

ErrorCode StatisticalPhrasing::DecideStrong(PandPSentence& sentence, size_t word) {
  std::string_view answer;
  KX_TRY(strong_.Classify(sentence, word, answer));
  sentence[word].boundary = answer == kYes ? kStrong : kNone;
  return kOk;
}

// The model is asked, and so traced, even where it cannot weaken the first model's boundary.
ErrorCode StatisticalPhrasing::DecideWeak(PandPSentence& sentence, size_t word) {
  BoundaryType& boundary = sentence[word].boundary;
  if (sentence[word].nlu_boundary == kStrong) return kOk;
  std::string_view answer;
  KX_TRY(weak_.Classify(sentence, word, answer));
  if (boundary != kStrong) boundary = answer == kYes ? kWeak : kNone;
  return kOk;
}

}  // namespace kx::prosody::pandp
