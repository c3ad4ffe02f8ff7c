// The prosodic structure of a sentence has two levels of nodes. Level 0 follows its chunks and the
// parts of its tokens. Level 1 joins those into phrases.
#pragma once

#include "fe/prosody/pandp/sentence/pandp_sentence.h"

namespace kx::prosody::pandp {

enum class NodeKind { kSyntactic, kToken };

struct ProsodicNode {
  size_t from;  // word indexes; a node is never empty
  size_t to;    // exclusive
  NodeKind kind = NodeKind::kSyntactic;
  FLOATSUR phrase_weight = {};
  // Of the boundary behind the node.
  FLOATSUR boundary_weight = {};
  BoundaryType boundary = BoundaryType::kUnset;
  FLOATSUR boundary_value = {};
  bool processed = false;

  bool is_token() const { return kind == NodeKind::kToken; }
};

using ProsodicLevel = Vector<ProsodicNode>;

// These replace the level.
ErrorCode tts_kx_createLevel0ProsodicStructure(PandPWork& work, ProsodicLevel& level0);
ErrorCode tts_kx_createLevel1ProsodicStructure(PandPWork& work, const ProsodicLevel& level0,
                                               ProsodicLevel& level1);

// Weighs the phrases that are not tokens.
ErrorCode tts_kx_setLevel1StructureWeights(PandPWork& work, ProsodicLevel& level1);

// Gives up the lightest boundaries until those that remain stand between phrases of some weight,
// and writes them to the words.
ErrorCode tts_kx_setLevel1Boundaries(PandPWork& work, ProsodicLevel& level1);

// Accents the words of each phrase.
ErrorCode tts_kx_getProminence(PandPWork& work, const ProsodicLevel& level1);

// Fails when nodes do not join up.
ErrorCode tts_kx_checkStructure(const PandPWork& work, const ProsodicLevel& level);

// Ten times the weighted mean of the two phrase weights and the boundary weight.
FLOATSUR BoundaryValue(const Thresholds& thresholds, const ProsodicNode& node,
                       FLOATSUR next_phrase_weight);
// No boundary, a weak or a strong one.
BoundaryType BoundaryOfValue(const Thresholds& thresholds, FLOATSUR value);

// These write to the log when its level asks for details.
ErrorCode tts_kx_printNode(PandPWork& work, const ProsodicLevel& level, size_t index);
ErrorCode tts_kx_printLevel(PandPWork& work, const ProsodicLevel& level, const char* title);
ErrorCode tts_kx_printAsString(PandPWork& work, const char* prefix);

}  // namespace kx::prosody::pandp
