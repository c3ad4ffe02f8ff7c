/*
 * Holds what the steps that build the prosodic levels have in common: a check that nodes join up,
 * the way from weights to a boundary type, and dumps for the trace. BoundaryValue turns the
 * weights around a boundary into a number, which BoundaryOfValue compares with limits from the
 * same kind of Thresholds. The dumps build their lines in work.scratch, so with tracing on they
 * destroy what it held; with tracing off they return at once.
 */
#include "fe/prosody/pandp/structure/level.h"

namespace kx::prosody::pandp {
namespace {

// Adds to work.scratch without clearing it, so that callers can string words together; they clear
// it first.
ErrorCode AppendWord(PandPWork& work, size_t word) {
  return work.scratch.AppendFormat("%.*s_%d ", KX_SV(work.sentence.Ort(word)),
                                   int(work.sentence[word].prominence));
}

ErrorCode AppendWeight(mrblstring& line, const char* name, FLOATSUR weight) {
  // A weight of zero, the value a new node starts with, is left out of the line.
  return weight > FLOATSUR{} ? line.AppendFormat("%s=%d.%d ", name, KX_DECIMAL(weight)) : kOk;
}

}  // namespace

ErrorCode tts_kx_checkStructure(const PandPWork& work, const ProsodicLevel& level) {
  KX_PANDP_TRACE(work, "DO checkStructure()");
  for (size_t i = 0; i < level.size(); ++i) {
    // The end is exclusive, so <0,3> and <3,5> join, while <0,3> and <4,5> leave a gap and fail.
    if (i + 1 < level.size() && level[i].to != level[i + 1].from) {
      KX_PANDP_TRACE(work, "nodeindex=%zu and %zu do not follow in sequence", i, i + 1);
      return kPandPFailure;
    }
    // Only worth a warning, not a failure. Token nodes are exempt, because they follow the parts
    // of a token and may start anywhere in a chunk.
    if (!level[i].is_token() && !work.sentence.Chunk(level[i].from).starts) {
      KX_PANDP_TRACE(
          work, "WARNING : wordindex=%zu starts node %zu but syntactic phrase doesnt start here",
          level[i].from, i);
      break;
    }
  }
  return kOk;
}

FLOATSUR BoundaryValue(const Thresholds& thresholds, const ProsodicNode& node,
                       FLOATSUR next_phrase_weight) {
  const FLOATSUR sum = node.phrase_weight * thresholds.prev_factor +
                       next_phrase_weight * thresholds.next_factor +
                       node.boundary_weight * thresholds.bnd_factor;
  // With factors 1, 1 and 2, phrase weights 4 and 6 and a boundary weight of 5, the sum is 20 and
  // the result 10 * 20 / 4 = 50. The three factors must not add up to zero.
  return FLOATSUR{10} * sum /
         (thresholds.prev_factor + thresholds.next_factor + thresholds.bnd_factor);
}

BoundaryType BoundaryOfValue(const Thresholds& thresholds, FLOATSUR value) {
  // A value equal to a limit belongs to the higher type: with limits 20 and 40, 19 gives none, 20
  // weak and 40 strong. The weak limit must not lie above the strong one.
  if (value < thresholds.bnd_val_weak) return BoundaryType::kNone;
  return value < thresholds.bnd_val_strong ? BoundaryType::kWeak : BoundaryType::kStrong;
}

ErrorCode tts_kx_printNode(PandPWork& work, const ProsodicLevel& level, size_t index) {
  // Indexed by the numeric value of BoundaryType, so the order here must follow that enum and
  // every value must stay below 5.
  constexpr std::string_view kBoundaryNames[] = {"", "bndType=U ", "", "bndType=W ", "bndType=S "};
  if (!work.tracing()) return kOk;
  const ProsodicNode& node = level[index];
  mrblstring& line = work.scratch;
  line.Clear();
  KX_TRY(line.AppendFormat("[%3zu] (%c) NODE <%3zu,%3zu > ", index, node.is_token() ? 'T' : 'S',
                           node.from, node.to));
  for (size_t word = node.from; word < node.to; ++word) KX_TRY(AppendWord(work, word));
  KX_TRY(AppendWeight(line, "phraseWeight", node.phrase_weight));
  KX_TRY(AppendWeight(line, "bndWeight", node.boundary_weight));
  KX_TRY(AppendWeight(line, "bndValue", node.boundary_value));
  KX_TRY(line.AppendAll(
      {kBoundaryNames[size_t(node.boundary)], node.processed ? "bProcessed=1 " : ""}));
  KX_PANDP_TRACE(work, "%s", line.CStr());
  return kOk;
}

ErrorCode tts_kx_printLevel(PandPWork& work, const ProsodicLevel& level, const char* title) {
  if (!work.tracing()) return kOk;
  KX_PANDP_TRACE(work, "Level dump : %s", title);
  for (size_t i = 0; i < level.size(); ++i) KX_TRY(tts_kx_printNode(work, level, i));
  return kOk;
}

// Puts the whole sentence on one line, with "|" behind a word that has a weak boundary and "||"
// behind a strong one; other boundary types leave no mark.
ErrorCode tts_kx_printAsString(PandPWork& work, const char* prefix) {
  if (!work.tracing()) return kOk;
  work.scratch.Clear();
  for (size_t i = 0; i < work.sentence.size(); ++i) {
    KX_TRY(AppendWord(work, i));
    if (work.sentence[i].boundary == BoundaryType::kWeak) KX_TRY(work.scratch.Append("| "));
    if (work.sentence[i].boundary == BoundaryType::kStrong) KX_TRY(work.scratch.Append("|| "));
  }
  KX_PANDP_TRACE(work, "%s%s", prefix, work.scratch.CStr());
  return kOk;
}

}  // namespace kx::prosody::pandp
