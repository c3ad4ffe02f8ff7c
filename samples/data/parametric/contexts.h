// Answers the source model's questions from the engine's feature layers.
#pragma once

#include "datakit/parametric/voice_writer.h"
#include "samples/data/english/phonemes.h"
#include "samples/data/parametric/source_model.h"
#include "samples/data/parametric/tree_builder.h"

namespace kx::samples {

// Gives the voice its alphabet and has the engine fill the layers that the answers need.
void DeclareFeatures(datakit::ParametricVoice& voice);

// The codes by which the trees know the phonemes of these manners.
std::set<int> CodesOf(std::initializer_list<Manner> manners);
std::set<int> VoicedCodes();

class TreeTranslator {
 public:
  TreeTranslator();

  // Adds the tree to `builder`, with `leaf` of each density's index in its place.
  Branch Translate(const SourceTree& tree, TreeBuilder& builder,
                   const std::function<Branch(int)>& leaf) const;
  datakit::DecisionTree Translate(const SourceTree& tree) const;

 private:
  Branch Translate(const SourceQuestion& question, Branch no, Branch yes,
                   TreeBuilder& builder) const;

  std::map<std::string, Rule, std::less<>> rules_;  // by the name of the source's context
  Rule syllable_vowel_;
};

}  // namespace kx::samples
