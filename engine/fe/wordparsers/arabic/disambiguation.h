// Chooses among the candidates of each word by its part of speech, from left to right. One model
// decides among known readings; another tags the unknown words, as context for those that follow.
#pragma once

#include "fe/core/igtree/igtree.h"
#include "fe/wordparsers/arabic/sentence.h"

namespace kx::arabic {

struct PosModels {
  explicit PosModels(Heap heap) : known(heap), unknown(heap) {}

  // Without models every feature vector only goes to the log, to make training data.
  bool dumps_features = false;
  IgTreeModel known;
  IgTreeModel unknown;
};

ErrorCode ChooseCandidates(AraSentence& sentence, PosModels& models);

}  // namespace kx::arabic
