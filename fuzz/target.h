// What can be fuzzed. A target loads its input as one kind of untrusted data and then uses it; a
// crash, a hang, a leak or a failed assertion is a finding. scripts/fuzz.sh runs them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/base/types.h"
#include "datakit/byte_writer.h"

namespace kx::fuzz {

struct Target {
  std::string name;
  // Sound inputs, made by the data kit's writers.
  std::function<std::vector<datakit::Bytes>()> seeds;
  std::function<void(ByteSpan input)> run;
};

// Through the public API, on the sample install.
std::vector<Target> EngineTargets();
// Formats that the sample install does not use.
std::vector<Target> FormatTargets();
// The dictionary entries of the word parsers.
std::vector<Target> WordParserTargets();
// The morpho-syntactic analyser's knowledge bases for words.
std::vector<Target> AnalyserTargets();
// The analyser's sentence grammar and accent-phrasing rules.
std::vector<Target> AnalyserSentenceTargets();
// Further formats that the sample install does not use.
std::vector<Target> MoreFormatTargets();
// The data of the Chinese, Thai and Arabic word parsers and the region rules of Asian languages.
std::vector<Target> WordParserDataTargets();
// The rule files of Mandarin prosody.
std::vector<Target> ProsodyRuleTargets();
// The cross-language phoneme rules.
std::vector<Target> CrossLanguageTargets();

}  // namespace kx::fuzz
