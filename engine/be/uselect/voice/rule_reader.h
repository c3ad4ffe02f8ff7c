// Reads a voice's context rules. They are stored in two ways: one by one ("GCTR"), and as the rows
// of matrices ("CTXR"), which become rules only when the whole voice is known.
#pragma once

#include "be/uselect/voice/chunk_walker.h"

namespace kx::uselect {

class RuleReader {
 public:
  RuleReader(ChunkWalker& chunks, UsextractVoiceConfig& voice, Heap heap);

  ErrorCode ReadGenericRule();
  ErrorCode ReadMatrices();
  ErrorCode BuildMatrixRules();

 private:
  using Rule = GenericContextRule;
  struct Matrix {
    size_t columns = 0;
    Vector<u8> cells;
  };

  ErrorCode ReadCondition(ByteReader& in, Rule& rule);
  ErrorCode ReadAction(ByteReader& in, Rule& rule);
  ErrorCode ReadMatrix(ByteReader& in, Rule::ActionType type);
  ErrorCode AddRowAsRule(Rule::ActionType type, ByteSpan row);
  ErrorCode AddPhonemeCondition(u8 set, i8 offset, Rule& rule) const;
  ErrorCode AddTagCondition(u8 set, i8 offset, Rule& rule) const;

  ChunkWalker& chunks_;
  UsextractVoiceConfig& voice_;
  Heap heap_;
  NameList phoneme_sets_;
  NameList tag_sets_;
  std::array<std::optional<Matrix>, size_t(Rule::ActionType::kSetFuzzyTable) + 1> matrices_;
};

}  // namespace kx::uselect
