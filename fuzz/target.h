// What can be fuzzed. A target loads its input as one kind of untrusted data and then uses it the
// way the engine does; a crash, a hang, a leak or a failed assertion is a finding.
//
// Each file holds the targets of one part of the engine and registers them as it ends. A new target
// goes in the file of what it exercises: engine_targets.cpp a whole install (text, headers, files
// of the sample install); store_targets.cpp the containers of other data; analyser_word_targets.cpp
// and analyser_sentence_targets.cpp the analyser's knowledge; word_parser_targets.cpp the word
// parsers and their dictionaries; front_end_targets.cpp the generic classifiers, prompt databases
// and identification tables; stage_model_targets.cpp a classifier model as one stage reads it;
// prosody_rule_targets.cpp phrasing and prosody rules; cross_language_targets.cpp foreign phonemes
// and nested front ends; speech_targets.cpp speech data and audio that the sample install lacks.
//
//   Target CrfTarget() {
//     const auto seeds = [] { return std::vector<Bytes>{datakit::WriteCrf(...)}; };
//     return {"crf", seeds, InDataFile(kDataFile, [](TestInstall& install) {
//               ...open kDataFile and use what it holds...
//             })};
//   }
//
//   const Registration kRegistration([] { return Targets{CrfTarget(), IgTreeTarget()}; });
//
// The seeds are sound inputs, made by the data kit's writers; `fuzzer --seed-folder` writes them.
// scripts/fuzz.sh starts each target from its seeds and from fuzz/regressions/NAME/, the inputs
// that once made it fail, which `scripts/fuzz.sh 0` replays.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/base/types.h"
#include "common/runtime/voice_parameters.h"
#include "datakit/byte_writer.h"
#include "datakit/objects/block_stream.h"
#include "tests/support/test_install.h"

namespace kx::fuzz {

using datakit::Bytes;
using test::TestInstall;

struct Target {
  std::string name;
  std::function<std::vector<Bytes>()> seeds;
  std::function<void(ByteSpan input)> run;
};

using Targets = std::vector<Target>;

// Adds a file's targets to the program. They are made when it starts, not at registration.
class Registration {
 public:
  explicit Registration(Targets (*make)());
};

// Every registered target, in the order of their names.
Targets AllTargets();

// The input as a file of its own.
inline Bytes Copy(ByteSpan input) { return {input.begin(), input.end()}; }

// The input as the member `name` of an archive.
inline datakit::ArchiveFile Member(std::string name, ByteSpan input) {
  return {std::move(name), Copy(input)};
}

// The name under which a reader that is given any name finds its input.
inline constexpr std::string_view kDataFile = "data";

// A run that adds the input to an install of its own as the data file `broker_id`, then calls
// `use(install)`.
std::function<void(ByteSpan)> InDataFile(std::string_view broker_id,
                                         std::function<void(TestInstall&)> use);

// Sets voice parameters, which the fuzzer's own inputs never make fail.
void SetParameters(ParamContainer& params,
                   std::initializer_list<std::pair<std::string_view, std::string_view>> values);

}  // namespace kx::fuzz
