// A loaded model, and the two things that are done with it: loading and labelling.
#pragma once

#include "common/datafiles/riff_reader.h"
#include "fe/core/crf/forcing_rules.h"
#include "fe/core/crf/pattern.h"
#include "fe/core/crf/weights.h"

namespace kx::crf {

// Both are NUL-terminated. The value of an unpaired last key is empty.
struct Parameter {
  std::string_view key;
  std::string_view value;
};

struct Model {
  explicit Model(Heap heap) : heap(heap) {}

  Heap heap;
  // A maximum-entropy Markov model multiplies normalised probabilities; a random field adds scores.
  bool is_markov = false;
  bool autouni = false;  // observations are looked up behind a "u"
  Vector<Pattern> patterns{heap};
  KeyMap labels{heap};
  KeyMap observations{heap};
  Weights weights{heap};
  ForcingRules forcing{heap};
  mrblstring parameter_text{heap};
  Vector<Parameter> parameters{heap};
};

// `nested`: the chunks are the children of the reader's current chunk.
ErrorCode LoadModel(mrblriff_reader& riff, bool nested, const Log& log, Model& model);

// The label ids of the best path through a sequence that is not empty.
ErrorCode Decode(const Model& model, const TokenTable& tokens, const Log& log, Vector<u32>& path);

}  // namespace kx::crf
