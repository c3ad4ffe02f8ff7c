// Writes the analyser's finite-state transducers and its word grammar.
#pragma once

#include <vector>

#include "datakit/mosynt/kb_file.h"

namespace kx::datakit {

// A transducer over pairs of symbol ids, 0 standing for the empty symbol. States count from 1,
// which is the start.
struct Transducer {
  struct Pair {
    int input = 0;
    int output = 0;
  };

  std::vector<Pair> pairs;
  // For each state from 1 on, the state that each pair leads to, or 0. Rows may be short.
  std::vector<std::vector<int>> next;
  int buckets = 7;
  int mode = 0;
};

struct TransducerSequence {
  int id = 0;
  std::vector<Transducer> transducers;
};

AnalyserFile WriteTransducers(const std::vector<TransducerSequence>& sequences);

// A nondeterministic automaton whose labels are constituent ids.
struct WordGrammar {
  struct Transition {
    int from = 0;
    int to = 0;
    int label = 0;
    int cost = 0;
  };
  struct Epsilon {
    int from = 0;
    int to = 0;
    int cost = 0;
  };

  int start = 0;
  int final = 0;
  std::vector<Transition> transitions;
  std::vector<Epsilon> epsilons;
  int buckets = 7;
};

AnalyserFile WriteWordGrammar(const WordGrammar& grammar);

}  // namespace kx::datakit
