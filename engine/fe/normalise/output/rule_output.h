// Finds what the output rules made of each piece of their input.
#pragma once

#include "fe/normalise/output/word_layers.h"

namespace kx::normout {

// On the plain-text layer, in place of a separator: the words around it become one.
inline constexpr std::string_view kJoinMark = "▬";

class RuleOutput {
 public:
  RuleOutput(const WordLayers& layers, const Log& log, Heap heap)
      : layers_(layers), log_(log), heap_(heap) {}

  // `weights` say how many columns of the input each column stands for.
  ErrorCode Read(std::string_view sentence_text, std::string_view text, std::string_view plain_text,
                 ByteSpan weights);

  // Without fillers. That of a separator holds the join mark if the rules asked for a join.
  std::string_view TextOf(size_t piece) const { return texts_[piece]; }

 private:
  ErrorCode MergeLayers(std::string_view text, std::string_view plain_text, ByteSpan weights);
  size_t SourceColumn(std::string_view plain, size_t first, size_t count) const;
  bool PairInOrder(std::string_view sentence_text);
  void PairByColumns();

  const WordLayers& layers_;
  const Log& log_;
  Heap heap_;
  mrblstring merged_{heap_};
  Vector<std::string_view> input_columns_{heap_};  // of the plain-text layer
  Vector<u32> starts_{heap_};                      // of the pieces in `merged_`, by their columns
  Vector<std::string_view> texts_{heap_};
};

}  // namespace kx::normout
