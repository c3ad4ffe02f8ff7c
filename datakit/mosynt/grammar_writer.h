// Writes the sentence grammar of the morpho-syntactic analyser.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "datakit/mosynt/kb_file.h"

namespace kx::datakit {

// Features are atoms (below 0, the negated atom id) or variables (0 to 49).
using Features = std::vector<int>;

struct GrammarRule {
  int mother = 0;
  int first = 0;   // 0 for an empty rule
  int second = 0;  // 0 for a unary or empty rule
  Features mother_features;
  Features first_features;
  Features second_features;
  int cost = 0;
  bool invisible = false;  // the mother is left out of the tree
};

struct SentenceGrammar {
  int start = 0;
  std::vector<GrammarRule> rules;  // those with first 0 are the empty rules
  // For each constituent, those that may directly follow it.
  std::map<int, std::set<int>> followers;

  // The sizes of the hash indexes; a grammar without followers stores 0 for theirs.
  int rule_buckets = 5;
  int follower_buckets = 3;
  int row_slots = 2;
};

AnalyserFile WriteSentenceGrammar(const SentenceGrammar& grammar);

}  // namespace kx::datakit
