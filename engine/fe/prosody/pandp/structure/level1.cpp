// Level 1: the candidate phrases, and the decision which of their boundaries stay.
#include "fe/prosody/pandp/sentence/matcher.h"
#include "fe/prosody/pandp/structure/level.h"

namespace kx::prosody::pandp {
namespace {

constexpr FLOATSUR kSentenceEndWeight{50};

size_t EndOf(const ProsodicLevel& level) { return level.empty() ? 0 : level.back().to; }

// The words that no phrase has taken yet, up to `to`.
ProsodicNode NextPhrase(const ProsodicLevel& level1, size_t to, FLOATSUR boundary_weight) {
  return {.from = EndOf(level1),
          .to = to,
          .boundary_weight = boundary_weight,
          .boundary = BoundaryType::kUndecided};
}

ErrorCode AddTokenNode(PandPWork& work, const ProsodicNode& node, ProsodicLevel& level1) {
  if (EndOf(level1) != node.from) {
    KX_PANDP_TRACE(work, "  adding (S) node before this token node");
    KX_TRY(level1.Add(NextPhrase(level1, node.from, {})));
  }
  KX_PANDP_TRACE(work, "  token node - copy verbatim");
  KX_PANDP_TRACE(work, "  adding new node");
  return level1.Add(node);
}

// A phrase ends behind the node only where a rule says so.
ErrorCode AddSyntacticNode(PandPWork& work, const ProsodicNode& node, ProsodicLevel& level1) {
  KX_PANDP_TRACE(work, "  apply general rules on WordIdx %zu", node.from);
  std::optional<size_t> fired;
  KX_TRY(Matcher(work, Scope::kPhrase, node.from).FindFirst(work.rules.general_rules, fired));
  if (!fired) {
    KX_PANDP_TRACE(work, "  no rules fire");
    return kOk;
  }
  const FLOATSUR weight = work.rules.general_rules[*fired].value;
  KX_PANDP_TRACE(work, "  general rule %zu FIRED -> set bndWeight = %d.%d", *fired,
                 KX_DECIMAL(weight));
  return level1.Add(NextPhrase(level1, node.to, weight));
}

// The first of the lightest boundaries that are still to be dealt with.
std::optional<size_t> GetLowestBnd(const ProsodicLevel& level) {
  std::optional<size_t> lowest;
  for (size_t i = 0; i < level.size(); ++i) {
    if (level[i].processed) continue;
    if (!lowest || level[i].boundary_weight < level[*lowest].boundary_weight) lowest = i;
  }
  return lowest;
}

void MarkProcessed(const PandPWork& work, ProsodicNode& node) {
  node.processed = true;
  KX_PANDP_TRACE(work, "  NO CHANGE - marked node as processed");
}

void DecideBoundary(const PandPWork& work, ProsodicLevel& level, size_t index) {
  const Thresholds& thresholds = work.rules.thresholds;
  ProsodicNode& node = level[index];
  ProsodicNode* next = level.GetElemAt(index + 1);
  const FLOATSUR weight = node.phrase_weight.Normalized();
  const FLOATSUR next_weight = next != nullptr ? next->phrase_weight.Normalized() : FLOATSUR{};
  const FLOATSUR value = BoundaryValue(thresholds, node, next_weight);
  KX_PANDP_TRACE(work,
                 "  weighted mean bndVal = %d.%d (thisphraseWeight=%d.%d thisBndWeight=%d.%d "
                 "nextphraseWeight=%d.%d)",
                 KX_DECIMAL(value), KX_DECIMAL(weight), KX_DECIMAL(node.boundary_weight),
                 KX_DECIMAL(next_weight));

  const BoundaryType boundary = BoundaryOfValue(thresholds, value);
  if (boundary != BoundaryType::kNone && std::min(weight, next_weight) >= thresholds.weak_frag) {
    KX_PANDP_TRACE(work, "  set %s BND", boundary == BoundaryType::kWeak ? "WEAK" : "STRONG");
    node.boundary = boundary;
    node.boundary_value = value;
    return MarkProcessed(work, node);
  }
  KX_PANDP_TRACE(work,
                 "  [bnd_val < threshold_weak(%d.%d) or one thisphraseWeight or nextphraseWeight < "
                 "threshold_weak_frag(%d.%d)] remove node (merge %zu and %zu)",
                 KX_DECIMAL(thresholds.bnd_val_weak), KX_DECIMAL(thresholds.weak_frag), index,
                 index + 1);
  if (next == nullptr) return MarkProcessed(work, node);
  next->from = node.from;
  next->phrase_weight += weight;
  level.Remove(index);
}

ErrorCode DecideLightBoundaries(PandPWork& work, ProsodicLevel& level) {
  std::optional<size_t> lowest = GetLowestBnd(level);
  KX_PANDP_TRACE(work, "START lowestBnd : node %zu", lowest.value_or(0));
  for (int round = 0; lowest && level[*lowest].boundary_weight < work.rules.thresholds.weak_bnd;
       ++round) {
    KX_PANDP_TRACE(work, "LOOP[%d] lowestBnd : node %zu (bndWeight=%d.%d)", round, *lowest,
                   KX_DECIMAL(level[*lowest].boundary_weight));
    DecideBoundary(work, level, *lowest);
    lowest = GetLowestBnd(level);
    KX_PANDP_TRACE(work, "END LOOP lowestBnd : node %zu", lowest.value_or(0));
    if (!lowest) break;
    KX_PANDP_TRACE(work, "ITERATION %d", round);
    KX_TRY(tts_kx_printLevel(work, level, "ITER"));
    if (level[*lowest].boundary_weight == FLOATSUR{}) MarkProcessed(work, level[*lowest]);
  }
  return kOk;
}

}  // namespace

ErrorCode tts_kx_createLevel1ProsodicStructure(PandPWork& work, const ProsodicLevel& level0,
                                               ProsodicLevel& level1) {
  KX_PANDP_TRACE(work, "DO createLevel1ProsodicStructure()");
  level1.Clear();
  size_t first_open = 0;  // the first node that no phrase has taken
  for (size_t i = 0; i + 1 < level0.size(); ++i) {
    KX_PANDP_TRACE(work, "processing node %zu", i);
    const ProsodicNode& node = level0[i];
    KX_TRY(node.is_token() ? AddTokenNode(work, node, level1)
                           : AddSyntacticNode(work, node, level1));
    if (EndOf(level1) == node.to) first_open = i + 1;
  }
  KX_PANDP_TRACE(work, "  adding end node");
  KX_TRY(level1.Add(NextPhrase(level1, work.sentence.size(), kSentenceEndWeight)));
  if (const ProsodicNode* open = level0.GetElemAt(first_open)) {
    level1.back().kind = open->kind;
    level1.back().phrase_weight = open->phrase_weight;
  }
  return tts_kx_printLevel(work, level1, "LEVEL1");
}

ErrorCode tts_kx_setLevel1Boundaries(PandPWork& work, ProsodicLevel& level1) {
  const Thresholds& thresholds = work.rules.thresholds;
  KX_PANDP_TRACE(work,
                 "DO setLevel1Boundaries(threshold_bnd_val_weak=%d threshold_weak_frag=%d "
                 "threshold_bnd_val_strong=%d)",
                 thresholds.bnd_val_weak.integer, thresholds.weak_frag.integer,
                 thresholds.bnd_val_strong.integer);
  KX_TRY(DecideLightBoundaries(work, level1));
  for (size_t i = 0; i < level1.size(); ++i) {
    ProsodicNode& node = level1[i];
    if (node.boundary == BoundaryType::kUndecided && node.boundary_weight > thresholds.weak_bnd) {
      KX_PANDP_TRACE(work, "  set node %zu STRONG BND", i);
      node.boundary = BoundaryType::kStrong;
    }
    work.sentence[node.to - 1].boundary = node.boundary;
  }
  return tts_kx_printLevel(work, level1, "AFTER SET BOUNDARIES");
}

}  // namespace kx::prosody::pandp
