// Writes the models of the CRF labeller, in the text and the binary form.
//
//   Crf model{.labels = {"N", "V"}, .patterns = {"u:%x[0,0]", "b"}};
//   model.AddUnigram("u:runs", "V", 2.0);
//   model.AddBigram("b", "N", "V", 0.5);
//   Bytes file = WriteCrf(model);
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "datakit/riff_writer.h"

namespace kx::datakit {

struct Crf {
  struct Weight {
    std::string observation;  // an expanded pattern; it begins with 'u', 'b' or '*'
    std::string previous;     // empty for a unigram weight
    std::string label;
    std::int32_t value;  // Q16.16
  };

  void AddUnigram(const std::string& observation, const std::string& label, double weight);
  void AddBigram(const std::string& observation, const std::string& previous,
                 const std::string& label, double weight);

  std::vector<std::string> labels = {};
  std::vector<std::string> patterns = {};  // none: the columns themselves are the observations
  std::vector<Weight> weights = {};
  std::vector<std::string> forcing_rules = {};  // such as "-1_0(the|a)^!0_1(NN)-->B"
  std::vector<std::pair<std::string, std::string>> parameters = {};
  bool markov = false;   // a maximum-entropy Markov model in place of a random field
  bool autouni = false;  // every observation is looked up behind a "u"
  bool sparse = false;
  bool binary = true;
};

// The model's chunks, as the content of a chunk "CRPH" in another file.
void WriteCrfChunks(RiffWriter& riff, const Crf& model);

// A file of form "CRPH".
Bytes WriteCrf(const Crf& model, const RiffOptions& options = {});

}  // namespace kx::datakit
