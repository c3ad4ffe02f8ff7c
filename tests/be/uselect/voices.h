// Small voices and sentences for the tests of unit selection.
#pragma once

#include <gmock/gmock.h>

#include "be/uselect/search/unit_selector.h"
#include "datakit/uselect/usel_voice_writer.h"
#include "tests/support/test_install.h"

namespace kx::test {

using namespace uselect;
using datakit::UselTree;
using datakit::UselUnit;
using datakit::UselVoiceSpec;
using testing::ElementsAre;
using Ids = std::vector<u32>;

inline constexpr char kVoiceId[] = "uselect/Ann/full";

// Two vowels, a voiced and an unvoiced plosive, and a safe fricative; no features and no units.
UselVoiceSpec BareVoice();

// Appends both halves of each phoneme, as one piece of recording. Gives the index of the first.
size_t AddRecording(UselVoiceSpec& voice, std::string_view phonemes);

// With a recording of every phoneme, sorted: the halves of "#abist" are the units 0 to 11.
UselVoiceSpec SmallVoice();

// With the trees and tables that any feature needs.
void AddTables(UselVoiceSpec& voice);

// A voice with every chunk that there is.
UselVoiceSpec FullVoice();

// The records of a sentence, with the voice's default weights.
std::vector<FeatVectorRecord> Phonemes(const UsextractVoiceConfig& voice, std::string_view symbols);

// Names the voice "Ann" in the parameters.
void SelectVoice(TestInstall& install);

// A voice loaded on its own, with a search over it.
class Search {
 public:
  explicit Search(const UselVoiceSpec& spec);

  const UselVoice& voice() const { return *holder_.get(); }
  UnitRef Unit(u32 id) const { return *parts.splitGID(id); }
  // The records may be changed afterwards.
  std::span<FeatVectorRecord> SetSentence(std::string_view symbols);
  // Searches the whole sentence.
  Ids Run();
  Ids Run(std::string_view symbols) { return SetSentence(symbols), Run(); }

  // Both after aiming at the position.
  Cost CostAt(size_t position, u32 unit);
  Ids Preselect(size_t position, Pass pass = Pass::kPlain);

  TestInstall install;

 private:
  VoiceHolder holder_{install.rsrc()};

 public:
  Heap heap = install.rsrc().heap;
  DataParts parts{install.rsrc()};
  SearchSettings settings{heap};
  SentenceInput sentence{heap};
  SelectionTarget target{parts, settings};
  ResultList results{heap};
  CandidateList earlier{heap};
  CandidateList later{heap};

 private:
  FlatSearch flat_{heap, target, results};
  size_t max_candidates_ = 0;
};

}  // namespace kx::test
