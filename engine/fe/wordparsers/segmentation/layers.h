// The second step: lays the sentence out for the grammar, one column for each syllable, and runs
// it.
//
//   hex groups       604f*7d59 1754~       (only in the pinyin form)
//   syllables        ni3~*hao3 ma5~~
//   part of speech   V~~~~~~~~ PART~
//   attribute        ~~~~~~~~~ final
//
// Between words the first layer has the region codes of the text.
#pragma once

#include "fe/core/depes_client/rule_engine.h"
#include "fe/wordparsers/segmentation/sentence.h"

namespace kx::wordseg {

inline constexpr char kSyllableJoint = '*';

// `keys` is the first layer, by which a syllable is found; `texts` the one with the syllables,
// which in the character form is the same.
struct LayerPair {
  std::string_view keys;
  std::string_view texts;
};

class SegLayers {
 public:
  explicit SegLayers(Heap heap)
      : layers_{mrblstring(heap), mrblstring(heap), mrblstring(heap), mrblstring(heap)} {}

  ErrorCode Build(const SegSentence& sentence);
  // The result lasts until the rule engine is used again. Layers that no longer agree are reported
  // and not `consistent`.
  ErrorCode RunGrammar(const RuleEngine& rules, const Log& log, LayerPair& result,
                       bool& consistent) const;

  LayerPair input() const { return {used().front(), layers_[kSyllables]}; }

 private:
  enum Layer { kHex, kSyllables, kPartOfSpeech, kAttribute, kLayerCount };
  using Column = std::array<std::string_view, kLayerCount>;

  std::span<const mrblstring> used() const {
    return std::span(layers_).subspan(form_ == Form::kPinyin ? kHex : kSyllables);
  }
  ErrorCode AppendColumn(Column column);
  ErrorCode AppendGap(const SegSentence& sentence, size_t start, size_t end);
  ErrorCode AppendWord(const SegSentence& sentence, const WordDef& word);

  Form form_ = Form::kPinyin;
  std::array<mrblstring, kLayerCount> layers_;
};

}  // namespace kx::wordseg
